// The subscription client against cimomd on a staged root, with real parts
// on loopback: it finds or creates the filter and the listener
// destination, subscribes them once, and its listener receives the alerts
// the BMC's alert path sends to the destination it made, logged in with
// the staged client settings (the daemon's own account, and a listener
// URL the staged root's destination settings allow, which the suite leaves
// as staged).  Refused logins, a login whose privilege does not allow
// subscribing, unreachable servers and queries the server does not take
// fail.

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "Listening.h"
#include "SelEntry.h"
#include "alertmaild.h"
#include "libbmccmd/local_session.h"
#include "named_threads.h"
#include "smashstore/seed.h"
#include "wbem_suite.h"

namespace {

using alertmaild_test::ListenerSocket;

constexpr const char *kCritical = "select * from CIM_AlertIndication where PerceivedSeverity=6";
constexpr const char *kWarnings = "select * from CIM_AlertIndication where PerceivedSeverity=3";

// What a call printed, and its answer.
template <class F>
std::pair<int, std::string> printing(F call) {
  testing::internal::CaptureStdout();
  const int rc = call();
  return {rc, testing::internal::GetCapturedStdout()};
}

std::string key(const CIMInstanceName *name, const char *key_name) {
  char value[256] = {};
  if (!name || GetKeyBindingValue(name->keyBindings, key_name, value, sizeof value) != 0) return "";
  return value;
}

class Subscriptions : public cimom_test::WbemSuite<Subscriptions> {
 public:
  static constexpr bool kNeedsWbemcli = false;  // the client speaks CIM-XML itself

 protected:
  // The default server, with the Indications profile also registered under
  // the InstanceID "Indications Profile".  Listeners are on the WBEM ports
  // the staged settings allow, each on a loopback address of its own.
  static void SetUpTestSuite() {
    start({}, [] {
      const std::string fixture = std::string(CIMOM_SOURCE_DIR) + "/fixtures/default/";
      std::ifstream in(fixture + "store.json");
      nlohmann::json store = nlohmann::json::parse(in);
      for (const char *beside : {"sensors", "fru"})  // files named beside the fixture
        store[beside] = fixture + store[beside].get<std::string>();
      store["main"]["regprofile"].push_back({{"instance_id", "Indications Profile"},
                                             {"registered_organization", 2},
                                             {"registered_name", "Indications"},
                                             {"registered_version", "1.0.0"},
                                             {"advertise_types", "2"}});
      const std::string file = (root_->path() / "tmp/store.json").string();
      std::ofstream(file) << store.dump();
      const std::string seeded = smashstore::seed(file);
      if (!seeded.empty()) throw std::runtime_error(seeded);
    });
  }
  // The client logs in as the root's /conf/alertmaild.conf says.
  void SetUp() override {
    WbemSuite::SetUp();
    if (HasFatalFailure()) return;
    ClientConfig config{};
    GetClientConfigInfo(&config);
    handle_ =
        OpenHandle("127.0.0.1", daemon_->port(), "root/interop", config.UserName, config.Password);
    ASSERT_NE(handle_, nullptr);
  }
  void TearDown() override { EXPECT_EQ(CloseHandle(handle_), 0); }

  static SubscriptionRequest request(const std::string &query, const std::string &listener) {
    SubscriptionRequest r{};
    std::snprintf(r.Query, sizeof r.Query, "%s", query.c_str());
    std::snprintf(r.ListenerDestination, sizeof r.ListenerDestination, "%s", listener.c_str());
    return r;
  }
  // The Name keys of the instances of a class, in the server's order.
  std::vector<std::string> names(const char *cls, const char *key_name = "Name") {
    CIMNamedInstance *list = nullptr;
    EXPECT_EQ(GetNamedInstance(handle_, cls, &list), 0);
    std::vector<std::string> out;
    for (const CIMNamedInstance *i = list; i; i = i->next)
      out.push_back(key(i->instanceName, key_name));
    Free_NamedInstance(list);
    return out;
  }
  std::size_t subscriptions() {
    CIMNamedInstance *list = nullptr;
    EXPECT_EQ(GetNamedInstance(handle_, "CIM_IndicationSubscription", &list), 0);
    std::size_t n = 0;
    for (const CIMNamedInstance *i = list; i; i = i->next) ++n;
    Free_NamedInstance(list);
    return n;
  }

