// Mailing the alerts of /tmp/Alert_fifo: each text read from the pipe
// becomes the body of a mail to the BMC user of e-mail destination 1 on LAN
// channel 1, sent through libmailsend with the channel's SMTP settings,
// which are read over a local IPMI session for every alert.
//
// Where this departs from a plain reading of the BMC's settings, and why:
// - Nothing is sent while the administrator has SMTP disabled (the enable
//   flag of the settings).
// - The mail goes to the port the settings name (libmailsend's 25 when
//   they name none), not always to 25.
// - An empty IPv4 server counts as none, as "0.0.0.0" does: the IPv6
//   server is used, and without one the alert is dropped.
// - An alert that is not mailed is logged with the reason.
// - The texts are copied only as far as their fields hold them.

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#include "alertmaild.h"
#include "debuglog.h"
#include "libbmccmd.h"
#include "libbmccmd/local_session.h"

namespace {

constexpr int kTimeout = 30;
constexpr std::size_t kServerText = 48;
constexpr std::size_t kHostName = 32;

#define MAIL_LOG(fmt, ...) IDBG_LINUXAPP_DbgOut(132, "alertmaild: " fmt, ##__VA_ARGS__)

// Copies at most N - 1 characters of text (which holds at most `most`
// bytes) into the field, NUL-terminated.
template <std::size_t N>
void copy_text(char (&field)[N], const char *text, std::size_t most) {
  const std::size_t n = ::strnlen(text, std::min(most, N - 1));
  std::memcpy(field, text, n);
  field[n] = '\0';
}

using libipmi::LocalSession;

bool unset_server(const char *server) { return !*server || std::strcmp(server, "0.0.0.0") == 0; }

// The mail's settings, or why there are none.
std::string read_settings(MailRecord *mail, uint8_t selector, uint8_t channel) {
  LocalSession session;
  if (!session.open()) return "no local IPMI session";
  IPMISession *s = session.get();

  char server[kServerText] = {};
  if (IPMICMD_ZOQGetSMTPServerInfo(s, server, channel, kTimeout) != 0)
    return "the SMTP server cannot be read";
  if (unset_server(server)) {
    std::memset(server, 0, sizeof server);
    if (IPMICMD_ZOQGetSMTPServerInfo_IPv6(s, server, channel, kTimeout) != 0)
      return "the IPv6 SMTP server cannot be read";
    if (!*server || std::strcmp(server, "::") == 0) return "no SMTP server is set";
  }
  copy_text(mail->server, server, sizeof server);

  uint8_t user = 0;
  char subject[LIBIPMI_EMAIL_TEXT_SIZE] = {}, message[LIBIPMI_EMAIL_TEXT_SIZE] = {};
  if (IPMICMD_ZOQGetEmailDest(s, selector, &user, subject, message, channel, kTimeout) != 0)
    return "e-mail destination " + std::to_string(selector) + " cannot be read";
  if (user == 0) return "e-mail destination " + std::to_string(selector) + " names no user";
  mail->user_id = user;

  char address[LIBIPMI_USER_EMAIL_SIZE] = {};
  if (IPMICMD_ZOQGetUserEmail(s, user, address, kTimeout) != 0)
    return "the e-mail address of user " + std::to_string(user) + " cannot be read";
  copy_text(mail->recipient, address, sizeof address);

  SmtpInfo_T info{};
  const bool read = IPMICMD_ZOQGetSMTPInfo(s, &info, channel, kTimeout) == 0;
  explicit_bzero(info.Password, sizeof info.Password);  // never used here
  if (!read) return "the SMTP settings cannot be read";
  if (!info.Enable) return "SMTP is disabled";
  copy_text(mail->user_name, info.UserName, sizeof info.UserName);
  copy_text(mail->host_name, info.HostName, sizeof info.HostName);
  copy_text(mail->sender, info.SenderAddr, sizeof info.SenderAddr);
  mail->port = info.Port;
  return "";
}

}  // namespace

int Get_SMTPServerInfo(MailRecord *mail, uint8_t destination_selector, uint8_t channel) {
  if (!mail) return -1;
  const std::string why = read_settings(mail, destination_selector, channel);
  if (why.empty()) return 0;
  MAIL_LOG("alert of e-mail destination %u on channel %u not mailed: %s", destination_selector,
           channel, why.c_str());
  return -1;
}

int ReceiveAndMailAlert(int fd) {
  char text[ALERT_TEXT_SIZE] = {};
  ssize_t got;
  do {
    got = read(fd, text, sizeof text);
  } while (got < 0 && errno == EINTR);
  if (got <= 0) return -1;

  MailRecord mail{};
  if (Get_SMTPServerInfo(&mail, 1, 1) != 0) return 0;
  char host[kHostName + 1] = {};
  const std::string subject =
      std::string("Alert from ") + (gethostname(host, kHostName) == 0 ? host : "");
  copy_text(mail.subject, subject.c_str(), subject.size());
  copy_text(mail.body, text, sizeof text);
  smtp_mail(&mail);  // it logs its own failures
  return 0;
}
