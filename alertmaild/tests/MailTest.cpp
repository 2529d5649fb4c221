// The mail path in process, with the simulated BMC of a temporary root and a
// real SMTP server (aiosmtpd) on loopback: alert texts read from a pipe
// arrive as mails; the BMC settings under which an alert is dropped (and
// why, in the log) and those under which it still goes out; mail servers
// that refuse or drop the mail; an indication posted to the listener by a
// real HTTP client, parsed and mailed; and the client settings file.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "Indication.h"
#include "Listening.h"
#include "MailSettings.h"
#include "alertmaild.h"
#include "bmcsim/bmcsim.h"
#include "settings.h"
#include "smtp_sink.h"
#include "test_root.h"
#include "test_time.h"

namespace {

using alertmaild_test::seed_mail_settings;
using std::chrono::milliseconds;
using std::chrono::seconds;
using testing_support::scaled;
using testing_support::SmtpSink;
using testing_support::TestRoot;

class Mail : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { sink_ = new SmtpSink(); }
  static void TearDownTestSuite() {
    delete sink_;
    sink_ = nullptr;
  }
  void SetUp() override {
    log_ = root_.path() / "debug.log";
    setenv("BMC_DEBUGLOG_FILE", log_.c_str(), 1);
    seed_mail_settings(sink_->port());
  }
  void TearDown() override { unsetenv("BMC_DEBUGLOG_FILE"); }

