// Request headers and client facts (see http_headers.h).

#include "http_headers.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <string.h>

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace cimxml {

namespace {

constexpr const char* kMapping = "http://www.dmtf.org/cim/mapping/http/v1.0";

}  // namespace

std::string address_text(const sockaddr* a) {
  // Stays "?" for a null address or another family.
  char text[INET6_ADDRSTRLEN] = "?";
  if (a && a->sa_family == AF_INET)
    inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(a)->sin_addr, text, sizeof text);
  else if (a && a->sa_family == AF_INET6)
    inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(a)->sin6_addr, text, sizeof text);
  return text;
}

std::string address_key(const sockaddr* a) {
  if (!a || a->sa_family != AF_INET6) return address_text(a);
  in6_addr address = reinterpret_cast<const sockaddr_in6*>(a)->sin6_addr;
  char text[INET6_ADDRSTRLEN] = "?";
  if (IN6_IS_ADDR_V4MAPPED(&address)) {
    inet_ntop(AF_INET, &address.s6_addr[12], text, sizeof text);
    return text;
  }
  // Clears the host half, so that 2001:db8:0:1::5 and 2001:db8:0:1::9 share the key
  // "2001:db8:0:1::/64".
  std::fill(address.s6_addr + 8, address.s6_addr + 16, 0);
  inet_ntop(AF_INET6, &address, text, sizeof text);
  return std::string(text) + "/64";
}

std::string printable(std::string_view text) {
  std::string out;
  for (unsigned char c : text) {
    // Escaping the backslash too keeps the output unambiguous: a newline becomes \x0A, while a
    // client's literal \x0A becomes \x5Cx0A.
    if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\') {
      out += static_cast<char>(c);
    } else {
      char escaped[5];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
      out += escaped;
    }
  }
  return out;
}

std::optional<std::string> header(MHD_Connection* c, const std::string& name) {
  const char* value = MHD_lookup_connection_value(c, MHD_HEADER_KIND, name.c_str());
  if (!value) return std::nullopt;
  return std::string(value);
}

std::optional<std::string> mpost_prefix(MHD_Connection* c) {
  auto man = header(c, "Man");
  if (!man) return std::nullopt;
  std::size_t at = man->find(kMapping);
  if (at == std::string::npos) return std::nullopt;
  // Searched from the mapping's URI on, so an ns= that belongs to an extension declared before it
  // is not taken.
  std::size_t ns = man->find("ns=", at);
  if (ns == std::string::npos) return std::nullopt;
  std::string digits;
  for (std::size_t i = ns + 3; i < man->size() && isdigit(static_cast<unsigned char>((*man)[i]));
       ++i)
    digits += (*man)[i];
  // One or two digits pass: ns=73 gives "73-", which first_look puts before the CIM header names,
  // as in 73-CIMOperation.
  if (digits.empty() || digits.size() > 2) return std::nullopt;
  return digits + "-";
}

std::vector<std::string> header_values(MHD_Connection* c, const char* name) {
  struct Collect {
    const char* name;
    std::vector<std::string> values;
  } collect{name, {}};
  // The callback is a C function pointer, so the lambda captures nothing and reaches the collector
  // through cls.
  MHD_get_connection_values(
      c, MHD_HEADER_KIND,
      [](void* cls, MHD_ValueKind, const char* key, const char* value) -> MHD_Result {
        auto* out = static_cast<Collect*>(cls);
        // A header without a value still counts, as an empty string, so read_framing sees it and
        // refuses it.
        if (key && strcasecmp(key, out->name) == 0) out->values.push_back(value ? value : "");
        return MHD_YES;
      },
      &collect);
  return collect.values;
}

}  // namespace cimxml
