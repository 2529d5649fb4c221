// The door's answers (see door_reply.h).

#include "door_reply.h"

#include <microhttpd.h>

namespace cimxml {

namespace {

// Makes the door's replies and turns them into header lines or complete HTTP text. The named
// makers start from status(), which leaves body and CIM error empty, and then set the field their
// status calls for. reply_headers() turns those fields into lines, and raw_reply() passes a copy
// of the reply through the same function, so both routes give the same headers except for the
// forced close and the length.
Reply status(int http_status) { return Reply{Answer{http_status, "", ""}}; }

}  // namespace

Reply Reply::of(Answer answer) {
  // A 503 gets kRetryAfter, 5 seconds; another status gets 0, which reply_headers() takes as no
  // Retry-After line.
  const bool busy = answer.http_status == MHD_HTTP_SERVICE_UNAVAILABLE;
  return Reply{std::move(answer), busy ? kRetryAfter : std::chrono::seconds{0}};
}

Reply Reply::bad_request() { return status(MHD_HTTP_BAD_REQUEST); }

Reply Reply::unauthorized() {
  Reply r = status(MHD_HTTP_UNAUTHORIZED);
  r.challenge = true;
  return r;
}

Reply Reply::not_found() { return status(MHD_HTTP_NOT_FOUND); }

Reply Reply::method_not_allowed() {
  Reply r = status(MHD_HTTP_METHOD_NOT_ALLOWED);
  r.allow = "POST, M-POST";
  return r;
}

Reply Reply::request_timeout() { return status(MHD_HTTP_REQUEST_TIMEOUT); }

Reply Reply::too_large() { return status(MHD_HTTP_CONTENT_TOO_LARGE); }

Reply Reply::not_implemented() { return status(MHD_HTTP_NOT_IMPLEMENTED); }

Reply Reply::unavailable(std::chrono::seconds retry_after) {
  Reply r = status(MHD_HTTP_SERVICE_UNAVAILABLE);
  r.retry_after = retry_after;
  return r;
}

Reply Reply::over_share() {
  Reply r = unavailable();
  r.close = true;
  return r;
}

HeaderLines reply_headers(const Reply& reply, const ReplyContext& context) {
  const Answer& a = reply.answer;
  HeaderLines lines;
  if (!a.body.empty())
    lines.emplace_back(MHD_HTTP_HEADER_CONTENT_TYPE, "application/xml; charset=\"utf-8\"");
  // A bodiless refusal with a CIM error still gets CIMOperation, while a plain 404 gets neither
  // line. With the prefix "73-" the name becomes "73-CIMOperation".
  if (!a.body.empty() || !a.cim_error.empty())
    lines.emplace_back(context.prefix + "CIMOperation", "MethodResponse");
  if (!a.cim_error.empty()) lines.emplace_back(context.prefix + "CIMError", a.cim_error);
  // An M-POST answer acknowledges the mandatory extension with an empty
  // Ext header; libmicrohttpd refuses empty values, a blank reads the same.
  if (context.mpost) lines.emplace_back("Ext", " ");
  if (reply.allow) lines.emplace_back(MHD_HTTP_HEADER_ALLOW, reply.allow);
  if (reply.retry_after.count() > 0)
    lines.emplace_back(MHD_HTTP_HEADER_RETRY_AFTER, std::to_string(reply.retry_after.count()));
  if (reply.challenge)
    lines.emplace_back(MHD_HTTP_HEADER_WWW_AUTHENTICATE, "Basic realm=\"" + context.realm + "\"");
  if (reply.close) lines.emplace_back(MHD_HTTP_HEADER_CONNECTION, "close");
  return lines;
}

std::string raw_reply(const Reply& reply, const ReplyContext& context) {
  const int code = reply.answer.http_status;
  std::string text = "HTTP/1.1 " + std::to_string(code) + " " +
                     MHD_get_reason_phrase_for(static_cast<unsigned>(code)) + "\r\n";
  // Setting close on a copy lets reply_headers() write the Connection line, so it appears once
  // even if the reply already asked for it.
  Reply closing = reply;
  closing.close = true;
  for (const auto& [name, value] : reply_headers(closing, context))
    text += name + ": " + value + "\r\n";
  text += "Content-Length: " + std::to_string(reply.answer.body.size()) + "\r\n\r\n" +
          reply.answer.body;
  return text;
}

}  // namespace cimxml
