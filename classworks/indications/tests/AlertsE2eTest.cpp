// SEL alerts end to end, with real parts on loopback: a staged root, cimomd,
// an aiosmtpd SMTP server, CIM-XML listeners, wbemcli for the subscription,
// and alerts posted through libeventrelay by this program as a BMC service
// posts them.  Alerts reach the mailbox and the subscribed listener; bad
// listeners and mail servers hold up no one and are logged; a subscription
// deleted while every delivery thread waits on a mail server is answered at
// once; cimomd stops cleanly with its delivery threads; a subscription
// outlives a BMC that fails while cimomd starts.

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "AlertStack.h"
#include "SelEntry.h"
#include "alert_destinations.h"
#include "bmcsim/bmcsim.h"
#include "export_request.h"
#include "http_listener.h"
#include "named_threads.h"
#include "silent_server.h"
#include "smtp_sink.h"
#include "test_time.h"
#include "wbem_suite.h"

namespace {

using alerttest::SelEntry;
using std::chrono::seconds;
using testing_support::HttpListener;
using testing_support::scaled;
using testing_support::SilentServer;
using testing_support::SmtpSink;

class AlertsE2e : public cimom_test::WbemSuite<AlertsE2e> {
 protected:
  // cimomd's alert delivery sends mail to a loopback SMTP server, and
  // indications to listeners on loopback ports the system picks.
  static void SetUpTestSuite() {
    start({}, [] {
      testing_support::allow_local_listeners(*root_);
      sink_ = std::make_unique<SmtpSink>();
      alerttest::use_mail_server(sink_->port());
    });
  }
  static void TearDownTestSuite() {
    if (daemon_) {
      // Every delivery thread is stopped and joined before cimomd exits.
      EXPECT_EQ(daemon_->process().stop(SIGTERM, scaled(seconds(20))), 0)
          << daemon_->process().output();
    }
    daemon_.reset();
    sink_.reset();
    stop();
  }
  void SetUp() override {
    WbemSuite::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    // Alerts are posted once the start-up delivery thread reads the pipe.
    ASSERT_TRUE(testing_support::named_threads_up(daemon_->process().pid(), "sel-delivery", 1));
  }

  static alerttest::Wbemcli wbemcli() { return alerttest::Wbemcli(*daemon_); }
  static void post(int kind, int selector, uint16_t record_id) {
    SelEntry e;
    e.record_id = record_id;
    ASSERT_EQ(e.post(selector, kind), 0);
  }
  static std::string output_line(const std::string &text) {
    return daemon_->process().wait_for_line(text, scaled(seconds(20)));
  }

  static inline std::unique_ptr<SmtpSink> sink_;
};

TEST_F(AlertsE2e, ThresholdAlertArrivesAsMail) {
  const std::size_t before = sink_->mails().size();
  post(1, 1, 0x0101);
  auto mails = sink_->wait_for(before + 1, scaled(seconds(20)));
  ASSERT_EQ(mails.size(), before + 1);
  const auto &mail = mails.back();
  EXPECT_EQ(mail.to, std::vector<std::string>{"admin@bmc.example.com"});
  EXPECT_EQ(mail.from, "bmc@bmc.example.com");
  char host[128] = {};
  gethostname(host, sizeof host - 1);
  EXPECT_EQ(mail.header("Subject"), std::string("Alert from ") + host + " CIM Module");
  for (const char *line :
       {"\r\nEventID\t\t:\t101\r\n", "\r\nSensorName\t\t:\tCPU0 Temp(1.0.32)\r\n",
        "\r\nDescription\t\t:\tUpper Critical - going high\r\n",
        "\r\nPerceivedSeverity\t:\t6 (Critical)\r\n", "\r\nAlertingManagedElement\t:\t1:1\r\n",
        "\r\nMessageID\t\t:\t4106\r\n"})
    EXPECT_NE(mail.body().find(line), std::string::npos) << line << " in\n" << mail.body();
}

TEST_F(AlertsE2e, SubscribedListenerReceivesTheAlertIndication) {
  HttpListener listener;
  wbemcli().subscribe(7, listener.url(),
                      "select * from CIM_AlertIndication where PerceivedSeverity=6");
  cimom_test::Run listed = wbemcli()({"ein", wbemcli().url("CIM_IndicationSubscription")});
  EXPECT_NE(listed.output.find("Name=\"CIMXML-7\""), std::string::npos) << listed.output;

  post(2, 7, 0x0202);
  auto got = listener.wait_for(1, scaled(seconds(20)));
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].headers["cimexportmethod"], "ExportIndication");
  auto ind = testing_support::read_export_request(got[0].body);
  ASSERT_TRUE(ind) << got[0].body;
  EXPECT_EQ(ind->class_name, "CIM_AlertIndication");
  EXPECT_EQ(ind->value("IndicationTime"), "20231114221320.000000+000");
  EXPECT_EQ(ind->properties.at("PerceivedSeverity").type, "uint16");
  EXPECT_EQ(ind->value("PerceivedSeverity"), "6");
  EXPECT_EQ(ind->value("AlertingManagedElement"), "1:1");
  EXPECT_EQ(ind->value("Description"), "Upper Critical - going high");
  EXPECT_EQ(ind->value("EventID"), "202");
  EXPECT_EQ(ind->value("MessageID"), "4106");
  EXPECT_EQ(ind->value("OwningEntity"), "ZOQ");
  EXPECT_EQ(ind->value("AlertType"), "5");
  EXPECT_EQ(ind->value("AlertingElementFormat"), "1");
  EXPECT_EQ(ind->properties.at("MessageArguments").values,
            (std::vector<std::string>{"CPU0 Temp(1.0.32)", "1", "7", "Asserted", "Temperature"}));

  const std::string name = listed.output.substr(0, listed.output.find('\n'));
  cimom_test::Run removed = wbemcli()({"di", "http://admin:fixture-admin@" + name});
  EXPECT_EQ(removed.status, 0) << removed.output;
  EXPECT_EQ(wbemcli()({"ein", wbemcli().url("CIM_IndicationSubscription")}).output.find("CIMXML-7"),
            std::string::npos);
}

