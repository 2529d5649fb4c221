// The class test root (tests/support/class_root.h) serving the network
// classes (DNS, remote access points and TCP endpoints included) and the
// job classes, with the Ethernet settings file of the default fixture; a
// test can reseed the simulated BMC from a change of the default fixture,
// run SQL on the state behind the classes, and call methods.  Waits the
// providers ask for are recorded instead of waited.

#ifndef NETWORK_TESTS_NETWORKROOT_H
#define NETWORK_TESTS_NETWORKROOT_H

#include <sqlite3.h>

#include <iterator>
#include <utility>

#include "bmc/sleep.h"
#include "class_root.h"

namespace nettest {

using testing_support::fixtures;

// The default server's fixture, with the sensor description it names taken
// in, so that a test can change it and seed it as text.
inline nlohmann::json default_bmc() {
  nlohmann::json bmc = testing_support::read_json(fixtures() + "/bmc.json");
  bmc["sensors"] = testing_support::read_json(fixtures() + "/sensors.json")["sensors"];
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

class NetworkRoot : public testing_support::ClassRoot {
 protected:
  NetworkRoot()
      : ClassRoot({"CIM_EthernetPort", "CIM_LANEndpoint", "CIM_PortController",
                   "CIM_IPProtocolEndpoint", "CIM_IPAssignmentSettingData",
                   "CIM_StaticIPAssignmentSettingData CIM_IPAssignmentSettingData",
                   "CIM_DHCPSettingData CIM_IPAssignmentSettingData", "CIM_IPConfigurationService",
                   "CIM_DHCPCapabilities", "CIM_DHCPProtocolEndpoint",
                   "CIM_DNSGeneralSettingData CIM_IPAssignmentSettingData",
                   "CIM_DNSSettingData CIM_IPAssignmentSettingData", "CIM_DNSProtocolEndpoint",
                   "CIM_RemoteServiceAccessPoint", "CIM_TCPProtocolEndpoint", "CIM_ConcreteJob",
                   "CIM_Error"}) {}

  void SetUp() override {
    ClassRoot::SetUp();
    std::ifstream ethernet(fixtures() + "/netcfg.json");
    root_.write("/conf/netcfg.json", std::string(std::istreambuf_iterator<char>(ethernet), {}));
    waits().clear();
    bmc_set_sleep_hook([](unsigned long us) { waits().push_back(us); });
  }
  void TearDown() override {
    bmc_set_sleep_hook(nullptr);
    ClassRoot::TearDown();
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

  // The first column of the first row of a query on a state database, as
  // text ("" when there is no row).
  std::string sql_text(const std::string &which, const std::string &query) {
    std::string path =
        which == "bmc" ? bmcsim::state_path() : (root_.path() / "conf/smash/main.db").string();
    sqlite3 *db = nullptr;
    sqlite3_stmt *st = nullptr;
    std::string out;
    if (sqlite3_open(path.c_str(), &db) == SQLITE_OK &&
        sqlite3_prepare_v2(db, query.c_str(), -1, &st, nullptr) == SQLITE_OK &&
        sqlite3_step(st) == SQLITE_ROW && sqlite3_column_text(st, 0))
      out = reinterpret_cast<const char *>(sqlite3_column_text(st, 0));
    sqlite3_finalize(st);
    sqlite3_close(db);
    return out;
  }

  using ClassRoot::path;
  // A path with string keys.
  CMPIObjectPath *path(const char *cls,
                       const std::vector<std::pair<std::string, std::string>> &keys) {
    CMPIObjectPath *p = path(cls);
    for (const auto &[name, value] : keys) CMAddKey(p, name.c_str(), value.c_str(), CMPI_chars);
    return p;
  }

  using ClassRoot::get;
  const CMPIInstance *get(const CMPIObjectPath *op) {
    om::Status st;
    return get(op, &st);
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

  // An integer or boolean property as a number, -1 when missing.
  // A file under the root, "<none>" when it does not exist.
  std::string file(const std::string &bmc_path) const {
    std::ifstream in(root_.path() / bmc_path.substr(1));
    if (!in) return "<none>";
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
};

}  // namespace nettest

#endif  // NETWORK_TESTS_NETWORKROOT_H
