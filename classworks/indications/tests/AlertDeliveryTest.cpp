// A delivery thread on a real alert pipe, fed through libeventrelay as a
// BMC service feeds it: alerts reach a real SMTP server (aiosmtpd) and a
// real CIM-XML listener, alerts that reach no one are logged, listeners the
// BMC may not send to are sent nothing, a subscribed listener receives only
// the alerts that name it, a record broken by a stray writer does not spoil
// the next one, and the interop table holds the object manager's functions.
// A filter deactivated while its delivery thread waits on a mail server
// that never answers is answered while the delivery still waits, and the
// thread ends on its own once the delivery does.

#include <cmpimacs.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "AlertsRoot.h"
#include "alert_destinations.h"
#include "bmc/sleep.h"
#include "bmc/sysroot.h"
#include "export_request.h"
#include "http_listener.h"
#include "named_threads.h"
#include "silent_server.h"
#include "smtp_sink.h"
#include "test_time.h"

namespace {

using alerttest::AlertsRoot;
using alerttest::SelEntry;
using std::chrono::seconds;
using testing_support::HttpListener;
using testing_support::scaled;
using testing_support::SilentServer;
using testing_support::SmtpSink;

// The delivery on the stack's pipe, its listeners on this machine's
// loopback.
class DeliveryLog : public AlertsRoot {
 protected:
  void SetUp() override {
    AlertsRoot::SetUp();
    testing_support::allow_local_listeners(root_);
    ASSERT_EQ(PH_Init_Indication(), 0);
  }

  static void post(const SelEntry &e, int selector, int kind) {
    ASSERT_EQ(e.post(selector, kind), 0);
  }
};

// One delivery thread of the test's own.
class AlertDelivery : public DeliveryLog {
 protected:
  void SetUp() override {
    DeliveryLog::SetUp();
    if (HasFatalFailure()) return;
    arg_ = {om::broker(), nullptr, eventfd(0, EFD_CLOEXEC)};
    thread_ = std::thread([this] { ReadSELEvents_And_Deliver(&arg_); });
    // Alerts are posted without blocking: the pipe must have its reader.
    ASSERT_TRUE(testing_support::named_threads_up(getpid(), "sel-delivery", 1));
  }
  void TearDown() override {
    if (thread_.joinable()) {
      const uint64_t one = 1;
      EXPECT_EQ(write(arg_.stop_fd, &one, sizeof one), 8);
      thread_.join();
      close(arg_.stop_fd);
    }
    DeliveryLog::TearDown();
  }

  static void add_listener(const std::string &name, const std::string &url) {
    DBHandle h = nullptr;
    ASSERT_EQ(PH_CreateDBHandle(&h), 0);
    listener_destination row{};
    std::snprintf(row.name, sizeof row.name, "%s", name.c_str());
    std::snprintf(row.destination, sizeof row.destination, "%s", url.c_str());
    EXPECT_EQ(db_set_listener_destination(h, &row), 0);
    PH_CloseDBHandle(h);
  }

  IndicationThreadArg arg_{};
  std::thread thread_;
};

TEST_F(AlertDelivery, ListenerReceivesTheAlertIndicationPropertyByProperty) {
  HttpListener listener;
  add_listener("CIMXML-5", listener.url());
  post({}, 5, 2);
  auto got = listener.wait_for(1, scaled(seconds(10)));
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].headers["cimexport"], "MethodRequest");
  auto ind = testing_support::read_export_request(got[0].body);
  ASSERT_TRUE(ind) << got[0].body;
  EXPECT_EQ(ind->class_name, "CIM_AlertIndication");
  struct Expected {
    const char *name, *type, *value;
  };
  for (const Expected &e :
       {Expected{"IndicationTime", "datetime", "20231114221320.000000+000"},
        Expected{"Description", "string", "Upper Critical - going high"},
        Expected{"EventID", "string", "1234"}, Expected{"AlertingElementFormat", "uint16", "1"},
        Expected{"AlertType", "uint16", "5"}, Expected{"PerceivedSeverity", "uint16", "6"},
        Expected{"OwningEntity", "string", "ZOQ"}, Expected{"MessageID", "string", "4106"},
        Expected{"AlertingManagedElement", "string", "1:1"}}) {
    ASSERT_TRUE(ind->has(e.name)) << e.name;
    EXPECT_EQ(ind->properties.at(e.name).type, e.type) << e.name;
    EXPECT_EQ(ind->value(e.name), e.value) << e.name;
  }
  EXPECT_FALSE(ind->has("SystemName"));
  EXPECT_EQ(ind->properties.at("MessageArguments").values,
            (std::vector<std::string>{"CPU0 Temp(1.0.32)", "1", "5", "Asserted", "Temperature"}));
}

