// The system classes end to end: a staged root, cimomd on an ephemeral
// loopback port and wbemcli, as a management tool sees them.  Power
// changes reach the simulated BMC's chassis, and a time set through
// ManageTime is what the next ManageTime reads.

#include <time.h>

#include "SystemE2E.h"

namespace {

using namespace systest_e2e;

TEST_F(SystemE2E, EveryClassListsTheServersInstances) {
  struct Case {
    const char *cls;
    std::vector<std::string> texts;
  } cases[] = {
      {"CIM_HostComputerSystem",
       {"-Name=\"Unknown.IPMI BMC DeviceID.32\"",
        "-OtherIdentifyingInfo=\"CIM:32\",\"CIM:DS2S-1U:SRV2403040017\",\"CIM:0:0\""}},
      {"CIM_SPComputerSystem",
       {"-Name=\"IPMI Controller 32\"", "-OtherIdentifyingInfo=\"2171260-5812\"", "-Dedicated=28"}},
      {"CIM_PowerManagementService",
       {"Name=\"Host Power Management Service\"", "Name=\"SP Power Management Service\""}},
      {"CIM_PowerManagementCapabilities", {"-PowerStatesSupported=2,5,6,8,9,10,11"}},
      {"CIM_TimeService", {"-ElementName=\"BMC Time Service\""}},
      {"CIM_RegisteredProfile",
       {"-RegisteredName=\"Base Server\"", "-RegisteredVersion=\"1.0.0\"", "-AdvertiseTypes=3"}},
      {"CIM_EnabledLogicalElementCapabilities",
       {"-RequestedStatesSupported=2,3,11", "-ElementNameEditSupported=FALSE"}},
  };
  for (const Case &c : cases) expect({"ei", "-nl", url(c.cls)}, 0, c.texts);
}

TEST_F(SystemE2E, PowerChangesReachTheHostAndTheSimulatedBmc) {
  const std::string host_ref = "ManagedElement=root/cimv2:" + kHost.substr(0, kHost.find('.')) +
                               kHost.substr(kHost.find('.'));
  ASSERT_TRUE(powered());
  std::string out =
      expect({"cm", url(kHostService), "RequestPowerStateChange.PowerState=8," + host_ref}, 0,
             {"RequestPowerStateChange: 0",
              "Job (reference): root/cimv2:CIM_ConcreteJob.InstanceID=\"Host Power Management "
              "Service_RequestPowerStateChange:"});
  std::string job = job_of(out);
  ASSERT_FALSE(job.empty()) << out;
  expect({"gi", url("CIM_ConcreteJob.InstanceID=\"" + job + "\"")}, 0,
         {"JobState=7", "JobStatus=\"Completed\""});
  EXPECT_FALSE(powered()) << "the host was switched off";

  out =
      expect({"cm", url(kHost), "RequestStateChange.RequestedState=2"}, 0,
             {"RequestStateChange: 0",
              "Job (reference): root/cimv2:CIM_ConcreteJob.InstanceID=\"Host_RequestStateChange:"});
  expect({"gi", url("CIM_ConcreteJob.InstanceID=\"" + job_of(out) + "\"")}, 0, {"JobState=7"});
  expect({"gi", url(kHost), "RequestedState"}, 0, {"RequestedState=2"});
  EXPECT_TRUE(powered());

  // A state the host does not take: a failed job, power untouched.
  out = expect({"cm", url(kHost), "RequestStateChange.RequestedState=4"}, 0,
               {"RequestStateChange: 2"});
  expect({"gi", url("CIM_ConcreteJob.InstanceID=\"" + job_of(out) + "\"")}, 0,
         {"JobState=10", "JobStatus=\"Exception\""});
  expect({"cm", url(kHost), "RequestStateChange"}, 16,
         {"CIM_ERR_INVALID_PARAMETER: RequestedState Parameter is Invalid"});
  EXPECT_TRUE(powered());
}

// The seconds from 1970 of a CIM datetime's date and time of day (its
// zone aside); -1 when it is not one.
long long seconds_of(const std::string &datetime) {
  std::tm t{};
  const std::string fields = datetime.substr(0, 14);
  const char *end = strptime(fields.c_str(), "%Y%m%d%H%M%S", &t);
  return end && *end == '\0' ? static_cast<long long>(timegm(&t)) : -1;
}

// The TimeData of a ManageTime answer, as wbemcli prints it.
std::string time_data(const std::string &answer) {
  const std::string label = "TimeData (datetime): ";
  const std::size_t at = answer.find(label);
  return at == std::string::npos ? "" : answer.substr(at + label.size(), 25);
}

TEST_F(SystemE2E, ManageTimeSetsAndThenReadsBackATime) {
  const std::string bmc_ref = "ManagedElement=root/cimv2:" + kBmc;
  // The BMC's clock runs on from the time set: read back, it is at most
  // as far past it as the test's own clock has run since.
  const auto set_at = std::chrono::steady_clock::now();
  expect({"cm", url(kTimeService),
          "ManageTime.GetRequest=false,TimeData=20240214123005.000000+330," + bmc_ref},
         0, {"ManageTime: 0"});
  std::string job = newest_job("TimeService-ManageTime");
  expect({"gi", url("CIM_ConcreteJob.InstanceID=\"" + job + "\"")}, 0, {"JobState=7"});

  // A date that does not exist reaches the service, which refuses it: its
  // job fails, and the time stays as it was set.
  expect({"cm", url(kTimeService),
          "ManageTime.GetRequest=false,TimeData=20260229123005.000000+000," + bmc_ref},
         16, {"CIM_ERR_FAILED: Invalid date/time value"});
  const std::string refused = newest_job("TimeService-ManageTime");
  EXPECT_NE(refused, job);
  expect({"gi", url("CIM_ConcreteJob.InstanceID=\"" + refused + "\"")}, 0,
         {"JobState=10", "JobStatus=\"Exception\""});
  std::string out = expect({"cm", url(kTimeService), "ManageTime.GetRequest=true," + bmc_ref}, 0,
                           {"ManageTime: 0", ".000000+330"});
  const long long ran_on =
      std::chrono::ceil<std::chrono::seconds>(std::chrono::steady_clock::now() - set_at).count();
  const long long read_back = seconds_of(time_data(out)) - seconds_of("20240214123005");
  EXPECT_GE(read_back, 0) << out;
  EXPECT_LE(read_back, ran_on + 1) << out;
  EXPECT_EQ(out.find("Job"), std::string::npos) << "ManageTime hands out no job";

  // What is not a time to set, and an element that is not the BMC.
  expect({"cm", url(kTimeService),
          "ManageTime.GetRequest=false,TimeData=20241314123005.000000+330," + bmc_ref},
         16, {"CIM_ERR_INVALID_PARAMETER"});
  expect({"cm", url(kTimeService),
          "ManageTime.GetRequest=false,TimeData=20240214123005.000000+045," + bmc_ref},
         16, {"CIM_ERR_FAILED: Invalid date/time value"});
  expect({"cm", url(kTimeService),
          "ManageTime.GetRequest=true,ManagedElement=root/cimv2:CIM_SPComputerSystem.Name="
          "\"IPMI Controller 9\",CreationClassName=\"CIM_SPComputerSystem\""},
         16, {"CIM_ERR_FAILED: Invalid  Parameter ManagedElement"});
  expect({"cm", url(kTimeService), "ManageTime.GetRequest=true," + bmc_ref}, 0,
         {"TimeData (datetime): 2024021412", ".000000+330"});
}

}  // namespace
