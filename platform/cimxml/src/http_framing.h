// How a request says where its body ends (Content-Length, or chunked
// Transfer-Encoding), read strictly: a request whose headers disagree about
// it is refused rather than read one way by one hop and another way by the
// next.
#ifndef CIMXML_SRC_HTTP_FRAMING_H
#define CIMXML_SRC_HTTP_FRAMING_H

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace cimxml {

struct Framing {
  bool plain = true;                    // false: answer 400
  std::optional<std::uint64_t> length;  // the declared Content-Length
};

// From every value of Content-Length and of Transfer-Encoding.  Not plain:
// a Transfer-Encoding other than a single "chunked", Transfer-Encoding
// together with Content-Length, a Content-Length that is not a decimal
// number, or two that differ.
Framing read_framing(const std::vector<std::string>& content_length,
                     const std::vector<std::string>& transfer_encoding);

}  // namespace cimxml

#endif  // CIMXML_SRC_HTTP_FRAMING_H
