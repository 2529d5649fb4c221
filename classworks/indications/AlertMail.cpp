// The e-mail of an alert: the recipient is the BMC user of the channel's
// LAN alert destination, the server the first enabled one of the channel's
// primary and secondary SMTP servers with an address (IPv4 first, then
// IPv6), and the body one line per known value of the alert.  Also the
// line helpers and the alert-text pipe writer that libClassWorks exports
// for other callers.
//
// The body buffer holds ALERT_TEXT_SIZE characters and lines are appended
// only as far as they fit; the event time is formatted with the reentrant
// time functions, since several delivery threads compose mails at once.

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "AlertDelivery.h"
#include "ClassModule.h"
#include "ScopedAccess.h"
#include "bmc/fifo.h"
#include "debuglog.h"
#include "hookgate.h"

namespace {

constexpr int kTimeout = 30;
constexpr std::size_t kServerText = 128;
constexpr std::size_t kLongName = 16;

// The address of the server an SmtpInfo was read for, when it is enabled
// and has one; "" otherwise.
using ServerHook = int (*)(IPMISession *, char *, uint8_t, int);
std::string enabled_server(IPMISession *s, const SmtpInfo_T &info, bool read, uint8_t channel,
                           ServerHook v4, ServerHook v6) {
  if (!read || !info.Enable) return "";
  char server[kServerText] = {};
  if (v4(s, server, channel, kTimeout) == 0 && server[0] && std::strcmp(server, "0.0.0.0") != 0)
    return server;
  std::memset(server, 0, sizeof server);
  if (v6(s, server, channel, kTimeout) == 0 && server[0] && std::strcmp(server, "::") != 0)
    return server;
  return "";
}

template <std::size_t N>
void copy_cut(char (&field)[N], const char *text, std::size_t most) {
  std::size_t n = ::strnlen(text, std::min(most, N - 1));
  std::memcpy(field, text, n);
  field[n] = '\0';
}

std::string event_time(int32_t seconds) {
  std::time_t t = seconds;
  std::tm local{};
  char text[64] = {};
  if (!localtime_r(&t, &local) || !asctime_r(&local, text)) return "";
  return text;
}

}  // namespace

namespace alert {

std::string compose_mail(const AlertRecord &a, MailRecord *mail, uint8_t destination_selector,
                         uint8_t channel) {
  cw::Session session;
  if (!session.open()) return "no IPMI session";
  IPMISession *s = session.get();
  uint8_t user = 0;
  char subject[128] = {}, message[128] = {};
  if (CIM_ZOQGetEmailDest(s, destination_selector, &user, subject, message, channel, kTimeout) != 0)
    return "no e-mail destination " + std::to_string(destination_selector);
  char address[64] = {};
  if (CIM_ZOQGetUserEmail(s, user, address, kTimeout) != 0 || !address[0])
    return "no e-mail address for user " + std::to_string(user);

  SmtpInfo_T info{};
  bool read = CIM_ZOQGetSMTPInfo(s, &info, channel, kTimeout) == 0;
  std::string server = enabled_server(s, info, read, channel, CIM_ZOQGetSMTPServerInfo,
                                      CIM_ZOQGetSMTPServerInfoIPv6);
  if (server.empty()) {
    info = SmtpInfo_T{};
    read = CIM_ZOQGetSMTP2Info(s, &info, channel, kTimeout) == 0;
    server = enabled_server(s, info, read, channel, CIM_ZOQGetSMTPServer2Info,
                            CIM_ZOQGetSMTPServer2InfoIPv6);
  }
  if (server.empty()) return "no enabled SMTP server with an address";

  MailRecord &m = *mail;
  copy_cut(m.server, server.c_str(), 45);
  m.port = info.Port;
  cw::copy_text(m.recipient, address);
  copy_cut(m.user_name, info.UserName, 64);
  copy_cut(m.password, info.Password, 64);
  copy_cut(m.host_name, info.HostName, 255);
  copy_cut(m.sender, info.SenderAddr, 255);
  m.user_id = user;
  m.authenticate = info.AuthEnable;
  explicit_bzero(info.Password, sizeof info.Password);

  char host[128] = {};
  if (gethostname(host, sizeof host - 1) != 0) host[0] = '\0';
  const std::string subject_text =
      std::string("Alert from ") + (host[0] ? host : m.host_name) + " CIM Module";
  cw::copy_text(m.subject, subject_text.c_str());

  std::snprintf(m.body, sizeof m.body, "%s%s%s", "Generated new instance for ",
                "CIM_AlertIndication", "\n");
  const std::string time = event_time(a.EventTime);
  const std::pair<const char *, const char *> lines[] = {
      {"EventID", a.EventID},
      {"SensorName", a.MessageArguments[0]},
      {"EventType", a.MessageArguments[3]},
      {"SensorType", a.MessageArguments[4]},
      {"Description", a.Description},
      {"PerceivedSeverity", a.PerceivedSeverity},
      {"AlertingManagedElement", a.AlertingManagedElement},
      {"MessageID", a.MessageID},
      {"OwningEntity", a.OwningEntity},
      {"EventTime", time.c_str()},
  };
  for (const auto &[name, value] : lines) AddPropertyValToBuffer(m.body, name, value);
  m.body[ALERT_TEXT_SIZE] = '\0';
  m.timeout = 30;
  m.attempts = 3;
  m.retry_delay = 3;
  return "";
}

}  // namespace alert

int ConvertAlertToMail(const AlertRecord *alert, MailRecord *mail, uint8_t destination_selector,
                       uint8_t channel) {
  if (!alert || !mail) return -1;
  return cw::guarded(
      [&] {
        return alert::compose_mail(*alert, mail, destination_selector, channel).empty() ? 0 : -1;
      },
      [] { return -1; });
}

int AddPropertyValToBuffer(char *buffer, const char *name, const char *value) {
  if (!buffer || !name || !value || !*value) return -1;
  const std::size_t used = ::strnlen(buffer, ALERT_TEXT_SIZE);
  std::snprintf(buffer + used, ALERT_TEXT_SIZE + 1 - used, "\r\n%s%s%s", name,
                std::strlen(name) < kLongName ? "\t\t:\t" : "\t:\t", value);
  return 0;
}

int GetEventSev(int severity, char *buffer) {
  if (const char *text = mail_severity_text(severity))
    AddPropertyValToBuffer(buffer, "Severity", text);
  return 0;
}

int SendIndication(const char *text) {
  int fd = bmc_fifo_open("/tmp/Alert_fifo", O_WRONLY);
  if (fd < 0) {
    IDBG_LINUXAPP_DbgOut(134, "%s - Opening pipe failed", "SendIndication");
    return -1;
  }
  char record[ALERT_TEXT_SIZE] = {};
  if (text) std::memcpy(record, text, ::strnlen(text, sizeof record));
  if (write(fd, record, sizeof record) != static_cast<ssize_t>(sizeof record))
    IDBG_LINUXAPP_DbgOut(134, "%s - Write on pipe failed", "SendIndication");
  return close(fd);
}