TEST_F(AlertsE2e, BadDestinationsHoldUpNoOneAndAreLogged) {
  HttpListener good, silent(HttpListener::Mode::kHang), failing(HttpListener::Mode::kFail500);
  const std::string all = "select * from CIM_AlertIndication";
  wbemcli().subscribe(11, good.url(), all);
  wbemcli().subscribe(12, silent.url(), all);
  wbemcli().subscribe(13, failing.url(), all);
  wbemcli().subscribe(14, "http://127.0.0.1:1/nobody", all);
  const std::size_t mails = sink_->mails().size();
  post(2, 12, 0x0312);  // never answered: a delivery thread waits it out
  ASSERT_EQ(silent.wait_for(1, scaled(seconds(20))).size(), 1u);
  post(2, 13, 0x0313);
  post(2, 14, 0x0314);
  post(1, 1, 0x0301);
  post(2, 11, 0x0311);
  EXPECT_EQ(good.wait_for(1, scaled(seconds(20))).size(), 1u);
  EXPECT_EQ(sink_->wait_for(mails + 1, scaled(seconds(20))).size(), mails + 1);
  // The silent listener's delivery ends only when its post gives up, which
  // it says: had the others waited for it, that line would come first.
  EXPECT_EQ(daemon_->process().output().find("indication to " + silent.url() + " not delivered"),
            std::string::npos)
      << "the silent listener held up no one";
  EXPECT_FALSE(output_line("indication to " + failing.url() + " not delivered").empty());
  EXPECT_FALSE(output_line("indication to http://127.0.0.1:1/nobody not delivered").empty());

  // A mail server that refuses the mail: logged, and cimomd goes on.
  SmtpSink refusing("refuse");
  alerttest::use_mail_server(refusing.port());
  post(1, 1, 0x0302);
  EXPECT_FALSE(output_line("smtp_mail: mail to admin@bmc.example.com through 127.0.0.1 port " +
                           std::to_string(refusing.port()) + " not sent")
                   .empty());
  alerttest::use_mail_server(sink_->port());
  post(1, 1, 0x0303);
  EXPECT_EQ(sink_->wait_for(mails + 2, scaled(seconds(20))).size(), mails + 2);
  EXPECT_EQ(daemon_->process().output().find("fixture-smtp"), std::string::npos)
      << "the SMTP password is never logged";
}

