// A system root for the management-access class tests: libClassWorks and
// libclppacket staged in it, the build features of the default firmware,
// the data store and the simulated BMC seeded from the default fixture
// (which writes the service configuration file), the fixture's SSH
// configuration and TCP connection table, the shell tools the providers run
// with the root's own process tools, and the object manager serving the
// access classes and the job classes, checking what they publish against
// their declared types as cimomd does.  Waits are recorded, not waited.

#ifndef ACCESS_TESTS_ACCESSROOT_H
#define ACCESS_TESTS_ACCESSROOT_H

#include <cmpimacs.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "bmc/command.h"
#include "bmc/sleep.h"
#include "bmcsim/bmcsim.h"
#include "class_root.h"
#include "om/object_manager.h"
#include "smashstore/seed.h"

namespace accesstest {

inline std::string source(const std::string &relative) {
  return (testing_support::TestRoot::source_dir() / relative).string();
}
inline std::string fixture(const std::string &file) { return source("fixtures/default/" + file); }

inline std::string slurp(const std::filesystem::path &file) {
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The waits the providers asked for, in microseconds.
inline std::vector<unsigned long> &waits() {
  static std::vector<unsigned long> recorded;
  return recorded;
}

class AccessRoot : public testing_support::ServedRoot {
 protected:
  void SetUp() override {
    waits().clear();
    bmc_set_sleep_hook([](unsigned long us) { waits().push_back(us); });
    root_.link_library("libClassWorks.so", "libClassWorks.so");
    root_.link_library("libclppacket.so", "libclppacket.so");
    features(
        "instance_cache=1\nCONFIG_WVX_FEATURE_KVM_PROFILE=y\n"
        "CONFIG_WVX_FEATURE_MEDIA_REDIRECTION_PROFILE=y\n");
    ASSERT_NO_FATAL_FAILURE(seed_default());
    root_.write("/etc/ssh/sshd_config", slurp(fixture("sshd_config")));
    root_.write("/proc/net/tcp", slurp(fixture("tcp")));
    for (const char *tool : {"sh", "grep", "rm", "cat", "sleep"}) link_machine_tool(tool);
    install_tool("killall", "/bin/killall");
    install_tool("daemon-lib.sh", "/usr/libexec/daemon-lib.sh");
    // The compiled process tool, copied in as the staging copies it (it
    // finds its root by its own place), and the daemons' log stamper.
    const auto built = testing_support::TestRoot::build_dir() / "bin";
    for (const char *at : {"bin/ps", "usr/libexec/root-daemons"}) {
      std::filesystem::create_directories((root_.path() / at).parent_path());
      std::filesystem::copy_file(built / "root-daemons", root_.path() / at);
    }
    std::filesystem::create_symlink(built / "logstamp", root_.path() / "usr/libexec/logstamp");
    install_tool("start-daemon", "/sbin/start-daemon");
    install_tool("clpshelld", "/usr/local/bin/clpshelld");
    std::filesystem::create_directories(root_.path() / "usr/local/sbin");
    std::filesystem::create_symlink(built / "clpshelld", root_.path() / "usr/local/sbin/clpshelld");
    root_.write("/conf/clpshelld.json", slurp(fixture("clpshelld.json")));

    const std::string lib = provider_library();
    std::string reg;
    for (const char *cls : {"CIM_ProtocolService",
                            "CIM_CLPCapabilities",
                            "CIM_CLPProtocolEndpoint",
                            "CIM_CLPSettingData",
                            "CIM_AdminDomain",
                            "CIM_SSHCapabilities",
                            "CIM_SSHProtocolEndpoint",
                            "CIM_SSHSettingData",
                            "CIM_TelnetCapabilities",
                            "CIM_TelnetProtocolEndpoint",
                            "CIM_TelnetSettingData",
                            "CIM_TextRedirectionSAP",
                            "CIM_TextRedirectionService",
                            "CIM_KVMRedirectionSAP",
                            "CIM_RedirectionService",
                            "CIM_RedirectionServiceCapabilities",
                            "CIM_MediaRedirectionSAP",
                            "CIM_MediaAccessDevice",
                            "CIM_MediaRedirectionCapabilities",
                            "CIM_ConcreteJob",
                            "CIM_Error"})
      reg += std::string(cls) + " - root/cimv2 " + lib + " Mgmt_Profile instance,method\n";
    serve(reg, "access-test");
  }
  void TearDown() override {
    // A daemon that a test had the providers start ends with the test.
    if (std::filesystem::exists(root_.path() / "var/run/clpshelld.pid"))
      bmc_system("killall clpshelld");
    manager_.reset();
    bmc_set_sleep_hook(nullptr);
  }

  void features(const std::string &lines) { root_.write("/etc/buildopts.conf", lines); }

  void link_machine_tool(const char *tool) {
    for (const char *dir : {"/usr/bin/", "/bin/"}) {
      std::filesystem::path from = std::string(dir) + tool;
      if (!std::filesystem::exists(from)) continue;
      std::error_code ec;
      std::filesystem::create_symlink(from, root_.path() / "bin" / tool, ec);
      return;
    }
  }

  // A staged root's tool (tools/sysroot), copied in as the staging copies
  // it (it finds its root by its own place).
  void install_tool(const std::string &name, const std::string &bmc_path) {
    script(bmc_path, slurp(source("tools/sysroot/" + name)));
  }

  // Writes an executable file at a BMC path of the root.
  void script(const std::string &bmc_path, const std::string &text) {
    root_.write(bmc_path, text);
    std::filesystem::permissions(root_.path() / bmc_path.substr(1),
                                 std::filesystem::perms::owner_all);
  }

  std::string file(const std::string &bmc_path) { return slurp(root_.path() / bmc_path.substr(1)); }

  // A path of a class scoped to the BMC, with the four keys.
  CMPIObjectPath *scoped(const char *cls, const std::string &name) {
    CMPIObjectPath *op = path(cls);
    CMAddKey(op, "SystemCreationClassName", "CIM_SPComputerSystem", CMPI_chars);
    CMAddKey(op, "CreationClassName", cls, CMPI_chars);
    CMAddKey(op, "SystemName", "IPMI Controller 32", CMPI_chars);
    CMAddKey(op, "Name", name.c_str(), CMPI_chars);
    return op;
  }
  CMPIObjectPath *by_id(const char *cls, const std::string &id) {
    CMPIObjectPath *op = path(cls);
    CMAddKey(op, "InstanceID", id.c_str(), CMPI_chars);
    return op;
  }

  // What a method call answered: the status, ReturnValue (-1: none), the
  // InstanceID of the "Job" reference ("" when none) and that job's state
  // (-1 when none), and how often the result was closed.
  struct Outcome {
    om::Status status;
    long long return_value = -1;
    std::string job;
    long long job_state = -1;
    int done = 0;
  };
  Outcome call(CMPIObjectPath *op, CMPIArgs *in, const char *method = "RequestStateChange") {
    CMPIArgs *out = CMNewArgs(om::broker(), nullptr);
    out_.clear();
    Outcome o;
    o.status = manager_->invoke_method(nullptr, op, method, in, out, out_);
    if (!out_.data().empty()) o.return_value = out_.data()[0].value.uint32;
    o.done = out_.done_count();
    CMPIStatus rc{CMPI_RC_OK, nullptr};
    CMPIData job = CMGetArg(out, "Job", &rc);
    if (rc.rc == CMPI_RC_OK) o.job = text(CMGetKey(job.value.ref, "InstanceID", nullptr));
    if (!o.job.empty())
      if (const CMPIInstance *j = get(by_id("CIM_ConcreteJob", o.job)))
        o.job_state = number(j, "JobState");
    return o;
  }
  // Arguments of RequestStateChange with a uint16 RequestedState.
  static CMPIArgs *state_args(int state) {
    CMPIArgs *in = CMNewArgs(om::broker(), nullptr);
    CMPIUint16 value = static_cast<CMPIUint16>(state);
    CMAddArg(in, "RequestedState", &value, CMPI_uint16);
    return in;
  }

  // The instance of that Name (or InstanceID) among the enumeration's.
  const CMPIInstance *named(const char *cls, const std::string &name) {
    for (const CMPIInstance *i : enumerate(cls))
      if (prop(i, "Name") == name || prop(i, "InstanceID") == name) return i;
    return nullptr;
  }
};

}  // namespace accesstest

#endif  // ACCESS_TESTS_ACCESSROOT_H
