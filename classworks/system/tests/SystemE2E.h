// The system classes end to end: one staged root and one cimomd on an
// ephemeral loopback port for the whole program, driven with wbemcli as a
// management tool drives them.

#ifndef SYSTEM_TESTS_SYSTEME2E_H
#define SYSTEM_TESTS_SYSTEME2E_H

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tftp_server.h"
#include "wbem_suite.h"

namespace systest_e2e {

inline const std::string kHost =
    "CIM_HostComputerSystem.Name=\"Unknown.IPMI BMC DeviceID.32\","
    "CreationClassName=\"CIM_HostComputerSystem\"";
inline const std::string kBmc =
    "CIM_SPComputerSystem.Name=\"IPMI Controller 32\",CreationClassName=\"CIM_SPComputerSystem\"";
inline const std::string kHostService =
    "CIM_PowerManagementService.SystemCreationClassName=\"CIM_HostComputerSystem\","
    "CreationClassName=\"CIM_PowerManagementService\","
    "SystemName=\"Unknown.IPMI BMC DeviceID.32\",Name=\"Host Power Management Service\"";
inline const std::string kTimeService =
    "CIM_TimeService.SystemCreationClassName=\"CIM_SPComputerSystem\","
    "CreationClassName=\"CIM_TimeService\",SystemName=\"IPMI Controller 32\","
    "Name=\"BMC Time Service\"";

// One staged root and one daemon for the whole program.
class SystemE2E : public cimom_test::WbemSuite<SystemE2E> {
 protected:
  static void SetUpTestSuite() {
    setenv("BMC_SLEEP_SCALE", "0", 1);  // the daemon and what it runs wait for nothing
    start({}, [] {
      // The TFTP server of the firmware downloads: what the daemon runs asks
      // the TFTP port, which BMC_TFTP_PORT sends to this server.
      if (!testing_support::TftpServer::available()) return;
      tftp_ = std::make_unique<testing_support::TftpServer>();
      setenv("BMC_TFTP_PORT", std::to_string(tftp_->port()).c_str(), 1);
    });
  }
  static void TearDownTestSuite() {
    stop();
    tftp_.reset();
    unsetenv("BMC_TFTP_PORT");
  }

  // The suite's TFTP server; none where atftp and atftpd are not installed.
  static inline std::unique_ptr<testing_support::TftpServer> tftp_;

  // Runs one command against the root's simulated BMC (bmccmd-call).
  static cimom_test::Run bmc(const std::string &command, const std::string &argument = "") {
    std::vector<std::string> argv = {
        "/usr/bin/env", "BMC_SYSROOT=" + root_->path().string(),
        (testing_support::TestRoot::build_dir() / "bin/bmccmd-call").string(), command};
    if (!argument.empty()) argv.push_back(argument);
    return cimom_test::run(argv);
  }
  // Whether the simulated BMC of the root has the host powered.
  static bool powered() {
    cimom_test::Run r = bmc("power-state");
    EXPECT_LT(r.status, 2) << r.output;
    return r.status == 1;
  }
  // The job (wbemcli gi's output) once it left Running (a method whose work
  // goes on answers before its job ends); it is polled for up to a minute.
  static std::string ended_job(const std::string &id) {
    const std::string job = url("CIM_ConcreteJob.InstanceID=\"" + id + "\"");
    cimom_test::Run r = wbemcli({"gi", job});
    for (int i = 0; i < 1200 && r.output.find("JobState=4") != std::string::npos; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      r = wbemcli({"gi", job});
    }
    return r.output;
  }
  // The InstanceID of the newest job a method made under this name ("" for
  // none): the store numbers its jobs in the order they were made.
  static std::string newest_job(const std::string &name) {
    const std::string output = wbemcli({"ein", url("CIM_ConcreteJob")}).output;
    const std::string prefix = "InstanceID=\"" + name + ":";
    std::string newest;
    long highest = -1;
    for (std::size_t at = output.find(prefix); at != std::string::npos;
         at = output.find(prefix, at + 1)) {
      const std::size_t begin = at + 12, end = output.find('"', begin);
      const std::string id = output.substr(begin, end - begin);
      const long number = std::strtol(id.c_str() + name.size() + 1, nullptr, 10);
      if (number > highest) highest = number, newest = id;
    }
    return newest;
  }
  // The InstanceID of the job reference in a method's output.
  static std::string job_of(const std::string &output) {
    std::size_t at = output.find("CIM_ConcreteJob.InstanceID=\"");
    if (at == std::string::npos) return "";
    at += 28;
    return output.substr(at, output.find('"', at) - at);
  }
};

}  // namespace systest_e2e

#endif  // SYSTEM_TESTS_SYSTEME2E_H
