// The CIM-XML HTTP server: libmicrohttpd in front of a Front.
//
// Requests are POST (or M-POST with the DMTF mapping's Man header, whose
// "NN-" header prefix is then honoured) to /cimom.  A request is refused
// before its body is read when its headers already decide it: 404 other
// paths, 405 other methods, 400 framing that is not plain (a
// Transfer-Encoding other than chunked, Content-Length together with
// Transfer-Encoding, two Content-Length headers that differ), 401 (with
// WWW-Authenticate) missing or unreadable credentials, 413 a declared body
// over `max_body`, 503 when the server is full, and the CIM header
// refusals of Front::check_headers.  Credentials that can be read are
// checked while the body comes (its first 64 KiB; a longer body waits for
// the verdict), and a wrong password is answered 401 at the body's end.  A
// body that grows past `max_body` without having declared its size
// (chunked) is dropped as it comes and refused with 413 at its end; one
// that goes on past twice the limit has its connection closed.  A body
// that ends (the client closing its side) before its Content-Length is
// answered 400.  A request read whole is answered also when its client has
// closed its sending side.
//
// Connections and threads are apart: one thread moves the bytes of every
// connection (epoll), a pool of `workers` threads runs requests and a
// smaller one of its own checks logins, so a client that stalls or floods
// holds no thread, and a login is never checked behind requests.  A job
// still running after `long_request_seconds` (a provider waiting on a
// silent BMC) no longer counts against its pool: another thread takes its
// place, up to four times the pool's size in all; one login or one client
// address may hold half of that in long jobs (its further requests then
// wait their turn), so that stuck requests, whoever sends them, do not
// keep short ones of others waiting.
//
// The server holds up to `max_connections` connections; the next few are
// answered 503 and closed (beyond those the kernel refuses them).  Within
// that, one client address (an IPv4 address, an IPv6 /64) may hold
// `max_per_address`, and connections that have not logged in and owe their
// request may be `max_unauthenticated` in all: a new one over the address
// limit is answered 503 at once and closed; one that finds the others at
// theirs takes the place of the one that has waited longest (see
// Admission), so that strangers holding sockets never keep out a client
// that sends its request.  One login may keep `max_per_address`
// connections open that owe a request or its body, wherever they come
// from; past that a login is answered 503 and its connection closed.  A
// client has `read_timeout_seconds` to send a whole
// request (headers and body, counted from the connection's start or the
// end of its previous request); one that has not is answered 408 (or just
// closed when it had not sent a request line) and so is a connection
// silent for `timeout_seconds`.  Every request has `deadline_seconds` from
// its headers to its answer: past it the client gets a CIM error saying
// so, the connection is free again, and a worker still held by the request
// is replaced until its call returns.
//
// Credentials are HTTP Basic, checked by the Authenticator in a worker for
// every request, so a change of a user's password or privilege holds from
// that user's next request, on any connection; the caller it finds (the
// user name, which becomes the request's principal, and its privilege) is
// what the front's authorization judges.  A request the front's policy
// refuses is logged with user, peer and the refusal.  The credentials
// are decoded here, strictly: a NUL byte anywhere refuses them.
// A BMC that cannot check them is answered 503, not 401.  Failed logins are
// logged (user name and peer, never the password); an address or a user
// name that keeps failing gets its refusals later and later and is checked
// once at a time (unreadable credentials, always refused, count for the
// address alone, and only in its turn), and a login that comes before its turn, or while failures
// from everywhere pass a global rate, is not checked but answered 503 with Retry-After (see
// LoginGuard).  Every line about what clients do (failed, throttled and unchecked logins, refused
// requests and connections, requests past their deadline) is under one cap, with a count of those
// not logged (see DoorLog).  Passwords are wiped from memory after the
// check and never logged.  Without an Authenticator every request is
// served, with the user name of a Basic header (unchecked) or none as
// principal.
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

// What an Authenticator found.
enum class Login {
  kAccepted,
  kRefused,      // unknown user, wrong password, or no access
  kUnavailable,  // the credentials could not be checked (the BMC failed)
};

struct LoginResult {
  Login login = Login::kRefused;
  Caller caller = {};  // of an accepted login
};

using Authenticator =
    std::function<LoginResult(const std::string& user, const std::string& password)>;

struct ServerOptions {
  std::string address = "127.0.0.1";  // an IPv4 or IPv6 address
  std::uint16_t port = 5988;          // 0: any free port
  std::size_t max_body = 1024 * 1024;
  unsigned timeout_seconds = 30;       // a connection silent this long is closed
  unsigned read_timeout_seconds = 10;  // to send one whole request
  unsigned deadline_seconds = 60;      // from a request's headers to its answer
  unsigned max_connections = 256;
  unsigned max_per_address = 32;      // connections of one client address
  unsigned max_unauthenticated = 64;  // connections not logged in that owe a request
  unsigned workers = 8;
  unsigned long_request_seconds = 1;  // then a job's worker is replaced
  Authenticator authenticator;        // empty: no authentication
  std::string realm = "CIMOM";
  // Events for the administrator: failed and throttled logins, an
  // unavailable BMC, refused requests and connections, requests past their
  // deadline.  Empty: not logged.
  std::function<void(const std::string& line)> log;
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
  // Stops accepting, answers the requests still waiting 503 (sent within
  // a couple of seconds at most), closes every connection, drops the jobs
  // not yet started and waits for the running ones.  Idempotent.
  void stop();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace cimxml

#endif  // CIMXML_SERVER_H