TEST_F(AlertDelivery, MailReachesTheRecipientOfTheDestination) {
  SmtpSink sink;
  edit_bmc([&](nlohmann::json &bmc) {
    auto &p = smtp(bmc, "primary");
    p["server"] = "127.0.0.1";
    p["port"] = sink.port();
  });
  post({0x0042, 1700000000, 0x04, 4, 0x01, 0x02}, 1, 1);
  auto mails = sink.wait_for(1, scaled(seconds(10)));
  ASSERT_EQ(mails.size(), 1u);
  EXPECT_EQ(mails[0].to, std::vector<std::string>{"admin@bmc.example.com"});
  EXPECT_EQ(mails[0].from, "bmc@bmc.example.com");
  char host[128] = {};
  gethostname(host, sizeof host - 1);
  EXPECT_EQ(mails[0].header("Subject"), std::string("Alert from ") + host + " CIM Module");
  const std::string body = mails[0].body();
  for (const char *line :
       {"Generated new instance for CIM_AlertIndication\r\n", "\r\nEventID\t\t:\t42\r\n",
        "\r\nSensorName\t\t:\tFAN1(4.0.32)\r\n", "\r\nEventType\t\t:\tAsserted\r\n",
        "\r\nSensorType\t\t:\tFan\r\n", "\r\nDescription\t\t:\tLower Critical - going low\r\n",
        "\r\nPerceivedSeverity\t:\t6 (Critical)\r\n", "\r\nAlertingManagedElement\t:\t4:4\r\n",
        "\r\nMessageID\t\t:\t4099\r\n", "\r\nOwningEntity\t\t:\tZOQ\r\n", "\r\nEventTime\t\t:\t"})
    EXPECT_NE(body.find(line), std::string::npos) << line << " in\n" << body;
}

TEST_F(AlertDelivery, AlertsThatReachNoOneAreLoggedAndDeliveryGoesOn) {
  HttpListener listener;
  add_listener("CIMXML-5", listener.url());
  add_listener("CIMXML-6", "http://127.0.0.1:1/nobody");
  post({0x0001}, 5, 3);  // no such kind: converted, then dropped
  post({0x0002}, 3, 2);  // no listener CIMXML-3
  post({0x0003}, 6, 2);  // a listener that does not answer
  post({0x0004}, 2, 1);  // an e-mail destination without a user
  post({0x0005}, 5, 2);
  auto got = listener.wait_for(1, scaled(seconds(20)));
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(testing_support::read_export_request(got[0].body)->value("EventID"), "05");
  EXPECT_TRUE(wait_for_log("SEL alert 02 for listener CIMXML-3 not sent: no listener of that name"))
      << log();
  EXPECT_TRUE(wait_for_log("indication to http://127.0.0.1:1/nobody not delivered")) << log();
  EXPECT_TRUE(wait_for_log("SEL alert 04 for e-mail destination 2 of channel 1 not mailed"))
      << log();
  EXPECT_EQ(log().find("SEL alert 01"), std::string::npos) << "an unknown kind is no failure";
}

