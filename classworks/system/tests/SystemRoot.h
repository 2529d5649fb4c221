// A system root for the system class tests: libClassWorks and the entry
// library staged in it, the default fixture seeded into the data store and
// the simulated BMC (or a test's own store rows), the root's date on the
// simulated BMC's clock and a recording reboot, and the object manager
// serving the system classes with the job classes and the association the
// time service asks about, checking what they publish against the classes'
// declarations.  Waits of the simulated BMC and of the providers
// take no time.

#ifndef SYSTEM_TESTS_SYSTEMROOT_H
#define SYSTEM_TESTS_SYSTEMROOT_H

#include <cmpimacs.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "bmcsim/bmcsim.h"
#include "class_root.h"
#include "libbmccmd.h"
#include "om/object_manager.h"
#include "smashstore/seed.h"

namespace systest {

using testing_support::fixtures;
using testing_support::read_json;

using Keys = std::initializer_list<std::pair<const char *, const char *>>;

// The system names of the default server.
inline constexpr const char *kHostName = "Unknown.IPMI BMC DeviceID.32";
inline constexpr const char *kBmcName = "IPMI Controller 32";

class SystemRoot : public testing_support::ServedRoot {
 protected:
  void SetUp() override {
    setenv("BMC_SLEEP_SCALE", "0", 1);
    root_.link_library("libClassWorks.so", "libClassWorks.so");
    root_.write("/etc/buildopts.conf", "instance_cache=0\n");
    namespace fs = std::filesystem;
    fs::create_directories(root_.path() / "sbin");
    fs::create_symlink("/bin/sh", root_.path() / "bin/sh");
    fs::create_symlink(testing_support::TestRoot::build_dir() / "bin/bmcsim-date",
                       root_.path() / "sbin/date");
    stage_reboot(0);
    ASSERT_NO_FATAL_FAILURE(seed_default());
    const std::string lib = provider_library();
    std::string reg = "CIM_ServiceAffectsElement - root/cimv2 - - association\n";
    for (const char *cls :
         {"CIM_HostComputerSystem", "CIM_SPComputerSystem", "CIM_PowerManagementService",
          "CIM_PowerManagementCapabilities", "CIM_TimeService", "CIM_RegisteredProfile",
          "CIM_EnabledLogicalElementCapabilities", "CIM_ConcreteJob", "CIM_Error",
          "CIM_BootSourceSetting", "CIM_BootConfigSetting", "CIM_BootService",
          "CIM_BootServiceCapabilities", "CIM_SoftwareIdentity", "CIM_SoftwareInstallationService",
          "CIM_SoftwareInstallationServiceCapabilities"})
      reg += std::string(cls) + " - root/cimv2 " + lib + " Mgmt_Profile instance,method\n";
    serve(reg, "system-test");
  }
  void TearDown() override {
    manager_.reset();
    EXPECT_EQ(bmcsim::open_sessions(), 0) << "every IPMI session was closed";
    unsetenv("BMC_SLEEP_SCALE");
  }

  // How often the chassis was told to change its power.
  static long long power_commands() {
    long long n = 0;
    for (const char *command :
         {"LIBIPMI_HL_PowerUp", "LIBIPMI_HL_PowerOff", "LIBIPMI_HL_SoftOff",
          "LIBIPMI_HL_PowerCycle", "LIBIPMI_HL_HardReset", "LIBIPMI_HL_DiagInt"})
      n += bmcsim::call_count(command);
    return n;
  }
  // Whether the simulated chassis has the host powered.
  static bool powered() {
    IPMISession session{};
    uint8_t privilege = 4;
    ChassisStatus_T status{};
    EXPECT_EQ(
        LIBIPMI_Create_IPMI_Local_Session(&session, "admin", "fixture-admin", &privilege, 0, 2, 30),
        0);
    EXPECT_EQ(LIBIPMI_HL_GetChassisStatus(&session, 30, &status), 0);
    LIBIPMI_CloseSession(&session);
    return status.CurrentPowerState & 1;
  }

