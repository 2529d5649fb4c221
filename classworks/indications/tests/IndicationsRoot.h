// A system root for the indication class tests: libClassWorks and the entry
// library staged in it, the data store and the simulated BMC seeded from
// the default fixture, and the object manager serving the seven indication
// classes in root/interop, the alerts' indication provider, and the
// subscriptions with their export queues.  Helpers build paths and
// instances of the BMC-scoped classes, run the instance operations and read
// the simulated BMC's tables over a session of the test's own.  The object
// manager checks what the classes publish against their declared types, as
// cimomd does.  The root has no alert destination settings (a BMC's hold)
// until a test writes them, and the debug log goes to a file of the root.

#ifndef INDICATIONS_TESTS_INDICATIONSROOT_H
#define INDICATIONS_TESTS_INDICATIONSROOT_H

#include <cmpimacs.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "BmcAccess.h"
#include "bmcsim/bmcsim.h"
#include "cimxml/listener_exports.h"
#include "class_root.h"
#include "libbmccmd.h"
#include "om/object_manager.h"
#include "om/subscriptions.h"
#include "smashstore/seed.h"
#include "test_time.h"

namespace indtest {

using testing_support::fixtures;

constexpr const char *kNamespace = "root/interop";

class IndicationsRoot : public testing_support::ServedRoot {
 protected:
  IndicationsRoot() : ServedRoot(kNamespace) {}

  void SetUp() override {
    root_.link_library("libClassWorks.so", "libClassWorks.so");
    root_.write("/etc/buildopts.conf", "instance_cache=0\n");
    log_ = (root_.path() / "var/log/debug.log").string();
    setenv("BMC_DEBUGLOG_FILE", log_.c_str(), 1);
    ASSERT_NO_FATAL_FAILURE(seed_default());
    const std::string lib = provider_library();
    std::string reg;
    for (const char *cls :
         {"CIM_IndicationFilter", "CIM_ListenerDestinationCIMXML", "CIM_ListenerDestinationSMTP",
          "CIM_ListenerDestinationSNMP", "CIM_IndicationService",
          "CIM_IndicationServiceCapabilities", "CIM_IndicationServiceSettingData"})
      reg += std::string(cls) + " - root/interop " + lib + " Mgmt_Profile instance,method\n";
    // The alerts' class and the object manager's subscriptions.
    reg += "CIM_AlertIndication - root/interop " + lib + " Mgmt_Profile indication\n";
    reg +=
        "CIM_IndicationSubscription - root/interop builtin IndicationSubscription instance "
        "keys=Filter,Handler\n";
    // The subscriptions send what they deliver through the export queues.
    ASSERT_NO_FATAL_FAILURE(serve(reg, "indications-test", [this] {
      exports_ = std::make_unique<cimxml::ListenerExports>();
      subscriptions_ = std::make_unique<om::SubscriptionService>(
          *manager_, (root_.path() / "conf/cimom/subscriptions.json").string(),
          [this](const std::string &url, const CMPIInstance *indication) {
            exports_->send(url, indication);
          });
    }));
    char name[256] = {};
    ASSERT_EQ(PH_GetSPSystemName(name), 0);
    system_name_ = name;
  }
  void TearDown() override {
    subscriptions_.reset();
    exports_.reset();
    manager_.reset();
    unsetenv("BMC_DEBUGLOG_FILE");
    EXPECT_EQ(bmcsim::open_sessions(), 0) << "every IPMI session was closed";
  }

