// Indication subscriptions served by the object manager: what the
// indication provider is asked on create and delete, the creates that are
// refused, which delivered indications reach which destination, the
// filters and destinations they join, subscriptions kept across a restart,
// through providers that fail at start, and past a file that cannot be
// read; the destination check asked at each create and each delivery.

#include "om/subscriptions.h"

#include <cmpimacs.h>
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "om/broker.h"
#include "om/object_manager.h"
#include "om/recorder.h"
#include "om/scope.h"
#include "test_root.h"

namespace {

// Runs an ObjectManager with a SubscriptionService on top of the OmInd provider library and
// watches them through the provider's recorded calls, the captured exports, the log and the stored
// file. The fixture's start and stop act as the object manager coming up and going down, while the
// store under root_ stays in place between them. start does not load stored subscriptions; a test
// calls restore() for that. Looking at calls() empties the record, so each look shows what
// happened since the one before, and its place in a test matters.
constexpr const char* kInterop = "root/interop";

// Builds the registry text, one class to a line: its parent, namespaces, library, provider and
// kinds, with "-" where there is none. CIM_OtherIndication has no provider; it is there to be
// delivered as a class no filter selects from.
std::string registration() {
  const std::string lib = OMIND_PROVIDER;
  return "CIM_ManagedElement - - - - -\n"
         "CIM_Indication - - - - -\n"
         "CIM_AlertIndication CIM_Indication root/interop,root/cimv2 " +
         lib +
         " OmInd indication\n"
         "CIM_OtherIndication CIM_Indication - - - -\n"
         "CIM_IndicationFilter CIM_ManagedElement root/interop " +
         lib +
         " OmInd instance keys=Name\n"
         "CIM_ListenerDestination CIM_ManagedElement root/interop " +
         lib +
         " OmInd instance keys=Name\n"
         "CIM_IndicationSubscription - root/interop builtin IndicationSubscription "
         "instance,association keys=Filter,Handler\n";
}

// The members that callbacks touch, exported_, log_ and refused_, are read and changed under
// mutex_ wherever a callback may be running.
class Subscriptions : public ::testing::Test {
 protected:
  void SetUp() override { start(); }

  void TearDown() override {
    // Comes before stop(), while the library is loaded: the switch is a global in it and would
    // carry over into the next test if the library stays in memory.
    fail(false);
    stop();
    // The sink captures this fixture, so it has to be gone before the fixture is.
    om::set_log_sink(nullptr);
  }