// Each alert judges its listener again, with the settings and the BMC's
// addresses of the moment: a listener the BMC may not send to (one of the
// store's rows may never have passed the listener class) is sent nothing,
// and the refusal is logged.
TEST_F(AlertDelivery, ListenersTheBmcMayNotSendToAreSentNothing) {
  HttpListener listener;
  add_listener("CIMXML-5", listener.url());
  add_listener("CIMXML-6", "http://192.0.2.10:5988/");  // the BMC's own address
  add_listener("CIMXML-7", "http://localhost:5988/");   // a name, not an address
  testing_support::set_alert_destinations(root_, "allow_loopback = no\nlistener_ports = any\n");
  post({0x0011}, 5, 2);
  post({0x0012}, 6, 2);
  post({0x0013}, 7, 2);
  for (const char *line :
       {"SEL alert 11 for listener CIMXML-5 not sent: 127.0.0.1 is a loopback address",
        "SEL alert 12 for listener CIMXML-6 not sent: 192.0.2.10 is an address of the BMC itself",
        "SEL alert 13 for listener CIMXML-7 not sent: http://localhost:5988/ is not an http URL "
        "with an address and a port"})
    EXPECT_TRUE(wait_for_log(line)) << line << " in\n" << log();
  testing_support::set_alert_destinations(root_, "allow_loopback = yes\nlistener_ports = 5988\n");
  post({0x0014}, 5, 2);
  EXPECT_TRUE(wait_for_log("SEL alert 14 for listener CIMXML-5 not sent: port " +
                           std::to_string(listener.port()) + " of " + listener.url() +
                           " is not one of listener_ports"))
      << log();
  testing_support::allow_local_listeners(root_);
  post({0x0015}, 5, 2);
  auto got = listener.wait_for(1, scaled(seconds(10)));
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(testing_support::read_export_request(got[0].body)->value("EventID"), "15")
      << "the only alert its listener was allowed";
}

TEST_F(AlertDelivery, RecordBrokenByAStrayWriterSpoilsNothingElse) {
  HttpListener listener;
  add_listener("CIMXML-5", listener.url());
  int fd = open(bmc::rooted(SEL_EVENT_FIFO).c_str(), O_WRONLY | O_NONBLOCK);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(write(fd, "0123456789", 10), 10);
  close(fd);
  ASSERT_TRUE(wait_for_log("dropped 10 bytes from the alert pipe")) << log();
  post({}, 5, 2);
  auto got = listener.wait_for(1, scaled(seconds(10)));
  ASSERT_EQ(got.size(), 1u);
  auto ind = testing_support::read_export_request(got[0].body);
  EXPECT_EQ(ind->value("EventID"), "1234");
  EXPECT_EQ(ind->value("AlertingManagedElement"), "1:1");
}

// An alert handed to the object manager (Deliver_SEL_Indication, which
// nothing in the system calls) reaches, over HTTP, the listeners of the
// subscriptions whose filters hold.
TEST_F(AlertDelivery, IndicationDeliveredThroughTheBrokerReachesTheSubscribers) {
  HttpListener critical, warning;
  ASSERT_NE(
      subscribe(21, critical.url(), "select * from CIM_AlertIndication where PerceivedSeverity=6"),
      nullptr);
  ASSERT_NE(
      subscribe(22, warning.url(), "select * from CIM_AlertIndication where PerceivedSeverity=3"),
      nullptr);
  AlertRecord a{};
  SelAlertRecord r = SelEntry{}.record();
  ASSERT_EQ(SelToAlert(&r, &a, 1, 1), 0);
  CMPIInstance *indication = nullptr;
  ASSERT_EQ(Create_AlertIndication_Instance(om::broker(), nullptr, &a, &indication, &r), 0);
  om::Owned<CMPIContext> ctx(om::new_context());
  EXPECT_EQ(Deliver_SEL_Indication(om::broker(), ctx.get(), indication), 0);
  auto got = critical.wait_for(1, scaled(seconds(10)));
  ASSERT_EQ(got.size(), 1u);
  auto ind = testing_support::read_export_request(got[0].body);
  EXPECT_EQ(ind->value("PerceivedSeverity"), "6");
  EXPECT_EQ(ind->value("AlertingManagedElement"), "1:1");
  EXPECT_TRUE(exports_->idle(scaled(seconds(10))));
  EXPECT_TRUE(warning.requests().empty()) << "its filter does not hold";
}

// A SEL alert goes to the store's listener its record names and to no
// other: a listener subscribed to every alert indication receives only the
// alerts of its own selector, nothing of one that names no listener.
TEST_F(AlertDelivery, SubscribedListenersReceiveOnlyTheAlertsThatNameThem) {
  HttpListener subscribed;
  ASSERT_NE(subscribe(41, subscribed.url(), "select * from CIM_AlertIndication"), nullptr);
  post({0x0021}, 42, 2);
  ASSERT_TRUE(
      wait_for_log("SEL alert 21 for listener CIMXML-42 not sent: no listener of that name"))
      << log();
  post({0x0022}, 41, 2);
  auto got = subscribed.wait_for(1, scaled(seconds(10)));
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(testing_support::read_export_request(got[0].body)->value("EventID"), "22");
  EXPECT_TRUE(exports_->idle(scaled(seconds(10))));
  EXPECT_EQ(subscribed.requests().size(), 1u) << "the alert for selector 42 reached no subscriber";
}

