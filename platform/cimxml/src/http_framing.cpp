// Request framing (see http_framing.h).

#include "http_framing.h"

#include <strings.h>

#include <charconv>
#include <string_view>

namespace cimxml {

namespace {

std::string_view trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

}  // namespace

Framing read_framing(const std::vector<std::string>& content_length,
                     const std::vector<std::string>& transfer_encoding) {
  Framing f;
  if (!transfer_encoding.empty()) {
    const std::string_view te = trimmed(transfer_encoding.front());
    // The size is compared first because the view has no terminator of its own at its end; it also
    // rules out lists such as "gzip, chunked".
    f.plain = transfer_encoding.size() == 1 && content_length.empty() && te.size() == 7 &&
              strncasecmp(te.data(), "chunked", 7) == 0;
    return f;
  }
  for (const std::string& value : content_length) {
    const std::string_view text = trimmed(value);
    std::uint64_t n = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
    // from_chars stops at the first character that is no digit, so "12abc" or "5, 5" leaves end
    // short of the text, and a number past 64 bits sets ec. Repeats are compared as numbers: "5"
    // and "05" agree.
    if (text.empty() || ec != std::errc() || end != text.data() + text.size() ||
        (f.length && *f.length != n)) {
      f.plain = false;
      return f;
    }
    f.length = n;
  }
  return f;
}

}  // namespace cimxml
