// SMTP with libcurl (see mailsend.h).  Every text of the record comes from
// the BMC's settings or from an alert, so each is checked before it reaches
// a URL or an SMTP command, and header values are kept to one line.

#include "mailsend.h"

#include <arpa/inet.h>
#include <curl/curl.h>

#include <cstring>
#include <ctime>
#include <mutex>
#include <string>
#include <string_view>

#include "bmc/sleep.h"
#include "debuglog.h"

namespace {

constexpr uint32_t kDefaultPort = 25;
constexpr uint32_t kDefaultTimeout = 30;
constexpr long kConnectTimeout = 10;

// A text field of the record up to its NUL or its end.
template <std::size_t N>
std::string field(const char (&text)[N]) {
  return std::string(text, strnlen(text, N));
}

bool is_ipv4(const std::string &s) {
  in_addr a;
  return inet_pton(AF_INET, s.c_str(), &a) == 1;
}
bool is_ipv6(const std::string &s) {
  in6_addr a;
  return inet_pton(AF_INET6, s.c_str(), &a) == 1;
}

// Letters, digits and hyphens in dot-separated labels of 1-63 characters.
bool is_host_name(std::string_view s) {
  if (s.empty() || s.size() > 253) return false;
  std::size_t label = 0;
  for (char c : s) {
    if (c == '.') {
      if (label == 0) return false;
      label = 0;
    } else if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               c == '-') {
      if (++label > 63) return false;
    } else {
      return false;
    }
  }
  return label != 0;
}

// local@domain with nothing that could end or change an SMTP command.
bool is_plain_address(std::string_view s) {
  const std::size_t at = s.find('@');
  if (at == 0 || at == std::string_view::npos || s.find('@', at + 1) != std::string_view::npos ||
      at + 1 == s.size())
    return false;
  for (unsigned char c : s)
    if (c <= ' ' || c == 0x7F || c == '<' || c == '>' || c == '(' || c == ')' || c == ',' ||
        c == ';' || c == '"' || c == '\\')
      return false;
  return true;
}

// A header value on one line: CR and LF become blanks.
std::string one_line(std::string s) {
  for (char &c : s)
    if (c == '\r' || c == '\n') c = ' ';
  return s;
}

// Every line ending as CR LF, and none longer than SMTP allows (998
// characters): a longer line goes on over the next ones, since a server
// refuses the whole mail for one over-long line.
std::string crlf_lines(std::string_view body) {
  constexpr std::size_t kMaxLine = 998;
  std::string out;
  out.reserve(body.size() + 64);
  std::size_t line = 0;
  for (std::size_t i = 0; i < body.size(); ++i) {
    const char c = body[i];
    if (c == '\r' || c == '\n') {
      out += "\r\n";
      line = 0;
      if (c == '\r' && i + 1 < body.size() && body[i + 1] == '\n') ++i;
      continue;
    }
    if (line == kMaxLine) {
      out += "\r\n";
      line = 0;
    }
    out += c;
    ++line;
  }
  return out;
}

std::string date_header() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  char text[64] = {};
  if (localtime_r(&now, &local))
    std::strftime(text, sizeof text, "%a, %d %b %Y %H:%M:%S %z", &local);
  return text;
}

struct Upload {
  std::string data;
  std::size_t sent = 0;
};

size_t read_upload(char *buffer, size_t size, size_t count, void *user) {
  auto *upload = static_cast<Upload *>(user);
  const std::size_t n = std::min(size * count, upload->data.size() - upload->sent);
  std::memcpy(buffer, upload->data.data() + upload->sent, n);
  upload->sent += n;
  return n;
}

// A password copy that is wiped when it goes.
struct Secret {
  std::string text;
  ~Secret() {
    if (!text.empty()) explicit_bzero(text.data(), text.size());
  }
};

enum class Outcome { kSent, kRetry, kFailed };

struct Attempt {
  Outcome outcome;
  std::string reason;
};