TEST_F(AlertsE2e, SubscriptionDeletedWhileDeliveriesWaitIsAnsweredAtOnce) {
  const pid_t pid = daemon_->process().pid();
  const int before = testing_support::named_threads(pid, "sel-delivery");
  SilentServer silent;
  alerttest::use_mail_server(silent.port());
  wbemcli().subscribe(21, "http://127.0.0.1:9/unused", "select * from CIM_AlertIndication");
  const int threads = testing_support::settled_named_threads(pid, "sel-delivery", before + 1);
  // One mail alert for each thread keeps every one of them waiting, the
  // subscription's own among them.
  for (int i = 0; i < threads; ++i) post(1, 1, static_cast<uint16_t>(0x0400 + i));
  ASSERT_TRUE(silent.hold(static_cast<std::size_t>(threads), scaled(seconds(20))))
      << "every delivery thread waits on the mail server";

  cimom_test::Run listed = wbemcli()({"ein", wbemcli().url("CIM_IndicationSubscription")});
  std::istringstream lines(listed.output);
  std::string name;
  while (std::getline(lines, name) && name.find("Name=\"CIMXML-21\"") == std::string::npos) {
  }
  ASSERT_NE(name.find("CIMXML-21"), std::string::npos) << listed.output;
  cimom_test::Run removed = wbemcli()({"di", "http://admin:fixture-admin@" + name});
  EXPECT_EQ(removed.status, 0) << removed.output;
  // The deliveries end only when the mail server lets go (below), which
  // each says: a deletion that waited for one would come after its line.
  EXPECT_EQ(daemon_->process().output().find("port " + std::to_string(silent.port()) + " not sent"),
            std::string::npos)
      << "the deletion waited for a delivery";

  // Once the mail server gives up, the waiting threads go back to work.
  silent.close();
  alerttest::use_mail_server(sink_->port());
  const std::size_t mails = sink_->mails().size();
  post(1, 1, 0x0410);
  EXPECT_EQ(sink_->wait_for(mails + 1, scaled(seconds(30))).size(), mails + 1);
}

// A BMC that fails while cimomd starts (its filter table cannot be read,
// so no filter can be) costs no subscription: the subscription stays in
// the file, is listed while inactive, and comes up (its filter activated:
// one more delivery thread) once the BMC answers.  A client's delete still
// removes it from the file.
class KeptSubscriptionsE2e : public cimom_test::WbemSuite<KeptSubscriptionsE2e> {
 protected:
  // The subscription's listener runs on a loopback port the system picks.
  static void SetUpTestSuite() {
    start({}, [] { testing_support::allow_local_listeners(*root_); });
  }
  static std::string kept() {
    std::ifstream in(root_->path() / "conf/cimom/subscriptions.json");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
};

TEST_F(KeptSubscriptionsE2e, SubscriptionsSurviveABmcFailureAtStart) {
  HttpListener listener;
  alerttest::Wbemcli(*daemon_).subscribe(21, listener.url(), "select * from CIM_AlertIndication");
  const std::string before = kept();
  ASSERT_NE(before.find("CIMXML-21"), std::string::npos) << before;
  ASSERT_EQ(daemon_->process().stop(SIGTERM, scaled(seconds(20))), 0)
      << daemon_->process().output();

  bmcsim::Fault fault;
  fault.command = "LIBIPMI_HL_GetPEFTable";
  ASSERT_TRUE(bmcsim::set_fault(fault));
  daemon_ = std::make_unique<cimom_test::Cimomd>(*root_);
  const pid_t pid = daemon_->process().pid();
  EXPECT_NE(daemon_->process().output().find("subscriptions: subscription "), std::string::npos)
      << daemon_->process().output();
  EXPECT_NE(daemon_->process().output().find(" inactive: the filter CIM_IndicationFilter"),
            std::string::npos);
  EXPECT_EQ(kept(), before) << "the file is not rewritten";
  alerttest::Wbemcli wbemcli(*daemon_);
  const cimom_test::Run listed = wbemcli({"ein", wbemcli.url("CIM_IndicationSubscription")});
  EXPECT_NE(listed.output.find("Name=\"CIMXML-21\""), std::string::npos) << listed.output;
  EXPECT_EQ(testing_support::settled_named_threads(pid, "sel-delivery", 1), 1)
      << "only the start-up delivery thread: the filter is not active";

  ASSERT_TRUE(bmcsim::clear_fault(fault.command));
  EXPECT_FALSE(daemon_->process().wait_for_line(" is active", scaled(seconds(20))).empty())
      << daemon_->process().output();
  EXPECT_EQ(testing_support::settled_named_threads(pid, "sel-delivery", 2), 2)
      << "the filter's activation starts its delivery thread";
  EXPECT_EQ(kept(), before);

  const std::string name = listed.output.substr(0, listed.output.find('\n'));
  const cimom_test::Run removed = wbemcli({"di", "http://admin:fixture-admin@" + name});
  EXPECT_EQ(removed.status, 0) << removed.output;
  EXPECT_EQ(kept().find("CIMXML-21"), std::string::npos) << kept();
}

}  // namespace