  // The root's reboot: records "reboot" in /var/log/reboot.log and exits
  // with the given status.
  void stage_reboot(int status) {
    std::string script = "#!/bin/sh\necho \"reboot $*\" >> " +
                         (root_.path() / "var/log/reboot.log").string() + "\nexit " +
                         std::to_string(status) + "\n";
    root_.write("/sbin/reboot", script);
    chmod((root_.path() / "sbin/reboot").c_str(), 0755);
  }
  // What reached the root's reboot.
  std::string commands() const { return file("/var/log/reboot.log"); }
  std::string file(const std::string &bmc_path) const {
    std::ifstream in(root_.path() / bmc_path.substr(1));
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  // Reseeds the main store with the default rows, the given kinds replaced
  // ({"kind": [rows]}).
  void seed_store(const nlohmann::json &kinds) {
    nlohmann::json store = read_json(fixtures() + "/store.json");
    store.erase("sensors");
    store.erase("fru");
    nlohmann::json main = store["main"];
    main["fru_info"] = nlohmann::json::array(
        {{{"fru_id", 0}, {"model", "DS2S-1U"}, {"serial_number", "SRV2403040017"}}});
    for (const auto &[kind, rows] : kinds.items()) main[kind] = rows;
    std::string path = (root_.path() / "store-fixture.json").string();
    std::ofstream(path) << nlohmann::json{{"main", main}}.dump(2);
    ASSERT_EQ(smashstore::seed(path), "");
  }

  CMPIObjectPath *path(const char *cls, Keys keys = {}) {
    CMPIObjectPath *p = ServedRoot::path(cls);
    for (const auto &[name, value] : keys) CMAddKey(p, name, value, CMPI_chars);
    return p;
  }

  // An extrinsic method call and what it answered.
  struct Call {
    om::Status status;
    bool returned = false;  // a ReturnValue came back
    CMPIType return_type = CMPI_null;
    long long return_value = -1;
    int done = 0;
    CMPIArgs *out = nullptr;
    std::string job;  // InstanceID of the "Job" reference, "" without one
  };
  Call invoke(const CMPIObjectPath *op, const char *method, CMPIArgs *in) {
    Call call;
    om::Recorder result;
    call.out = CMNewArgs(om::broker(), nullptr);
    call.status = manager_->invoke_method(nullptr, op, method, in, call.out, result);
    auto data = result.data();
    if (!data.empty()) {
      call.returned = true;
      call.return_type = data[0].type;
      call.return_value = data[0].type == CMPI_sint32 ? data[0].value.sint32 : data[0].value.uint32;
    }
    call.done = result.done_count();
    CMPIStatus rc{CMPI_RC_OK, nullptr};
    CMPIData job = CMGetArg(call.out, "Job", &rc);
    if (rc.rc == CMPI_RC_OK && job.type == CMPI_ref)
      call.job = text(CMGetKey(job.value.ref, "InstanceID", nullptr));
    return call;
  }
  static CMPIArgs *args() { return CMNewArgs(om::broker(), nullptr); }
  static void add(CMPIArgs *a, const char *name, CMPIUint16 value) {
    CMAddArg(a, name, &value, CMPI_uint16);
  }
  static void add(CMPIArgs *a, const char *name, const char *value) {
    CMAddArg(a, name, value, CMPI_chars);
  }
  static void add(CMPIArgs *a, const char *name, const CMPIObjectPath *ref) {
    CMAddArg(a, name, &ref, CMPI_ref);
  }

  // The jobs of the temporary store: JobState by InstanceID.
  int job_state(const std::string &id) {
    for (const CMPIInstance *job : enumerate("CIM_ConcreteJob"))
      if (prop(job, "InstanceID") == id)
        return CMGetProperty(job, "JobState", nullptr).value.uint16;
    return -1;
  }
  int job_count() { return static_cast<int>(enumerate("CIM_ConcreteJob").size()); }
  // The InstanceIDs of the jobs of the temporary store.
  std::vector<std::string> job_ids() {
    std::vector<std::string> ids;
    for (const CMPIInstance *job : enumerate("CIM_ConcreteJob"))
      ids.push_back(prop(job, "InstanceID"));
    return ids;
  }
  // The job that is listed now and was not among `before`; "" unless
  // there is exactly one.
  std::string new_job(const std::vector<std::string> &before) {
    std::vector<std::string> added;
    for (const std::string &id : job_ids())
      if (std::find(before.begin(), before.end(), id) == before.end()) added.push_back(id);
    return added.size() == 1 ? added[0] : "";
  }
  // The name a method gave its job: the InstanceID without the store's
  // ":<number>" (what a client sees first of the job).
  static std::string job_name(const std::string &id) { return id.substr(0, id.rfind(':')); }
  bool has_error(const std::string &id) {
    const char *wanted[] = {"ErrorSource", nullptr};
    for (const CMPIInstance *error : enumerate("CIM_Error", nullptr, wanted))
      if (prop(error, "ErrorSource") == id) return true;
    return false;
  }

  static std::string message(const om::Status &st) { return st.message; }
};

}  // namespace systest

#endif  // SYSTEM_TESTS_SYSTEMROOT_H
