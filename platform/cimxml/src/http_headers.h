// What libmicrohttpd tells of a request and its client, as the server reads
// it: header values (every one of a repeated header), the M-POST extension
// prefix, the peer's address and what it is counted by, and client texts
// made fit for a log line.
#ifndef CIMXML_SRC_HTTP_HEADERS_H
#define CIMXML_SRC_HTTP_HEADERS_H

#include <microhttpd.h>
#include <sys/socket.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cimxml {

// The first value of a request header, or nullopt.
std::optional<std::string> header(MHD_Connection* c, const std::string& name);

// Every value of a header, in order (libmicrohttpd keeps repeated ones).
std::vector<std::string> header_values(MHD_Connection* c, const char* name);

// The "NN-" prefix an M-POST's Man header declares for the CIM mapping.
std::optional<std::string> mpost_prefix(MHD_Connection* c);

// An IPv4 or IPv6 address as text ("?" for another kind).
std::string address_text(const sockaddr* a);

// What the door counts a client by: its IPv4 address (also when mapped
// into IPv6), or the /64 prefix of its IPv6 address ("2001:db8::/64"),
// since one IPv6 host may use any address of its /64.
std::string address_key(const sockaddr* a);

// A text from a client, fit for a log line: bytes outside printable ASCII,
// quotes and backslashes as \xNN.
std::string printable(std::string_view text);

}  // namespace cimxml

#endif  // CIMXML_SRC_HTTP_HEADERS_H