  // Writes the text into a pipe as one record and mails it; the answer of
  // ReceiveAndMailAlert.
  static int mail_alert(const std::string &text) {
    int fds[2];
    if (pipe(fds) != 0) return -2;
    std::string record = text;
    if (record.size() < ALERT_TEXT_SIZE) record.resize(ALERT_TEXT_SIZE, '\0');
    const bool written =
        write(fds[1], record.data(), record.size()) == static_cast<ssize_t>(record.size());
    const int rc = written ? ReceiveAndMailAlert(fds[0]) : -2;
    close(fds[0]);
    close(fds[1]);
    return rc;
  }
  // The mails the sink took since `before` mails, once `count` more arrived
  // or the time is up.
  static std::vector<SmtpSink::Mail> new_mails(std::size_t before, std::size_t count,
                                               milliseconds limit = scaled(seconds(10))) {
    auto all = sink_->wait_for(before + count, limit);
    return {all.begin() + static_cast<std::ptrdiff_t>(std::min(before, all.size())), all.end()};
  }
  std::string log() const {
    std::ifstream in(log_);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  TestRoot root_;
  std::filesystem::path log_;
  static SmtpSink *sink_;
};

SmtpSink *Mail::sink_ = nullptr;

std::string host_name() {
  char host[33] = {};
  return gethostname(host, 32) == 0 ? host : "";
}

TEST_F(Mail, AlertTextsArriveWithTheSubjectAndTheWholeText) {
  const std::size_t before = sink_->mails().size();
  ASSERT_EQ(mail_alert("\r\n\tSensor Type  :  Fan\r\n\tSeverity  :  Critical"), 0);
  std::string full(ALERT_TEXT_SIZE, 'a');  // no terminating NUL
  for (std::size_t i = 64; i < full.size(); i += 64) full[i] = '\n';
  ASSERT_EQ(mail_alert(full), 0);
  auto mails = new_mails(before, 2);
  ASSERT_EQ(mails.size(), 2u);
  for (const auto &m : mails) {
    EXPECT_EQ(m.to, std::vector<std::string>{alertmaild_test::kRecipient});
    EXPECT_EQ(m.from, alertmaild_test::kSender);
    EXPECT_EQ(m.header("Subject"), "Alert from " + host_name());
  }
  EXPECT_EQ(mails[0].body(), "\r\n\tSensor Type  :  Fan\r\n\tSeverity  :  Critical\r\n");
  std::string sent = mails[1].body();
  std::erase(sent, '\r');
  EXPECT_EQ(sent, full + "\n") << "all 1024 characters, lines ended by the mail";
  EXPECT_EQ(bmcsim::open_sessions(), 0);
}

// Each case seeds channel 1 and mails one alert: dropped ones leave their
// reason in the log, and every IPMI session is closed again.
TEST_F(Mail, SettingsThatDropTheAlertAndSettingsThatStillMailIt) {
  SmtpSink sink6("accept", "", "", "::1");
  struct Case {
    const char *what;
    std::function<void()> seed;
    const char *dropped;  // the reason logged, nullptr when it is mailed
    SmtpSink *to = nullptr;
  };
  auto edit = [&](alertmaild_test::ChannelEdit e) {
    return [this, e] { seed_mail_settings(sink_->port(), "127.0.0.1", e); };
  };
  const Case cases[] = {
      {"no IPv4 and no IPv6 server", edit([](auto &c) {
         c["smtp"]["primary"]["server"] = "0.0.0.0";
         c["smtp"]["primary"]["server_ipv6"] = "::";
       }),
       "no SMTP server is set"},
      {"empty IPv4 server and no IPv6 server",
       edit([](auto &c) { c["smtp"]["primary"]["server"] = ""; }), "no SMTP server is set"},
      {"SMTP disabled", edit([](auto &c) { c["smtp"]["primary"]["enabled"] = false; }),
       "SMTP is disabled"},
      {"destination 1 without a user",
       edit([](auto &c) { c["destinations"][0]["email"]["user_id"] = 0; }),
       "e-mail destination 1 names no user"},
      {"a failing IPMI command",
       [this] {
         seed_mail_settings(sink_->port());
         bmcsim::set_fault({"IPMICMD_ZOQGetSMTPInfo", bmcsim::FaultMode::kCompletionCode, 0xC1, 1});
       },
       "the SMTP settings cannot be read"},
      {"an IPv6 server only", [&] { seed_mail_settings(sink6.port(), "::1"); }, nullptr, &sink6},
      {"an empty IPv4 server and an IPv6 one",
       [&] {
         seed_mail_settings(sink6.port(), "::1",
                            [](auto &c) { c["smtp"]["primary"]["server"] = ""; });
       },
       nullptr, &sink6},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    c.seed();
    const std::size_t before = sink_->mails().size(), before6 = sink6.mails().size();
    EXPECT_EQ(mail_alert("alert"), 0);
    EXPECT_EQ(bmcsim::open_sessions(), 0);
    if (c.dropped) {
      EXPECT_NE(log().find(std::string("not mailed: ") + c.dropped), std::string::npos) << log();
    } else {
      EXPECT_EQ(c.to->wait_for(before6 + 1, scaled(seconds(10))).size(), before6 + 1);
    }
    bmcsim::clear_faults();
    EXPECT_EQ(sink_->mails().size(), before) << "nothing went to the IPv4 server";
  }
}

TEST_F(Mail, TheRecordCarriesTheSettingsOfTheBmc) {
  seed_mail_settings(2525, "192.0.2.25",
                     [](auto &c) { c["smtp"]["primary"]["authenticate"] = true; });
  MailRecord m{};
  ASSERT_EQ(Get_SMTPServerInfo(&m, 4, 1), 0);
  EXPECT_STREQ(m.server, "192.0.2.25");
  EXPECT_EQ(m.port, 2525u) << "the port of the settings";
  EXPECT_STREQ(m.recipient, "ops@bmc.example.com");
  EXPECT_EQ(m.user_id, 3);
  EXPECT_STREQ(m.sender, alertmaild_test::kSender);
  EXPECT_STREQ(m.host_name, "bmc-sim");
  EXPECT_STREQ(m.user_name, "bmc-alerts");
  EXPECT_STREQ(m.password, "") << "the SMTP password is never copied";
  EXPECT_EQ(m.authenticate, 0u);
  EXPECT_EQ(bmcsim::open_sessions(), 0);
}

TEST_F(Mail, ServersThatRefuseOrDropTheMailHoldUpNothing) {
  for (const char *mode : {"refuse", "close"}) {
    SCOPED_TRACE(mode);
    SmtpSink bad(mode);
    seed_mail_settings(bad.port());
    EXPECT_EQ(mail_alert("lost alert"), 0);
    EXPECT_NE(log().find("smtp_mail: mail to admin@bmc.example.com through 127.0.0.1 port " +
                         std::to_string(bad.port()) + " not sent"),
              std::string::npos)
        << log();
  }
  seed_mail_settings(sink_->port());
  const std::size_t before = sink_->mails().size();
  EXPECT_EQ(mail_alert("next alert"), 0);
  EXPECT_EQ(new_mails(before, 1).size(), 1u);
}

TEST_F(Mail, AFailedReadIsReported) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  close(fds[1]);
  EXPECT_EQ(ReceiveAndMailAlert(fds[0]), -1) << "the end of the pipe";
  close(fds[0]);
  EXPECT_EQ(ReceiveAndMailAlert(fds[0]), -1) << "a closed descriptor";
}

