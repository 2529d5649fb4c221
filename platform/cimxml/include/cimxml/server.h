// The CIM-XML HTTP server: libmicrohttpd in front of a Front.
//
// Requests are POST (or M-POST with the DMTF mapping's Man header, whose
// "NN-" header prefix is then honoured) to /cimom.  Each connection gets a
// thread of its own, so a slow provider call or a client that stalls holds
// up only its own connection; connections are limited in number and closed
// after `timeout_seconds` without traffic.  A request is refused before its
// body is read when its headers already decide it: 404 other paths, 405
// other methods, 401 (with WWW-Authenticate) missing or wrong credentials,
// 413 a declared body over `max_body`, and the CIM header refusals of
// Front::check_headers.  A body that grows past `max_body` without having
// declared its size (chunked) is dropped as it comes and refused with 413
// at its end; one that goes on past twice the limit has its connection
// closed.
//
// Credentials are HTTP Basic, checked by the Authenticator for every
// request; the user name becomes the request's principal.  Passwords are
// wiped from memory after the check and never logged.  Without an
// Authenticator every request is served, with the user name of a Basic
// header (unchecked) or none as principal.
#ifndef CIMXML_SERVER_H
#define CIMXML_SERVER_H

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "cimxml/front.h"
#include "om/status.h"

namespace cimxml {

// True when the user may use the server with that password.
using Authenticator = std::function<bool(const std::string& user, const std::string& password)>;

struct ServerOptions {
  std::string address = "127.0.0.1";  // an IPv4 or IPv6 address
  std::uint16_t port = 5988;          // 0: any free port
  std::size_t max_body = 4 * 1024 * 1024;
  unsigned timeout_seconds = 30;
  unsigned max_connections = 64;
  Authenticator authenticator;  // empty: no authentication
  std::string realm = "CIMOM";
};

class Server {
 public:
  // `front` must outlive the server.
  Server(const Front& front, ServerOptions options);
  ~Server();  // stops
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  // Binds and starts serving; a failure names the address and the reason.
  om::Status start();
  // The port bound (the chosen one when the options asked for 0).
  std::uint16_t port() const;
  // Stops accepting, waits for the requests in progress and closes every
  // connection.  Idempotent.
  void stop();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace cimxml

#endif  // CIMXML_SERVER_H