  ClientHandle *handle_ = nullptr;
};

TEST_F(Subscriptions, SubscribesOnceAndReceivesTheAlertsOfItsDestination) {
  ListenerSocket listener(5990);
  const SubscriptionRequest r = request(kCritical, listener.url());
  // The fixture's filter has this query; the destination is new.
  auto [created, said] = printing([&] { return CreateSubscription(handle_, &r); });
  ASSERT_EQ(created, 0) << said;
  EXPECT_NE(said.find("\n Subscription Instance successfully created"), std::string::npos) << said;
  EXPECT_EQ(subscriptions(), 1u);

  CIMInstanceName *handler = EnumerateHandlerInstance(handle_, listener.url().c_str());
  CIMInstanceName *filter = EnumerateFilterInstance(handle_, &r);
  ASSERT_NE(handler, nullptr);
  ASSERT_NE(filter, nullptr);
  EXPECT_EQ(key(handler, "Name"), "CIMXML-2") << "the fixture has CIMXML-1";
  EXPECT_EQ(key(handler, "SystemCreationClassName"), "CIM_SPComputerSystem");
  EXPECT_EQ(key(filter, "Name"), "IndicationFilter:CIMXML-1");

  // Joined already: nothing more is made.
  auto [again, said_again] = printing([&] { return CreateSubscription(handle_, &r); });
  EXPECT_EQ(again, 0);
  EXPECT_NE(said_again.find("\nSubscription already exists..."), std::string::npos) << said_again;
  EXPECT_EQ(subscriptions(), 1u);
  EXPECT_EQ(names("CIM_ListenerDestinationCIMXML"),
            (std::vector<std::string>{"CIMXML-1", "CIMXML-2"}));
  CIMNamedInstance *joined =
      ExecuteAssociators(handle_, "CIM_IndicationSubscription", "CIM_ListenerDestination", filter);
  ASSERT_NE(joined, nullptr);
  EXPECT_EQ(key(joined->instanceName, "Name"), "CIMXML-2");
  EXPECT_STREQ(joined->instanceName->nameSpace, "root/interop");
  char destination[256];
  EXPECT_EQ(GetStringPropertyFromInstance(joined->instance, "Destination", destination,
                                          sizeof destination),
            0);
  EXPECT_EQ(destination, listener.url());
  EXPECT_EQ(joined->next, nullptr);
  Free_NamedInstance(joined);

  // wbemcli sees the same association through the server's AssociatorNames
  // and Associators.
  if (!cimom_test::wbemcli().empty()) {
    std::string url = daemon_->url(
        "CIM_IndicationFilter.CreationClassName=\"CIM_IndicationFilter\",Name=\"" +
        key(filter, "Name") +
        "\",SystemCreationClassName=\"CIM_SPComputerSystem\",SystemName=\"IPMI Controller "
        "32\"");
    url.replace(url.find("/root/cimv2:"), 12, "/root/interop:");
    for (const char *op : {"ain", "ai"}) {
      const auto r =
          cimom_test::run({cimom_test::wbemcli(), op, "-ac", "CIM_IndicationSubscription", url});
      EXPECT_EQ(r.status, 0) << op << "\n" << r.output;
      EXPECT_NE(r.output.find("CIM_ListenerDestinationCIMXML"), std::string::npos) << r.output;
      EXPECT_NE(r.output.find("CIMXML-2"), std::string::npos) << op << "\n" << r.output;
    }
  }

  // A critical SEL alert for destination 2 goes to the listener.
  ASSERT_TRUE(testing_support::named_threads_up(daemon_->process().pid(), "sel-delivery", 1));
  auto received = listener.receive();
  alerttest::SelEntry entry;
  entry.record_id = 0x0707;
  ASSERT_EQ(entry.post(2, 2), 0);
  const auto request_text = received.get();
  ASSERT_EQ(request_text.rc, 0);
  IndicationValues v;
  ASSERT_EQ(GetIndicationValues(request_text.text.c_str(), &v), 0);
  EXPECT_EQ(v.PerceivedSeverity, 6);
  EXPECT_STREQ(v.Description, "Upper Critical - going high");
  EXPECT_STREQ(v.OwningEntity, "ZOQ");
  EXPECT_EQ(v.MessageArgumentCount, 4);
  EXPECT_STREQ(v.MessageArguments[1], "1") << "the LAN channel";
  EXPECT_STREQ(v.MessageArguments[2], "2") << "the destination selector";
  char *text = nullptr;
  int first = 0, second = 0;
  EXPECT_EQ(printing([&] {
              return ParseIndication(request_text.text.c_str(), &text, &first, &second);
            }).first,
            -1)
      << "only DMTF indications are parsed";
  std::free(text);
  Free_InstanceName(handler);
  Free_InstanceName(filter);
}

TEST_F(Subscriptions, CreatesAMissingFilterNamedForTheProfile) {
  char registered[64] = "stale";
  ASSERT_EQ(GetRegisteredName(handle_, registered), 0);
  EXPECT_STREQ(registered, "Indications");

  // The suite's server keeps what earlier tests made.
  const auto destinations = names("CIM_ListenerDestinationCIMXML");
  const std::size_t subscribed = subscriptions();
  SubscriptionRequest r = request(kWarnings, "http://127.0.0.1:5989/nobody");
  std::snprintf(r.ElementName, sizeof r.ElementName, "station");
  auto [created, said] = printing([&] { return CreateSubscription(handle_, &r); });
  ASSERT_EQ(created, 0) << said;
  EXPECT_EQ(names("CIM_IndicationFilter").back(), "Indications:CIMXML-3")
      << "the fixture's filters are CIMXML-1 and CIMXML-2";
  const auto now = names("CIM_ListenerDestinationCIMXML");
  EXPECT_EQ(now.size(), destinations.size() + 1);
  EXPECT_EQ(now.back(), "CIMXML-" + std::to_string(destinations.size() + 1));
  EXPECT_EQ(subscriptions(), subscribed + 1);
}

TEST_F(Subscriptions, FailuresSubscribeNothing) {
  const std::size_t subscribed = subscriptions();
  const std::size_t destinations = names("CIM_ListenerDestinationCIMXML").size();
  // Refused requests.
  SubscriptionRequest empty{};
  EXPECT_EQ(CreateSubscription(handle_, &empty), -1);
  SubscriptionRequest r = request(kCritical, "http://127.0.0.1:5989/nobody");
  EXPECT_EQ(CreateSubscription(nullptr, &r), -1);
  // A query the server's filters cannot hold.  The destination, made
  // beside the filter, stays to be found by the next request for it.
  SubscriptionRequest unsupported =
      request("select * from CIM_AlertIndication where Description='x'", "http://127.0.0.1:5989/x");
  auto [refused, said] = printing([&] { return CreateSubscription(handle_, &unsupported); });
  EXPECT_EQ(refused, -1);
  EXPECT_NE(said.find("CIM_IndicationFilter :: Error Code ::1"), std::string::npos) << said;
  EXPECT_EQ(names("CIM_ListenerDestinationCIMXML").size(), destinations + 1);

  // A login whose privilege (Operator) may read but not create.
  ClientHandle *op =
      OpenHandle("127.0.0.1", daemon_->port(), "root/interop", "operator", "fixture-operator");
  auto [not_allowed, told] = printing([&] { return CreateSubscription(op, &r); });
  EXPECT_EQ(not_allowed, -1);
  EXPECT_NE(told.find("needs the IPMI privilege Administrator"), std::string::npos) << told;
  CloseHandle(op);

  // A refused login, and no server.
  ClientHandle *wrong = OpenHandle("127.0.0.1", daemon_->port(), "root/interop", "admin", "wrong");
  auto [denied, why] = printing([&] { return CreateSubscription(wrong, &r); });
  EXPECT_EQ(denied, -1);
  EXPECT_NE(why.find("CIM_IndicationFilter Enumeration failed"), std::string::npos) << why;
  EXPECT_NE(why.find("HTTP 401"), std::string::npos) << why;
  EXPECT_EQ(why.find("wrong"), std::string::npos) << "no password in the messages";
  CloseHandle(wrong);
  ClientHandle *nowhere = OpenHandle("127.0.0.1", 1, "root/interop", "admin", "x");
  EXPECT_EQ(printing([&] { return CreateSubscription(nowhere, &r); }).first, -1);
  CloseHandle(nowhere);
  EXPECT_EQ(OpenHandle("not a host", 5988, "root/interop", "admin", "x"), nullptr);
  EXPECT_EQ(CloseHandle(nullptr), -1);

  EXPECT_EQ(subscriptions(), subscribed);
  EXPECT_EQ(names("CIM_ListenerDestinationCIMXML").size(), destinations + 1);
  EXPECT_EQ(ExecuteAssociators(handle_, "CIM_IndicationSubscription", nullptr, nullptr), nullptr);
}

// The staged client settings work with the staged root as it is: the
// daemon logs in with an account of its own, which an administrator's
// password change does not touch, and its listener URL is one the root's
// destination settings allow.
TEST_F(Subscriptions, TheStagedClientSettingsSubscribeTheDaemonsListener) {
  ClientConfig config{};
  GetClientConfigInfo(&config);
  EXPECT_STREQ(config.UserName, "alertmaild");
  auto set_admin_password = [](const char *password) {
    libipmi::LocalSession session;
    ASSERT_TRUE(session.open());
    ASSERT_EQ(LIBIPMI_HL_ModUser(session.get(), 2 | 0x80, 1, "admin", password, 4, 4, 1, 0, 0,
                                 libipmi::LocalSession::kTimeout),
              0);
  };
  set_admin_password("Changed-Admin-1");
  const SubscriptionRequest r = request(kCritical, config.ListenerURL);
  auto [created, said] = printing([&] { return CreateSubscription(handle_, &r); });
  set_admin_password("fixture-admin");
  ASSERT_EQ(created, 0) << said;
  CIMInstanceName *handler = EnumerateHandlerInstance(handle_, config.ListenerURL);
  ASSERT_NE(handler, nullptr) << "the server took " << config.ListenerURL;
  Free_InstanceName(handler);
}

}  // namespace