// An indication posted by a real HTTP client to the listener is parsed
// into an alert text, which goes through the pipe into a mail.
TEST_F(Mail, PostedIndicationIsParsedAndMailed) {
  alertmaild_test::ListenerSocket listener;
  auto received = listener.receive();
  const auto posted = alertmaild_test::post(listener.url(), alertmaild_test::fan_failure().body());
  EXPECT_EQ(posted.status, 200) << posted.error;
  const auto request = received.get();
  ASSERT_EQ(request.rc, 0);

  char *text = nullptr;
  int first = 0, second = 0;
  ASSERT_EQ(ParseIndication(request.text.c_str(), &text, &first, &second), 0);
  const std::string alert = text;
  std::free(text);
  const std::size_t before = sink_->mails().size();
  ASSERT_EQ(mail_alert(alert), 0);
  auto mails = new_mails(before, 1);
  ASSERT_EQ(mails.size(), 1u);
  EXPECT_EQ(mails[0].body(),
            "\r\n\tSensor Type  :  Fan\r\n\tSeverity  :  Critical\r\n\tDescription  :  Fan 3 "
            "stopped\r\n\tEvent Type  :  Lower Critical going low\r\n");
}

TEST_F(Mail, ClientSettingsComeFromTheFile) {
  ClientConfig c;
  GetClientConfigInfo(&c);
  EXPECT_STREQ(c.ServerHost, "127.0.0.1");
  EXPECT_EQ(c.ServerPort, 5988);
  EXPECT_STREQ(c.Namespace, "root/cimv2");
  EXPECT_STREQ(c.InteropNamespace, "root/interop");
  EXPECT_STREQ(c.ListenerURL, "http://127.0.0.1:7012");
  EXPECT_STREQ(c.UserName, "") << "no built-in login";
  EXPECT_STREQ(c.Password, "");
  EXPECT_EQ(alertmaild::local_system_name(), "IPMI Controller 32");

  root_.write(alertmaild::kSettingsFile,
              "[client]\nserver = 10.0.0.1\nport = 15988\nuser = monitor\n"
              "password = \"p;#w\"\nlistener_url = http://127.0.0.1:7100/alerts\n"
              "namespace = " +
                  std::string(16, 'n') +
                  "\ninterop_namespace = interop\n"
                  "system_name = BMC 7\n");
  GetClientConfigInfo(&c);
  EXPECT_STREQ(c.ServerHost, "10.0.0.1");
  EXPECT_EQ(c.ServerPort, 15988);
  EXPECT_STREQ(c.UserName, "monitor");
  EXPECT_STREQ(c.Password, "p;#w");
  EXPECT_STREQ(c.ListenerURL, "http://127.0.0.1:7100/alerts");
  EXPECT_STREQ(c.Namespace, "root/cimv2") << "a value that does not fit is ignored";
  EXPECT_STREQ(c.InteropNamespace, "interop");
  EXPECT_EQ(alertmaild::local_system_name(), "BMC 7");
  EXPECT_NE(log().find("namespace"), std::string::npos);

  root_.write(alertmaild::kSettingsFile, "[client]\nport = 0\nserver = 2001:db8::1234:5678\n");
  GetClientConfigInfo(&c);
  EXPECT_EQ(c.ServerPort, 5988);
  EXPECT_STREQ(c.ServerHost, "127.0.0.1");
}

}  // namespace