TEST_F(AlertDelivery, InteropTableHoldsTheObjectManagersFunctions) {
  void *library = dlopen((testing_support::TestRoot::build_dir() / "lib/libClassWorks.so").c_str(),
                         RTLD_NOW | RTLD_NOLOAD);
  ASSERT_NE(library, nullptr);
  for (auto [word, function] :
       {std::pair{"GetBroker", "GetBroker"}, std::pair{"GetContext", "GetContext"},
        std::pair{"GetHeap", "vyr_get_heap"}, std::pair{"ReleaseHeap", "vyr_release_heap"}}) {
    void *const *slot = static_cast<void *const *>(dlsym(library, word));
    ASSERT_NE(slot, nullptr) << word;
    EXPECT_EQ(*slot, dlsym(RTLD_DEFAULT, function)) << word;
    EXPECT_NE(*slot, static_cast<const void *>(slot)) << word;
  }
  void *const *handle = static_cast<void *const *>(dlsym(library, "g_InteropLibHandle"));
  EXPECT_NE(*handle, nullptr);
  EXPECT_NE(*static_cast<void *const *>(dlsym(library, "GenerateCIMXML")), nullptr);
  dlclose(library);
}

// The delivery threads of the indication provider, started by the
// subscriptions made in the test; a failed mail is tried again without
// waiting.
class FilterDeactivation : public DeliveryLog {
 protected:
  void SetUp() override {
    bmc_set_sleep_hook([](unsigned long) {});
    DeliveryLog::SetUp();
  }
  void TearDown() override {
    DeliveryLog::TearDown();
    bmc_set_sleep_hook(nullptr);
  }
  void use_mail_server(uint16_t port) {
    edit_bmc([&](nlohmann::json &bmc) {
      auto &p = smtp(bmc, "primary");
      p["server"] = "127.0.0.1";
      p["port"] = port;
    });
  }
  static int threads() { return testing_support::named_threads(getpid(), "sel-delivery"); }
};

TEST_F(FilterDeactivation, AnswersAtOnceWhileItsThreadWaitsOnAMailServer) {
  SilentServer silent;
  use_mail_server(silent.port());
  const std::string all = "select * from CIM_AlertIndication";
  CMPIObjectPath *subscription = subscribe(31, "http://127.0.0.1:9/unused", all);
  ASSERT_NE(subscription, nullptr);
  ASSERT_TRUE(testing_support::named_threads_up(getpid(), "sel-delivery", 1));
  post({0x0061}, 1, 1);
  ASSERT_TRUE(silent.hold(1, scaled(seconds(10)))) << "the delivery reached the mail server";

  // The delivery ends only when the mail server lets go (below): a
  // deactivation that waited for it would return after its end.
  out_.clear();
  om::Status st = manager_->delete_instance(nullptr, subscription, out_);
  EXPECT_TRUE(st.ok()) << st.message;
  EXPECT_EQ(threads(), 1) << "the thread is still delivering";
  EXPECT_EQ(log().find(" not sent"), std::string::npos) << "the delivery has not ended";

  // The silent server gives up: the delivery fails and its thread ends.
  silent.close();
  EXPECT_TRUE(wait_for_log("mail to admin@bmc.example.com through 127.0.0.1 port " +
                           std::to_string(silent.port()) + " not sent"))
      << log();
  EXPECT_EQ(testing_support::settled_named_threads(getpid(), "sel-delivery", 0), 0);

  // The provider still counts its filters right: a new subscription gets
  // one thread, and it delivers.
  SmtpSink sink;
  use_mail_server(sink.port());
  ASSERT_NE(subscribe(32, "http://127.0.0.1:9/unused", all), nullptr);
  EXPECT_EQ(testing_support::settled_named_threads(getpid(), "sel-delivery", 1), 1);
  post({0x0062}, 1, 1);
  auto mails = sink.wait_for(1, scaled(seconds(10)));
  ASSERT_EQ(mails.size(), 1u);
  EXPECT_NE(mails[0].body().find("\r\nEventID\t\t:\t62\r\n"), std::string::npos) << mails[0].body();
}

}  // namespace