  // The debug log so far, and a wait of up to 10 s (scaled) for a text in
  // it.
  std::string log() const {
    std::ifstream in(log_);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  bool wait_for_log(const std::string &text) const {
    for (auto end =
             std::chrono::steady_clock::now() + testing_support::scaled(std::chrono::seconds(10));
         std::chrono::steady_clock::now() < end;
         std::this_thread::sleep_for(std::chrono::milliseconds(10)))
      if (log().find(text) != std::string::npos) return true;
    return false;
  }

  // Reseeds the store with the default rows and more rows of the given
  // kinds ({"kind": [rows]}).
  void add_store_rows(const nlohmann::json &kinds) {
    std::ifstream in(fixtures() + "/store.json");
    nlohmann::json store = nlohmann::json::parse(in);
    store.erase("sensors");  // rows described in files beside the fixture
    store.erase("fru");
    for (const auto &[kind, rows] : kinds.items())
      for (const auto &row : rows) store["main"][kind].push_back(row);
    std::string file = (root_.path() / "store-fixture.json").string();
    std::ofstream(file) << store.dump(2);
    ASSERT_EQ(smashstore::seed(file), "");
  }

  CMPIObjectPath *class_path(const char *cls) { return ServedRoot::path(cls); }
  // The path of a BMC-scoped instance.
  CMPIObjectPath *path(const char *cls, const std::string &name) {
    CMPIObjectPath *p = class_path(cls);
    CMAddKey(p, "SystemCreationClassName", "CIM_SPComputerSystem", CMPI_chars);
    CMAddKey(p, "CreationClassName", cls, CMPI_chars);
    CMAddKey(p, "SystemName", system_name_.c_str(), CMPI_chars);
    CMAddKey(p, "Name", name.c_str(), CMPI_chars);
    return p;
  }
  // A new instance with string properties.
  CMPIInstance *instance(const char *cls, const std::map<std::string, std::string> &properties) {
    CMPIInstance *i = CMNewInstance(om::broker(), class_path(cls), nullptr);
    for (const auto &[name, value] : properties)
      CMSetProperty(i, name.c_str(), value.c_str(), CMPI_chars);
    return i;
  }

  // Creates a BMC-scoped instance named `name` (path and instance) with the
  // other properties given; the status, and the path the create answered
  // first in *created.
  om::Status create(const char *cls, const std::string &name,
                    std::map<std::string, std::string> properties, std::string *created = nullptr) {
    properties.emplace("Name", name);
    out_.clear();
    om::Status s =
        manager_->create_instance(nullptr, path(cls, name), instance(cls, properties), out_);
    auto paths = out_.paths();
    if (created) *created = paths.empty() ? "" : key(paths.front(), "Name");
    return s;
  }
  om::Status modify(const char *cls, const std::string &name,
                    const std::map<std::string, std::string> &properties) {
    out_.clear();
    return manager_->modify_instance(nullptr, path(cls, name), instance(cls, properties), nullptr,
                                     out_);
  }
  om::Status remove(const char *cls, const std::string &name) {
    out_.clear();
    return manager_->delete_instance(nullptr, path(cls, name), out_);
  }

  // Listener CIMXML-<n> at `url`, filter IndicationFilter:CIMXML-<n> with
  // `query`, and the subscription that joins them; the subscription's
  // path, or nullptr (with the failure reported) when a step fails.
  CMPIObjectPath *subscribe(int n, const std::string &url, const std::string &query) {
    const std::string listener = "CIMXML-" + std::to_string(n);
    const std::string filter = "IndicationFilter:" + listener;
    om::Status st = create("CIM_ListenerDestinationCIMXML", listener, {{"Destination", url}});
    if (st.ok()) st = create("CIM_IndicationFilter", filter, {{"Query", query}});
    if (!st.ok()) {
      ADD_FAILURE() << "subscribing " << listener << ": " << st.message;
      return nullptr;
    }
    CMPIObjectPath *op = class_path("CIM_IndicationSubscription");
    CMPIValue v;
    v.ref = path("CIM_IndicationFilter", filter);
    CMAddKey(op, "Filter", &v, CMPI_ref);
    v.ref = path("CIM_ListenerDestinationCIMXML", listener);
    CMAddKey(op, "Handler", &v, CMPI_ref);
    out_.clear();
    st = manager_->create_instance(nullptr, op, CMNewInstance(om::broker(), op, nullptr), out_);
    if (!st.ok()) {
      ADD_FAILURE() << "subscribing " << listener << ": " << st.message;
      return nullptr;
    }
    return op;
  }

  // The Names of a class's instances, in enumeration order.
  std::vector<std::string> listed(const char *cls) {
    std::vector<std::string> all;
    for (const CMPIInstance *i : enumerate(cls)) all.push_back(prop(i, "Name"));
    return all;
  }
  const CMPIInstance *named(const char *cls, const std::string &name) {
    for (const CMPIInstance *i : enumerate(cls))
      if (prop(i, "Name") == name) return i;
    return nullptr;
  }

  // Runs fn over a local session of the simulated BMC.
  template <class F>
  static void with_bmc(F &&fn) {
    IPMISession session;
    uint8_t privilege = IPMI_PRIV_ADMIN;
    ASSERT_EQ(LIBIPMI_Create_IPMI_Local_Session(&session, "", "", &privilege, 0, 2, 30), 0);
    fn(&session);
    LIBIPMI_CloseSession(&session);
  }
  static PefFilterEntry_T pef_entry(int number) {
    PefFilterEntry_T e{};
    with_bmc([&](IPMISession *s) { EXPECT_EQ(LIBIPMI_HL_GetPEFEntry(s, number, &e, 30), 0); });
    return e;
  }

  std::unique_ptr<cimxml::ListenerExports> exports_;
  std::unique_ptr<om::SubscriptionService> subscriptions_;
  std::string system_name_;
  std::string log_;
};

}  // namespace indtest

#endif  // INDICATIONS_TESTS_INDICATIONSROOT_H