Attempt send_once(const std::string &url, const std::string &sender, const std::string &recipient,
                  const MailRecord &m, const std::string &message, long timeout) {
  CURL *curl = curl_easy_init();
  if (!curl) return {Outcome::kFailed, "libcurl cannot start"};
  Upload upload{message};
  curl_slist *recipients = curl_slist_append(nullptr, ("<" + recipient + ">").c_str());
  Secret password;
  char error[CURL_ERROR_SIZE] = {};
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "smtp");
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, std::min(timeout, kConnectTimeout));
  curl_easy_setopt(curl, CURLOPT_TIMEOUT, timeout);
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error);
  curl_easy_setopt(curl, CURLOPT_MAIL_FROM, ("<" + sender + ">").c_str());
  curl_easy_setopt(curl, CURLOPT_MAIL_RCPT, recipients);
  curl_easy_setopt(curl, CURLOPT_READFUNCTION, read_upload);
  curl_easy_setopt(curl, CURLOPT_READDATA, &upload);
  curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
  if (m.authenticate) {
    password.text = field(m.password);
    curl_easy_setopt(curl, CURLOPT_USERNAME, field(m.user_name).c_str());
    curl_easy_setopt(curl, CURLOPT_PASSWORD, password.text.c_str());
  }
  const CURLcode rc = curl_easy_perform(curl);
  long reply = 0;
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &reply);
  curl_slist_free_all(recipients);
  curl_easy_cleanup(curl);
  if (rc == CURLE_OK) return {Outcome::kSent, ""};

  std::string reason = error[0] ? error : curl_easy_strerror(rc);
  if (reply) reason += " (server reply " + std::to_string(reply) + ")";
  // The server's own word decides: 5xx for good, 4xx for now.  Without one
  // the connection failed or broke, which another try may get past.
  if (reply >= 500) return {Outcome::kFailed, reason};
  if (reply >= 400) return {Outcome::kRetry, reason};
  const bool unreachable = rc == CURLE_COULDNT_CONNECT || rc == CURLE_COULDNT_RESOLVE_HOST ||
                           rc == CURLE_GOT_NOTHING || rc == CURLE_RECV_ERROR ||
                           rc == CURLE_SEND_ERROR;
  return {unreachable ? Outcome::kRetry : Outcome::kFailed, reason};
}

void log_failure(const std::string &recipient, const std::string &server, uint32_t port,
                 const std::string &reason) {
  IDBG_LINUXAPP_DbgOut(132, "[MailSend]smtp_mail: mail to %s through %s port %u not sent: %s",
                       recipient.c_str(), server.c_str(), port, reason.c_str());
}

}  // namespace

int smtp_mail(MailRecord *mail) {
  if (!mail) return -1;
  static std::once_flag curl_ready;
  std::call_once(curl_ready, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });

  const MailRecord &m = *mail;
  const std::string server = field(m.server);
  const std::string recipient = field(m.recipient);
  const std::string sender = field(m.sender);
  const std::string host_name = field(m.host_name);
  const uint32_t port = m.port ? m.port : kDefaultPort;
  const bool v6 = is_ipv6(server);
  if (!v6 && !is_ipv4(server) && !is_host_name(server)) {
    log_failure(recipient, server, port, "the server is not an address or a host name");
    return -1;
  }
  if (port > 65535) {
    log_failure(recipient, server, port, "the port is out of range");
    return -1;
  }
  if (!is_plain_address(recipient) || (!sender.empty() && !is_plain_address(sender))) {
    log_failure(recipient, server, port, "the recipient or the sender is not a plain address");
    return -1;
  }

  std::string url = "smtp://" + (v6 ? "[" + server + "]" : server) + ":" + std::to_string(port);
  if (is_host_name(host_name)) url += "/" + host_name;
  std::string message = "Date: " + date_header() + "\r\n";
  if (!sender.empty()) message += "From: <" + sender + ">\r\n";
  message += "To: <" + recipient + ">\r\n";
  message += "Subject: " + one_line(field(m.subject)) + "\r\n";
  message += "MIME-Version: 1.0\r\nContent-Type: text/plain; charset=utf-8\r\n\r\n";
  message += crlf_lines(std::string_view(m.body, strnlen(m.body, 1024)));
  if (message.size() < 2 || message.compare(message.size() - 2, 2, "\r\n") != 0) message += "\r\n";

  const long timeout = m.timeout ? m.timeout : kDefaultTimeout;
  const uint32_t attempts = m.attempts ? m.attempts : 1;
  for (uint32_t attempt = 1;; ++attempt) {
    Attempt a = send_once(url, sender, recipient, m, message, timeout);
    if (a.outcome == Outcome::kSent) return 0;
    if (a.outcome == Outcome::kFailed || attempt >= attempts) {
      log_failure(recipient, server, port, a.reason);
      return -1;
    }
    bmc_sleep(m.retry_delay);
  }
}
