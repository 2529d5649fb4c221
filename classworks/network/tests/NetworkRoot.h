// A system root for the network class tests: libClassWorks and the entry
// library staged in it, the data store, the simulated BMC and the Ethernet
// settings file from the default fixture (or a test's change of it), and the
// object manager serving the network classes and the job classes, checking
// what they publish against their declared types as cimomd does.  Waits the
// providers ask for are recorded instead of waited.

#ifndef NETWORK_TESTS_NETWORKROOT_H
#define NETWORK_TESTS_NETWORKROOT_H

#include <cmpimacs.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "bmc/sleep.h"
#include "bmcsim/bmcsim.h"
#include "declared_types.h"
#include "om/object_manager.h"
#include "smashstore/seed.h"
#include "test_root.h"

namespace nettest {

inline std::string fixtures() { return std::string(BMC_SOURCE_DIR) + "/fixtures/default"; }

// The default server's fixture, with the sensor description it names taken
// in, so that a test can change it and seed it as text.
inline nlohmann::json default_bmc() {
  std::ifstream in(fixtures() + "/bmc.json"), sensors(fixtures() + "/sensors.json");
  nlohmann::json bmc = nlohmann::json::parse(in);
  bmc["sensors"] = nlohmann::json::parse(sensors)["sensors"];
  return bmc;
}

// The waits asked for since the test began, in microseconds.
inline std::vector<unsigned long> &waits() {
  static std::vector<unsigned long> w;
  return w;
}

// What a method call answered.
struct Answer {
  CMPIrc rc = CMPI_RC_OK;
  std::string message;
  long long return_value = -1;  // -1: no ReturnValue
  std::string job;              // InstanceID of the "Job" reference, "" for none
};

class NetworkRoot : public ::testing::Test {
 protected:
  void SetUp() override {
    root_.link_library("libClassWorks.so", "libClassWorks.so");
    root_.write("/etc/buildopts.conf", "instance_cache=0\n");
    std::ifstream ethernet(fixtures() + "/netcfg.json");
    root_.write("/conf/netcfg.json", std::string(std::istreambuf_iterator<char>(ethernet), {}));
    reseed(default_bmc());
    ASSERT_EQ(smashstore::seed(fixtures() + "/store.json"), "");
    std::string lib =
        (testing_support::TestRoot::build_dir() / "lib/libcmpiMgmt_Profile.so").string();
    std::string reg;
    const char *classes[][2] = {
        {"CIM_EthernetPort", "-"},
        {"CIM_LANEndpoint", "-"},
        {"CIM_PortController", "-"},
        {"CIM_IPProtocolEndpoint", "-"},
        {"CIM_IPAssignmentSettingData", "-"},
        {"CIM_StaticIPAssignmentSettingData", "CIM_IPAssignmentSettingData"},
        {"CIM_DHCPSettingData", "CIM_IPAssignmentSettingData"},
        {"CIM_IPConfigurationService", "-"},
        {"CIM_DHCPCapabilities", "-"},
        {"CIM_DHCPProtocolEndpoint", "-"},
        {"CIM_ConcreteJob", "-"},
        {"CIM_Error", "-"}};
    for (const auto &[cls, parent] : classes)
      reg += std::string(cls) + " " + parent + " root/cimv2 " + lib +
             " Mgmt_Profile instance,method\n";
    om::Registry registry;
    ASSERT_TRUE(registry.add(reg, "network-test").ok());
    manager_ = std::make_unique<om::ObjectManager>(std::move(registry));
    ASSERT_TRUE(types_.loaded().ok()) << types_.loaded().message;
    types_.check(*manager_);
    for (const om::Status &loaded : manager_->load_providers())
      ASSERT_TRUE(loaded.ok()) << loaded.message;
    waits().clear();
    bmc_set_sleep_hook([](unsigned long us) { waits().push_back(us); });
  }
  void TearDown() override {
    bmc_set_sleep_hook(nullptr);
    manager_.reset();
  }

  void reseed(const nlohmann::json &bmc) {
    std::string error;
    ASSERT_TRUE(bmcsim::seed_json(bmc.dump(), &error)) << error;
  }

  // Runs SQL on a state database of the root: "bmc" (the simulated BMC) or
  // "main" (the main store).
  void sql(const std::string &which, const std::string &statement) {
    std::string path =
        which == "bmc" ? bmcsim::state_path() : (root_.path() / "conf/smash/main.db").string();
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    char *error = nullptr;
    int rc = sqlite3_exec(db, statement.c_str(), nullptr, nullptr, &error);
    std::string why = error ? error : "";
    sqlite3_free(error);
    sqlite3_close(db);
    ASSERT_EQ(rc, SQLITE_OK) << why;
  }

