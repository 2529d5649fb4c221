// What the door answers: the front's Answer, or one of the door's own
// refusals.  Each refusal is made by one named function, so that every 503
// says when to come back, every 401 challenges and every 405 says what is
// allowed; and every answer is rendered by one function, as a status and
// header lines, whether libmicrohttpd sends it or it is written straight
// to the socket (see raw_reply).
#ifndef CIMXML_SRC_DOOR_REPLY_H
#define CIMXML_SRC_DOOR_REPLY_H

#include <chrono>
#include <string>
#include <utility>
#include <vector>

#include "cimxml/front.h"

namespace cimxml {

// The Retry-After of a 503 that has no better time to offer.
inline constexpr std::chrono::seconds kRetryAfter{5};

struct Reply {
  Answer answer;
  std::chrono::seconds retry_after{0};  // a 503's Retry-After
  bool challenge = false;               // a 401's WWW-Authenticate
  const char* allow = nullptr;          // a 405's Allow
  bool close = false;                   // the connection closes after it

  // The front's answer (a 503 among them says to come back in kRetryAfter).
  static Reply of(Answer answer);

  static Reply bad_request();         // 400: framing that is not plain, a body cut short
  static Reply unauthorized();        // 401: no, unreadable or wrong credentials
  static Reply not_found();           // 404: a path other than /cimom
  static Reply method_not_allowed();  // 405: neither POST nor M-POST
  static Reply request_timeout();     // 408: the request did not come in time
  static Reply too_large();           // 413: a body over the limit
  static Reply not_implemented();     // 501: an M-POST without the CIM mapping
  // 503: full, stopping, throttled or the BMC not answering.
  static Reply unavailable(std::chrono::seconds retry_after = kRetryAfter);
  // 503 to a login that holds its share of connections: this one closes.
  static Reply over_share();
};

// How an answer goes on the wire beside its body: the M-POST header
// prefix ("NN-"), whether the request was an M-POST, the realm of a
// challenge.
struct ReplyContext {
  std::string prefix;
  bool mpost = false;
  std::string realm;
};

using HeaderLines = std::vector<std::pair<std::string, std::string>>;

// The header lines of an answer (Content-Length and Connection aside).
HeaderLines reply_headers(const Reply& reply, const ReplyContext& context);

// The whole answer as HTTP/1.1 text that closes the connection, for what
// is written straight to the socket.
std::string raw_reply(const Reply& reply, const ReplyContext& context);

}  // namespace cimxml

#endif  // CIMXML_SRC_DOOR_REPLY_H