  // Retries come quickly here: after 10 ms, then 20 ms, then 40 ms at most.
  void start() {
    om::Registry registry;
    ASSERT_TRUE(registry.add(registration(), "subscriptions-test").ok());
    manager_ = std::make_unique<om::ObjectManager>(std::move(registry));
    // Given the manager by reference, so the manager is created first.
    service_ = std::make_unique<om::SubscriptionService>(
        *manager_, store(),
        [this](const std::string& url, const CMPIInstance* indication) {
          std::lock_guard lock(mutex_);
          exported_.push_back(url + " " + severity(indication));
        },
        om::RetryDelays{std::chrono::milliseconds(10), std::chrono::milliseconds(40)},
        [this](const std::string& url) -> std::string {
          std::lock_guard lock(mutex_);
          // An empty answer allows the destination. Any other text is the reason for refusing,
          // which the tests find again in the create's message and in the log.
          return refused_.count(url) ? "the test refuses " + url : "";
        });
    calls();  // the provider keeps its lines between tests
  }
  void stop() {
    // The service was built on *manager_, so it goes first; the other order would leave it with a
    // manager that no longer exists.
    service_.reset();
    manager_.reset();
  }
  std::string store() const { return (root_.path() / "conf/cimom/subscriptions.json").string(); }
  // Gives an empty string when the file does not exist.
  std::string stored() const {
    std::ifstream in(store());
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  // The provider's recorded calls since the last look.
  static std::string calls() {
    // RTLD_NOLOAD gives a handle only if the library is loaded already. Asking therefore does not
    // load the provider, and the record read is the one the object manager's calls went to.
    void* provider = dlopen(OMIND_PROVIDER, RTLD_NOW | RTLD_NOLOAD);
    if (!provider) return "";
    auto fn = reinterpret_cast<const char* (*)()>(dlsym(provider, "OmInd_Calls"));
    // Copied before the handle is closed, since the characters belong to the library.
    std::string out = fn ? fn() : "";
    dlclose(provider);
    return out;
  }
  static void refuse(bool on) { switch_provider("OmInd_Refuse", on); }
  // The filters and destinations fail as a provider whose BMC does not
  // answer.
  static void fail(bool on) { switch_provider("OmInd_Fail", on); }
  // Calls one of the provider's int switches by its exported name. With the provider not loaded
  // the switch is silently left as it is, so a test must have it loaded first.
  static void switch_provider(const char* function, bool on) {
    void* provider = dlopen(OMIND_PROVIDER, RTLD_NOW | RTLD_NOLOAD);
    if (!provider) return;  // not loaded: nothing to switch
    reinterpret_cast<void (*)(int)>(dlsym(provider, function))(on);
    dlclose(provider);
  }
  // The broker's log from now on, kept until the test ends.
  void capture_log() {
    om::set_log_sink([this](const om::LogEntry& e) {
      // As the sink locks mutex_, nothing that may log can be called while the test holds it.
      std::lock_guard lock(mutex_);
      log_.push_back(e.source + ": " + e.text);
    });
  }
  // The lines logged that contain `text`.
  std::vector<std::string> logged(const std::string& text) {
    // The matches are copied out under the lock, so a test can look at them while retries go on
    // logging.
    std::lock_guard lock(mutex_);
    std::vector<std::string> out;
    std::copy_if(log_.begin(), log_.end(), std::back_inserter(out),
                 [&](const std::string& line) { return line.find(text) != std::string::npos; });
    return out;
  }
  // Waits (up to 10 s) until `done` holds.
  template <class F>
  static bool eventually(F&& done) {
    // A steady clock, so a change of the system time neither shortens nor stretches the wait. The
    // condition is tried before the deadline is looked at, so it is checked at least once.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
      if (std::chrono::steady_clock::now() > until) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
  }

  static CMPIObjectPath* named(const char* cls, const std::string& name) {
    CMPIObjectPath* op = CMNewObjectPath(om::broker(), kInterop, cls, nullptr);
    CMAddKey(op, "Name", name.c_str(), CMPI_chars);
    return op;
  }
  // Both keys are references, and together they identify a subscription: the same filter with
  // another destination is another subscription.
  static CMPIObjectPath* subscription(const std::string& filter, const std::string& handler) {
    CMPIObjectPath* op =
        CMNewObjectPath(om::broker(), kInterop, "CIM_IndicationSubscription", nullptr);
    CMPIValue v;
    v.ref = named("CIM_IndicationFilter", filter);
    CMAddKey(op, "Filter", &v, CMPI_ref);
    v.ref = named("CIM_ListenerDestination", handler);
    CMAddKey(op, "Handler", &v, CMPI_ref);
    return op;
  }
  // Names the filter and the destination twice, as keys of the path and as properties of the
  // instance. A state of -1 leaves SubscriptionState out, and such a subscription is then listed
  // with state 2.
  om::Status create(const std::string& filter, const std::string& handler, int state = -1,
                    const char* principal = "alice") {
    CMPIObjectPath* op = subscription(filter, handler);
    CMPIInstance* inst = CMNewInstance(om::broker(), op, nullptr);
    CMPIValue v;
    v.ref = named("CIM_IndicationFilter", filter);
    CMSetProperty(inst, "Filter", &v, CMPI_ref);
    v.ref = named("CIM_ListenerDestination", handler);
    CMSetProperty(inst, "Handler", &v, CMPI_ref);
    if (state >= 0) {
      v.uint16 = static_cast<CMPIUint16>(state);
      CMSetProperty(inst, "SubscriptionState", &v, CMPI_uint16);
    }
    // The principal travels in the context and comes back from the provider as "owner=alice".
    om::Owned<CMPIContext> ctx(om::new_context(principal));
    om::Recorder out;
    return manager_->create_instance(ctx.get(), op, inst, out);
  }
  om::Status remove(const std::string& filter, const std::string& handler) {
    om::Recorder out;
    return manager_->delete_instance(nullptr, subscription(filter, handler), out);
  }
  // Writes a subscription as "all>listener state 2". The order is that of the enumeration, and the
  // tests compare it too.
  std::vector<std::string> listed() {
    om::Recorder out;
    EXPECT_TRUE(manager_
                    ->enumerate_instances(nullptr,
                                          CMNewObjectPath(om::broker(), kInterop,
                                                          "CIM_IndicationSubscription", nullptr),
                                          nullptr, out)
                    .ok());
    std::vector<std::string> all;
    for (const CMPIInstance* i : out.instances()) {
      auto key = [&](const char* ref) {
        // The property is a reference, so the name is read from the key of the path it points to.
        CMPIData d = CMGetProperty(i, ref, nullptr);
        return std::string(CMGetCharPtr(CMGetKey(d.value.ref, "Name", nullptr).value.string));
      };
      CMPIData state = CMGetProperty(i, "SubscriptionState", nullptr);
      all.push_back(key("Filter") + ">" + key("Handler") + " state " +
                    std::to_string(state.value.uint16));
    }
    return all;
  }
  // Returns the exports as soon as the broker's call is back, so it relies on them being made
  // within that call.
  std::vector<std::string> deliver(const char* ns, CMPIUint16 severity,
                                   const char* cls = "CIM_AlertIndication") {
    {
      // Released before the delivery: the export and the destination check lock mutex_ themselves
      // and would deadlock if it were still held.
      std::lock_guard lock(mutex_);
      exported_.clear();
    }
    const CMPIBroker* b = om::broker();
    CMPIInstance* i = CMNewInstance(b, CMNewObjectPath(b, ns, cls, nullptr), nullptr);
    CMPIValue v;
    v.uint16 = severity;
    CMSetProperty(i, "PerceivedSeverity", &v, CMPI_uint16);
    // In lower case while the "sensor" filter says 01:0E; that filter is expected to match all the
    // same.
    CMSetProperty(i, "AlertingManagedElement", "01:0e", CMPI_chars);
    om::Owned<CMPIContext> ctx(om::new_context());
    EXPECT_EQ(CBDeliverIndication(b, ctx.get(), ns, i).rc, CMPI_RC_OK);
    std::lock_guard lock(mutex_);
    return exported_;
  }
  static std::string severity(const CMPIInstance* i) {
    return std::to_string(CMGetProperty(i, "PerceivedSeverity", nullptr).value.uint16);
  }

  // Declared first and so destroyed last, after the manager and service that work with the store.
  testing_support::TestRoot root_;
  om::RequestScope scope_;
  std::unique_ptr<om::ObjectManager> manager_;
  std::unique_ptr<om::SubscriptionService> service_;
  // This and the members below are destroyed before service_ and manager_, whose callbacks use
  // them. That is why TearDown stops both explicitly instead of leaving it to the destructors.
  std::mutex mutex_;
  std::vector<std::string> exported_;
  std::vector<std::string> log_;
  std::set<std::string> refused_;  // destinations the check refuses
};

TEST_F(Subscriptions, CreateActivatesTheFilterAndDeleteDeactivatesIt) {
  ASSERT_TRUE(create("all", "listener").ok());
  // The whole text is compared: the provider is asked for permission first and then activated,
  // with first=1 as nothing else uses the filter.
  EXPECT_EQ(calls(),
            "authorize CIM_AlertIndication SELECT * FROM CIM_AlertIndication owner=alice\n"
            "activate CIM_AlertIndication SELECT * FROM CIM_AlertIndication ns=root/interop "
            "first=1\n");
  // The pair of filter and destination exists already; the next create differs in the destination
  // alone and is accepted.
  EXPECT_EQ(create("all", "listener").rc, CMPI_RC_ERR_ALREADY_EXISTS);
  ASSERT_TRUE(create("all", "listener2").ok());
  EXPECT_NE(calls().find("first=0"), std::string::npos) << "the filter was active already";
  EXPECT_EQ(listed(), (std::vector<std::string>{"all>listener state 2", "all>listener2 state 2"}));

  om::Recorder got;
  ASSERT_TRUE(manager_->get_instance(nullptr, subscription("all", "listener"), nullptr, got).ok());
  EXPECT_EQ(got.instances().size(), 1u);

  ASSERT_TRUE(remove("all", "listener").ok());
  // The subscription to listener2 still uses the filter, hence last=0; removing that one too gives
  // last=1.
  EXPECT_EQ(calls(), "deactivate CIM_AlertIndication SELECT * FROM CIM_AlertIndication last=0\n");
  ASSERT_TRUE(remove("all", "listener2").ok());
  EXPECT_EQ(calls(), "deactivate CIM_AlertIndication SELECT * FROM CIM_AlertIndication last=1\n");
  EXPECT_EQ(remove("all", "listener").rc, CMPI_RC_ERR_NOT_FOUND);
  om::Recorder gone;
  EXPECT_EQ(manager_->get_instance(nullptr, subscription("all", "listener"), nullptr, gone).rc,
            CMPI_RC_ERR_NOT_FOUND);
  EXPECT_TRUE(listed().empty());
}

TEST_F(Subscriptions, RefusedCreatesLeaveNothingActive) {
  struct Case {
    const char *filter, *handler;
    int state;
    CMPIrc rc;
  };
  // Each row fails for its own reason: a missing object, the query, its language, the kind of
  // destination, the state or the check.
  const Case cases[] = {
      {"nosuch", "listener", -1, CMPI_RC_ERR_INVALID_PARAMETER},
      {"all", "nosuch", -1, CMPI_RC_ERR_INVALID_PARAMETER},
      {"broken", "listener", -1, CMPI_RC_ERR_INVALID_QUERY},
      {"cql", "listener", -1, CMPI_RC_ERR_QUERY_LANGUAGE_NOT_SUPPORTED},
      {"all", "mail", -1, CMPI_RC_ERR_NOT_SUPPORTED},
      {"all", "secure", -1, CMPI_RC_ERR_NOT_SUPPORTED},
      {"all", "listener", 3, CMPI_RC_ERR_INVALID_PARAMETER},
      {"all", "listener3", -1, CMPI_RC_ERR_FAILED},  // the check refuses it
  };
  // Has to equal the URL the provider builds for "listener3", because the check is given the URL
  // and not the name.
  refused_.insert("http://127.0.0.1:1/listener3");
  for (const Case& c : cases)
    EXPECT_EQ(create(c.filter, c.handler, c.state).rc, c.rc) << c.filter << " " << c.handler;
  // These refusals come before authorization, so the provider has no line to show although its
  // filters and destinations were read.
  EXPECT_EQ(calls(), "") << "no provider was asked";
  EXPECT_EQ(create("all", "listener3").message,
            "indications may not be sent to the destination: the test refuses "
            "http://127.0.0.1:1/listener3");
  EXPECT_NE(create("all", "secure").message.find("not sent over https"), std::string::npos);

  // Takes effect because the creates above have had the provider loaded.
  refuse(true);
  om::Status st = create("critical", "listener");
  // Switched back at once, as TearDown resets the failing switch but not this one.
  refuse(false);
  EXPECT_EQ(st.rc, CMPI_RC_ERR_ACCESS_DENIED);
  EXPECT_NE(st.message.find("not you"), std::string::npos) << st.message;
  // The search would find "deactivate" as well, so nothing was activated and then taken back
  // either.
  EXPECT_EQ(calls().find("activate"), std::string::npos) << "refused filters are not activated";
  EXPECT_TRUE(listed().empty());
}

TEST_F(Subscriptions, IndicationsReachTheDestinationsWhoseFilterHolds) {
  ASSERT_TRUE(create("all", "listener").ok());
  ASSERT_TRUE(create("critical", "listener2").ok());
  ASSERT_TRUE(create("sensor", "listener3").ok());
  ASSERT_TRUE(create("cimv2", "listener").ok());
  // Accepted with state 4 but sent nothing; otherwise the first delivery below would reach
  // "listener" twice.
  ASSERT_TRUE(create("critical", "listener", 4).ok());
  // Severity 6 in root/interop satisfies "all", "critical" and "sensor", while "cimv2" watches
  // another namespace.
  EXPECT_EQ(deliver(kInterop, 6), (std::vector<std::string>{"http://127.0.0.1:1/listener 6",
                                                            "http://127.0.0.1:1/listener2 6",
                                                            "http://127.0.0.1:1/listener3 6"}));
  // Severity 3 fails PerceivedSeverity=6, so listener2 drops out.
  EXPECT_EQ(deliver(kInterop, 3), (std::vector<std::string>{"http://127.0.0.1:1/listener 3",
                                                            "http://127.0.0.1:1/listener3 3"}));
  // The single line comes from "cimv2"; the query of "all" is the same, but its source namespace
  // is root/interop.
  EXPECT_EQ(deliver("root/cimv2", 6), (std::vector<std::string>{"http://127.0.0.1:1/listener 6"}));
  EXPECT_TRUE(deliver(kInterop, 6, "CIM_OtherIndication").empty()) << "another indication class";
}

// The check is asked again before each delivery: a destination it refuses
// now is sent nothing, logged, and is sent to again once it is allowed.
TEST_F(Subscriptions, EachDeliveryAsksTheDestinationCheck) {
  capture_log();
  ASSERT_TRUE(create("all", "listener").ok());
  ASSERT_TRUE(create("all", "listener2").ok());
  const std::vector<std::string> both = {"http://127.0.0.1:1/listener 6",
                                         "http://127.0.0.1:1/listener2 6"};
  EXPECT_EQ(deliver(kInterop, 6), both);
  {
    // The block ends the lock before deliver() runs, since the check takes the same mutex.
    std::lock_guard lock(mutex_);
    refused_.insert("http://127.0.0.1:1/listener2");
  }
  EXPECT_EQ(deliver(kInterop, 6), (std::vector<std::string>{"http://127.0.0.1:1/listener 6"}));
  // Comparing the whole list shows that one refused delivery logs one line, and that the line
  // carries the check's reason.
  EXPECT_EQ(logged("indication not sent to http://127.0.0.1:1/listener2: the test refuses "
                   "http://127.0.0.1:1/listener2"),
            (std::vector<std::string>{
                "subscriptions: indication not sent to http://127.0.0.1:1/listener2: the test "
                "refuses http://127.0.0.1:1/listener2"}));
  {
    std::lock_guard lock(mutex_);
    refused_.clear();
  }
  EXPECT_EQ(deliver(kInterop, 6), both);
  EXPECT_EQ(listed(), (std::vector<std::string>{"all>listener state 2", "all>listener2 state 2"}))
      << "a refused delivery keeps its subscription";
}

TEST_F(Subscriptions, SubscriptionsAssociateTheirFiltersAndDestinations) {
  ASSERT_TRUE(create("all", "listener").ok());
  ASSERT_TRUE(create("all", "listener2", 4).ok());
  ASSERT_TRUE(create("critical", "listener").ok());
  // Follows subscriptions from one object to those at their other end, as "class:name". A null
  // result class accepts any class, and the role is the property that the starting object must
  // fill.
  auto associated = [&](const char* cls, const char* name, const char* result_class,
                        const char* role = nullptr) {
    om::Recorder out;
    om::Status st = manager_->associator_names(
        nullptr, named(cls, name), "CIM_IndicationSubscription", result_class, role, nullptr, out);
    EXPECT_TRUE(st.ok()) << st.message;
    std::vector<std::string> names;
    for (const CMPIObjectPath* p : out.paths())
      names.push_back(std::string(CMGetCharPtr(CMGetClassName(p, nullptr))) + ":" +
                      CMGetCharPtr(CMGetKey(p, "Name", nullptr).value.string));
    return names;
  };
  // The subscription to listener2 has state 4 and is found too: a state that stops deliveries does
  // not end the association.
  EXPECT_EQ(associated("CIM_IndicationFilter", "all", "CIM_ListenerDestination"),
            (std::vector<std::string>{"CIM_ListenerDestination:listener",
                                      "CIM_ListenerDestination:listener2"}));
  EXPECT_EQ(
      associated("CIM_ListenerDestination", "listener", nullptr),
      (std::vector<std::string>{"CIM_IndicationFilter:all", "CIM_IndicationFilter:critical"}));
  // What lies across a subscription from a filter is a destination, so asking for filters finds
  // nothing.
  EXPECT_TRUE(associated("CIM_IndicationFilter", "all", "CIM_IndicationFilter").empty());
  EXPECT_TRUE(associated("CIM_IndicationFilter", "all", nullptr, "Handler").empty())
      << "a filter is never the Handler";
  // No subscription uses "sensor"; the answer is an empty success, not an error.
  EXPECT_TRUE(associated("CIM_IndicationFilter", "sensor", nullptr).empty());
}

TEST_F(Subscriptions, SubscriptionsOutliveTheObjectManager) {
  ASSERT_TRUE(create("critical", "listener").ok());
  ASSERT_TRUE(create("all", "listener2", 4).ok());
  stop();
  calls();
  start();
  EXPECT_TRUE(service_->restore().empty());
  // The owner comes from the stored file, as restore() is given no principal. The subscription
  // with state 4 is restored without a call to the provider.
  EXPECT_EQ(calls(),
            "authorize CIM_AlertIndication select * from CIM_AlertIndication where "
            "PerceivedSeverity=6 owner=alice\n"
            "activate CIM_AlertIndication select * from CIM_AlertIndication where "
            "PerceivedSeverity=6 ns=root/interop first=1\n");
  EXPECT_EQ(listed(),
            (std::vector<std::string>{"critical>listener state 2", "all>listener2 state 4"}));
  EXPECT_EQ(deliver(kInterop, 6), (std::vector<std::string>{"http://127.0.0.1:1/listener 6"}));

  // A filter that is gone by the next start drops its subscription.
  std::string edited = stored();
  // The 10 characters replaced are the name and its two quotes, so the file stays valid JSON.
  edited.replace(edited.find("\"critical\""), 10, "\"vanished\"");
  stop();
  // Written between stop and start, so that no running service saves over the edit. The unnamed
  // stream closes at the end of the statement, before the file is read again.
  std::ofstream(store()) << edited;
  start();
  auto problems = service_->restore();
  // An assertion that ends the test, because problems[0] is read next.
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_NE(problems[0].message.find("dropped"), std::string::npos) << problems[0].message;
  EXPECT_EQ(listed(), (std::vector<std::string>{"all>listener2 state 4"}));
  // Dropping a subscription takes it out of the file as well, so it is not reported again at the
  // next start.
  EXPECT_EQ(stored().find("vanished"), std::string::npos);
}

// Providers that fail while the object manager starts (their BMC does not
// answer: a get says not found, a listing fails) cost no subscription: each
// is kept inactive, listed, deletable and sent nothing, and comes up once
// the providers answer.  Only a filter the listing shows gone is dropped.
TEST_F(Subscriptions, SubscriptionsSurviveProvidersThatFailAtStart) {
  ASSERT_TRUE(create("critical", "listener").ok());
  ASSERT_TRUE(create("all", "listener2", 4).ok());
  ASSERT_TRUE(create("sensor", "listener3").ok());
  ASSERT_TRUE(create("cimv2", "listener3").ok());
  stop();
  std::string kept = stored();
  // The quotes, counted in the 7 characters, make the search match a whole value and not the end
  // of one such as "root/cimv2".
  kept.replace(kept.find("\"cimv2\""), 7, "\"gone\"");  // deleted while the manager was down
  std::ofstream(store()) << kept;

  capture_log();
  start();
  // The switch below works only on a loaded library, so the providers are loaded before they are
  // told to fail.
  manager_->load_providers();
  fail(true);
  auto problems = service_->restore();
  // The one with the missing filter is among the four: while the listing fails too, it cannot be
  // told from the others.
  ASSERT_EQ(problems.size(), 4u);
  for (const om::Status& p : problems)
    EXPECT_NE(p.message.find(" inactive: the filter CIM_IndicationFilter cannot be read"),
              std::string::npos)
        << p.message;
  EXPECT_EQ(stored(), kept) << "the file is not rewritten";
  EXPECT_EQ(service_->size(), 4u);
  EXPECT_EQ(service_->active(), 0u);
  EXPECT_EQ(listed(),
            (std::vector<std::string>{"critical>listener state 2", "all>listener2 state 4",
                                      "sensor>listener3 state 2", "gone>listener3 state 2"}));
  EXPECT_TRUE(deliver(kInterop, 6).empty()) << "inactive subscriptions are sent nothing";
  EXPECT_EQ(calls(), "") << "no filter was activated";

  // A client deletes one while it is inactive: it leaves the file at once.
  ASSERT_TRUE(remove("sensor", "listener3").ok());
  EXPECT_EQ(stored().find("\"sensor\""), std::string::npos);
  EXPECT_NE(stored().find("\"critical\""), std::string::npos);

  // The waits between attempts double up to their bound, each failed
  // attempt logged.
  auto waits = [&] {
    std::vector<std::string> out;
    // Takes what follows "next attempt in ", which is 16 characters long, so "next attempt in 0.02
    // s" yields "0.02 s". Looking at one subscription keeps the lines of the others out of the
    // sequence.
    for (const std::string& line : logged("name=critical"))
      if (auto at = line.find("still inactive"); at != std::string::npos)
        out.push_back(line.substr(line.find("next attempt in ", at) + 16));
    return out;
  };
  ASSERT_TRUE(eventually([&] { return waits().size() >= 3; }));
  std::vector<std::string> first_waits = waits();
  // Retries go on while the test looks, so there may be more than three by now.
  first_waits.resize(3);
  // The first attempt comes after 10 ms, and its failure announces the next wait of 20 ms. Then
  // follows 40 ms, and again 40 instead of 80 because of the bound given in start().
  EXPECT_EQ(first_waits, (std::vector<std::string>{"0.02 s", "0.04 s", "0.04 s"}));
  EXPECT_EQ(service_->active(), 0u);

  // Each attempt logs once it is done.
  fail(false);
  // Three are left after the delete above: "gone" is dropped, the other two come up. The log is
  // waited for because the counts could be right before the last attempt has finished.
  ASSERT_TRUE(eventually(
      [&] { return logged(" dropped: ").size() == 1 && logged(" is active").size() == 2; }));
  // Now the listing succeeds and does not contain "gone", which is the proof that was missing
  // before.
  EXPECT_EQ(logged(" dropped: the filter CIM_IndicationFilter cannot be read").size(), 1u);
  EXPECT_EQ(service_->size(), 2u);
  // Counts the subscription with state 4 too, although the provider is not asked to activate its
  // filter, as the next check shows.
  EXPECT_EQ(service_->active(), 2u);
  // A single authorize in spite of several attempts: the failed ones ended at reading the filter
  // and did not get as far as asking the provider.
  EXPECT_EQ(calls(),
            "authorize CIM_AlertIndication select * from CIM_AlertIndication where "
            "PerceivedSeverity=6 owner=alice\n"
            "activate CIM_AlertIndication select * from CIM_AlertIndication where "
            "PerceivedSeverity=6 ns=root/interop first=1\n");
  EXPECT_EQ(deliver(kInterop, 6), (std::vector<std::string>{"http://127.0.0.1:1/listener 6"}));
  EXPECT_EQ(listed(),
            (std::vector<std::string>{"critical>listener state 2", "all>listener2 state 4"}));
  const std::string now = stored();
  EXPECT_NE(now.find("\"critical\""), std::string::npos);
  EXPECT_NE(now.find("\"all\""), std::string::npos);
  EXPECT_EQ(now.find("\"gone\""), std::string::npos);

  // Deleting one that came up deactivates its filter.
  ASSERT_TRUE(remove("critical", "listener").ok());
  EXPECT_EQ(calls(),
            "deactivate CIM_AlertIndication select * from CIM_AlertIndication where "
            "PerceivedSeverity=6 last=1\n");
}

// A file that cannot be read is never written over: it is moved aside, and
// new subscriptions go to a new file.
TEST_F(Subscriptions, AnUnreadableFileIsKeptAside) {
  stop();
  // Nothing has been subscribed in this test, so the directory may not exist yet, and a stream
  // does not create it.
  std::filesystem::create_directories(std::filesystem::path(store()).parent_path());
  // JSON that breaks off in the middle, like a file whose writing was cut short.
  std::ofstream(store()) << "{\"subscriptions\": [ {\"namespace\": ";
  start();
  auto problems = service_->restore();
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_NE(problems[0].message.find("the file is kept as " + store() + ".unreadable"),
            std::string::npos)
      << problems[0].message;
  // This create saves the subscriptions again; the checks below show that it went to a new file
  // and left the one set aside as it was.
  ASSERT_TRUE(create("all", "listener").ok());
  std::ifstream aside(store() + ".unreadable");
  std::stringstream text;
  text << aside.rdbuf();
  EXPECT_EQ(text.str(), "{\"subscriptions\": [ {\"namespace\": ");
  EXPECT_NE(stored().find("\"all\""), std::string::npos);
}

}  // namespace
