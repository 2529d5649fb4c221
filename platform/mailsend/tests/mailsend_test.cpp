// smtp_mail against a real SMTP server (aiosmtpd) on loopback: what the
// server receives, logins, records refused before any connection, and the
// servers that refuse, defer, drop or ignore the mail.

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "bmc/sleep.h"
#include "loopback.h"
#include "mailsend.h"
#include "smtp_sink.h"
#include "test_time.h"

namespace {

using std::chrono::seconds;
using testing_support::SmtpSink;

// Shared by the hook and the tests, since the hook is a bare function pointer and carries no
// context. SetUp empties it before each test, so a count taken later belongs to that test alone.
std::vector<unsigned long> g_sleeps;
// Takes the place of the real pause and returns at once, so the retry tests can check how often
// and how long the sender would have waited.
void record_sleep(unsigned long microseconds) { g_sleeps.push_back(microseconds); }

class MailSend : public ::testing::Test {
 protected:
  void SetUp() override {
    g_sleeps.clear();
    bmc_set_sleep_hook(record_sleep);
    // mkstemp writes the final name over the X's, so this has to be a writable array and not a
    // pointer to a literal.
    char log[] = "/tmp/mailsend-log-XXXXXX";
    // Only the name is needed, so the descriptor mkstemp opened is closed and the empty file stays
    // behind for the log.
    close(mkstemp(log));
    log_ = log;
    setenv("BMC_DEBUGLOG_FILE", log_.c_str(), 1);
  }
  void TearDown() override {
    bmc_set_sleep_hook(nullptr);
    unsetenv("BMC_DEBUGLOG_FILE");
    std::filesystem::remove(log_);
  }
  // A record that is fit to send, which each test then changes in the one respect it is about. The
  // struct starts zeroed, so user_name and password are empty and authenticate is 0 until a test
  // sets them.
  static MailRecord record(uint16_t port, const char *server = "127.0.0.1") {
    MailRecord m{};
    std::strcpy(m.server, server);
    std::strcpy(m.recipient, "admin@bmc.example.com");
    std::strcpy(m.sender, "bmc@bmc.example.com");
    std::strcpy(m.host_name, "bmc-sim");
    std::strcpy(m.subject, "Alert from bmc-sim CIM Module");
    // Mixes a bare LF with a CRLF on purpose. The receiving side must see CRLF for both, plus one
    // more at the end, which is what the first test compares.
    std::strcpy(m.body, "Generated new instance for CIM_AlertIndication\n\r\nEventID\t\t:\t1f");
    m.port = port;
    m.timeout = 5;
    m.attempts = 3;
    m.retry_delay = 3;
    return m;
  }
  std::string log() const {
    std::ifstream in(log_);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  std::string log_;
};

TEST_F(MailSend, ServerReceivesTheMailAsComposed) {
  SmtpSink sink;
  MailRecord m = record(sink.port());
  ASSERT_EQ(smtp_mail(&m), 0);
  auto mails = sink.wait_for(1, seconds(5));
  // ASSERT rather than EXPECT, because the lines below index mails[0] and must not run on an empty
  // list.
  ASSERT_EQ(mails.size(), 1u);
  EXPECT_EQ(mails[0].from, "bmc@bmc.example.com");
  EXPECT_EQ(mails[0].to, std::vector<std::string>{"admin@bmc.example.com"});
  EXPECT_EQ(mails[0].header("Subject"), "Alert from bmc-sim CIM Module");
  EXPECT_EQ(mails[0].header("To"), "<admin@bmc.example.com>");
  EXPECT_FALSE(mails[0].header("Date").empty());
  EXPECT_EQ(mails[0].body(),
            "Generated new instance for CIM_AlertIndication\r\n\r\nEventID\t\t:\t1f\r\n");
  EXPECT_TRUE(mails[0].login.empty());

  // A line longer than SMTP takes goes on over the next line.
  std::memset(m.body, 'x', 1024);
  // memset leaves no terminator, so the text is ended by hand at 1024 characters.
  m.body[1024] = '\0';
  ASSERT_EQ(smtp_mail(&m), 0);
  // The sink keeps the mail received earlier, so the wait is for two and the new one is at index
  // 1.
  mails = sink.wait_for(2, seconds(5));
  ASSERT_EQ(mails.size(), 2u);
  // 998 characters is the SMTP line limit without its CRLF, so 1024 splits into 998 and 26.
  EXPECT_EQ(mails[1].body(), std::string(998, 'x') + "\r\n" + std::string(26, 'x') + "\r\n");

  SmtpSink sink6("accept", "", "", "::1");
  MailRecord v6 = record(sink6.port(), "::1");
  EXPECT_EQ(smtp_mail(&v6), 0) << "an IPv6 server";
  EXPECT_EQ(sink6.wait_for(1, seconds(5)).size(), 1u);
}

TEST_F(MailSend, LoginOnlyWhenTheRecordAsksForIt) {
  SmtpSink sink("accept", "bmc-alerts", "s3cret-word");
  MailRecord m = record(sink.port());
  std::strcpy(m.user_name, "bmc-alerts");
  std::strcpy(m.password, "s3cret-word");
  m.authenticate = 1;
  ASSERT_EQ(smtp_mail(&m), 0);
  auto mails = sink.wait_for(1, seconds(5));
  ASSERT_EQ(mails.size(), 1u);
  EXPECT_EQ(mails[0].login, "bmc-alerts");

  std::strcpy(m.password, "wrong-word");
  EXPECT_EQ(smtp_mail(&m), -1);
  EXPECT_EQ(log().find("wrong-word"), std::string::npos) << "the password is never logged";
  // Shows that the log was really written; without it, an empty file would also pass the password
  // check above.
  EXPECT_NE(log().find("admin@bmc.example.com"), std::string::npos) << log();
}

// Texts that would change the SMTP exchange or the URL never reach the
// server; a subject stays one header line.
TEST_F(MailSend, UnsafeTextsAreRefusedOrKeptToOneLine) {
  // One sink serves the refused records and the final good one, so a refused record that got
  // through would show up in the count at the end.
  SmtpSink sink;
  struct Case {
    const char *what;
    void (*spoil)(MailRecord &);
  };
  const Case refused[] = {
      {"empty server", [](MailRecord &m) { m.server[0] = 0; }},
      {"server with a path", [](MailRecord &m) { std::strcpy(m.server, "127.0.0.1/x"); }},
      {"server with a login", [](MailRecord &m) { std::strcpy(m.server, "u@127.0.0.1"); }},
      {"recipient with a command",
       [](MailRecord &m) { std::strcpy(m.recipient, "a@b.c>\r\nRCPT TO:<evil@x.y"); }},
      {"recipient without a domain", [](MailRecord &m) { std::strcpy(m.recipient, "admin"); }},
      {"sender with a blank", [](MailRecord &m) { std::strcpy(m.sender, "bmc @b.c"); }},
  };
  for (const Case &c : refused) {
    // Built afresh for each case, so that only one text is spoilt at a time.
    MailRecord m = record(sink.port());
    c.spoil(m);
    EXPECT_EQ(smtp_mail(&m), -1) << c.what;
  }
  MailRecord m = record(sink.port());
  std::strcpy(m.subject, "Alert\r\nBcc: evil@example.com");
  ASSERT_EQ(smtp_mail(&m), 0);
  auto mails = sink.wait_for(1, seconds(5));
  ASSERT_EQ(mails.size(), 1u) << "only the last record reached the server";
  // CR and LF each become a blank, hence the two blanks after "Alert".
  EXPECT_EQ(mails[0].header("Subject"), "Alert  Bcc: evil@example.com");
  EXPECT_EQ(mails[0].header("Bcc"), "");
  EXPECT_EQ(mails[0].to, std::vector<std::string>{"admin@bmc.example.com"});
}

// Which failures are tried again: the record asks for 3 tries, 3 s apart
// (counted, not waited).
TEST_F(MailSend, ServersThatFailAreRetriedOnlyWhenItCanHelp) {
  const int closed_port = testing_support::free_loopback_port();  // nothing listens there
  struct Case {
    const char *mode;
    std::size_t sleeps;
  };
  // Three tries have two pauses between them, so a failure worth retrying gives 2; a refusal ends
  // after the first try and gives 0.
  const Case cases[] = {{"refuse", 0}, {"tempfail", 2}, {"close", 2}, {"unreachable", 2}};
  for (const Case &c : cases) {
    // SetUp runs once for the whole loop, so the pauses of the previous case must be dropped here.
    g_sleeps.clear();
    // Stays null for "unreachable", which sends the record to the closed port instead.
    std::unique_ptr<SmtpSink> sink;
    if (std::string(c.mode) != "unreachable") sink = std::make_unique<SmtpSink>(c.mode);
    MailRecord m = record(sink ? sink->port() : static_cast<uint16_t>(closed_port));
    EXPECT_EQ(smtp_mail(&m), -1) << c.mode;
    EXPECT_EQ(g_sleeps.size(), c.sleeps) << c.mode;
    // retry_delay is in seconds and the hook gets microseconds: 3 s is 3000000.
    for (unsigned long us : g_sleeps) EXPECT_EQ(us, 3000000u) << c.mode;
  }
}

TEST_F(MailSend, SilentServerCostsOneTimeOut) {
  SmtpSink sink("hang");
  MailRecord m = record(sink.port());
  m.timeout = 1;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(smtp_mail(&m), -1);
  const auto took = std::chrono::steady_clock::now() - start;
  // The lower bound sits a little under the 1 s time-out to leave room for timer rounding.
  EXPECT_GE(took, std::chrono::milliseconds(900)) << "the time-out was waited";
  EXPECT_LT(took, testing_support::scaled(seconds(10))) << "cut by the time-out";
  // The record still allows 3 tries. Three time-outs of 1 s would also fit under the upper bound,
  // so it is this check that shows there was one try.
  EXPECT_TRUE(g_sleeps.empty()) << "not tried again";
}

}  // namespace