  CMPIObjectPath *path(const char *cls) {
    return CMNewObjectPath(om::broker(), "root/cimv2", cls, nullptr);
  }
  // A path with string keys.
  CMPIObjectPath *path(const char *cls,
                       const std::vector<std::pair<std::string, std::string>> &keys) {
    CMPIObjectPath *p = path(cls);
    for (const auto &[name, value] : keys) CMAddKey(p, name.c_str(), value.c_str(), CMPI_chars);
    return p;
  }

  std::vector<const CMPIInstance *> enumerate(const char *cls, om::Status *st = nullptr) {
    out_.clear();
    om::Status s = manager_->enumerate_instances(nullptr, path(cls), nullptr, out_);
    if (st)
      *st = s;
    else
      EXPECT_TRUE(s.ok()) << cls << ": " << s.message;
    return out_.instances();
  }
  std::vector<const CMPIObjectPath *> names(const char *cls) {
    out_.clear();
    om::Status s = manager_->enumerate_instance_names(nullptr, path(cls), out_);
    EXPECT_TRUE(s.ok()) << cls << ": " << s.message;
    return out_.paths();
  }
  const CMPIInstance *get(const CMPIObjectPath *op, om::Status *st = nullptr,
                          const char **properties = nullptr) {
    out_.clear();
    om::Status s = manager_->get_instance(nullptr, op, properties, out_);
    if (st) *st = s;
    auto got = out_.instances();
    return got.empty() ? nullptr : got[0];
  }
  om::Status modify(const CMPIObjectPath *op, const CMPIInstance *inst,
                    const char **properties = nullptr) {
    out_.clear();
    return manager_->modify_instance(nullptr, op, inst, properties, out_);
  }
  Answer invoke(const CMPIObjectPath *op, const char *method, const CMPIArgs *in) {
    out_.clear();
    CMPIArgs *out = CMNewArgs(om::broker(), nullptr);
    om::Status s = manager_->invoke_method(nullptr, op, method, in, out, out_);
    Answer a;
    a.rc = static_cast<CMPIrc>(s.rc);
    a.message = s.message;
    auto data = out_.data();
    if (!data.empty()) a.return_value = data[0].value.uint32;
    CMPIStatus rc{CMPI_RC_OK, nullptr};
    CMPIData job = CMGetArg(out, "Job", &rc);
    if (rc.rc == CMPI_RC_OK && job.type == CMPI_ref)
      a.job = text(CMGetKey(job.value.ref, "InstanceID", nullptr));
    return a;
  }
  // The JobState of a job, 0 when there is no such job.
  int job_state(const std::string &id) {
    for (const CMPIInstance *job : enumerate("CIM_ConcreteJob"))
      if (prop(job, "InstanceID") == id)
        return CMGetProperty(job, "JobState", nullptr).value.uint16;
    return 0;
  }

  static std::string text(CMPIData d) {
    return d.type == CMPI_string && d.value.string ? CMGetCharPtr(d.value.string) : "";
  }
  static std::string prop(const CMPIInstance *i, const char *name) {
    return text(CMGetProperty(i, name, nullptr));
  }
  static bool has(const CMPIInstance *i, const char *name) {
    CMPIStatus rc{CMPI_RC_OK, nullptr};
    CMGetProperty(i, name, &rc);
    return rc.rc == CMPI_RC_OK;
  }
  // An integer or boolean property as a number, -1 when missing.
  static long long number(const CMPIInstance *i, const char *name) {
    CMPIStatus rc{CMPI_RC_OK, nullptr};
    CMPIData d = CMGetProperty(i, name, &rc);
    if (rc.rc != CMPI_RC_OK) return -1;
    switch (d.type) {
      case CMPI_boolean:
        return d.value.boolean;
      case CMPI_uint16:
        return d.value.uint16;
      case CMPI_uint32:
        return d.value.uint32;
      case CMPI_uint64:
        return static_cast<long long>(d.value.uint64);
      default:
        return -1;
    }
  }
  static std::vector<long long> ints(const CMPIInstance *i, const char *name) {
    std::vector<long long> v;
    CMPIData d = CMGetProperty(i, name, nullptr);
    if (!(d.type & CMPI_ARRAY) || !d.value.array) return v;
    for (CMPICount k = 0; k < CMGetArrayCount(d.value.array, nullptr); ++k)
      v.push_back(CMGetArrayElementAt(d.value.array, k, nullptr).value.uint16);
    return v;
  }
  static std::string key(const CMPIObjectPath *p, const char *name) {
    return text(CMGetKey(p, name, nullptr));
  }
  // A file under the root, "<none>" when it does not exist.
  std::string file(const std::string &bmc_path) const {
    std::ifstream in(root_.path() / bmc_path.substr(1));
    if (!in) return "<none>";
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  testing_support::TestRoot root_;
  testing_support::DeclaredTypes types_;  // what cimomd checks, checked here too
  om::RequestScope scope_;
  om::Recorder out_;
  std::unique_ptr<om::ObjectManager> manager_;
};

}  // namespace nettest

#endif  // NETWORK_TESTS_NETWORKROOT_H
