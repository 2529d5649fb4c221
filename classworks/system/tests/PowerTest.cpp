// Power management through the object manager: the services scoped to the
// host and the BMC, their capabilities, and RequestPowerStateChange driving
// the simulated chassis or the BMC's (recording) reboot.

#include "SystemRoot.h"

namespace {

using systest::kBmcName;
using systest::kHostName;

// Each test sends CIM requests through the helpers inherited from the fixture and then compares
// several independent traces of them: the returned status and value, the job, the simulated
// chassis's power, the recorded commands and /conf/PowerState.ini. The class supplies the two
// service paths and builds the arguments of a power request; change() joins them into one
// invocation. Tests of listings replace the stored records through seed_store() and enumerate
// again. State persists between the requests of one test, so a loop over cases must set the power
// and the file anew before each request.
class Power : public systest::SystemRoot {
 protected:
  CMPIObjectPath *host_service() {
    return path("CIM_PowerManagementService",
                {{"SystemCreationClassName", "CIM_HostComputerSystem"},
                 {"CreationClassName", "CIM_PowerManagementService"},
                 {"SystemName", kHostName},
                 {"Name", "Host Power Management Service"}});
  }
  CMPIObjectPath *bmc_service() {
    return path("CIM_PowerManagementService", {{"SystemCreationClassName", "CIM_SPComputerSystem"},
                                               {"CreationClassName", "CIM_PowerManagementService"},
                                               {"SystemName", kBmcName},
                                               {"Name", "SP Power Management Service"}});
  }
  // Uses cls both as the class of the path and as its CreationClassName key, so the two agree in
  // any spelling a test passes. A null name leaves the Name key out altogether, which makes a
  // reference that identifies no system.
  CMPIObjectPath *element(const char *cls, const char *name) {
    return name ? path(cls, {{"Name", name}, {"CreationClassName", cls}})
                : path(cls, {{"CreationClassName", cls}});
  }
  // A negative state or a null managed element leaves that argument out of the request instead of
  // sending an empty value. The method name is a parameter so that a test can vary its letter
  // case.
  Call change(CMPIObjectPath *service, int state, CMPIObjectPath *managed,
              const char *method = "RequestPowerStateChange") {
    CMPIArgs *in = args();
    if (state >= 0) add(in, "PowerState", static_cast<CMPIUint16>(state));
    if (managed) add(in, "ManagedElement", managed);
    return invoke(service, method, in);
  }
  Call change_host(int state) {
    return change(host_service(), state, element("CIM_HostComputerSystem", kHostName));
  }
};

TEST_F(Power, ServicesAreScopedToTheirSystems) {
  om::Status st;
  auto services = enumerate("CIM_PowerManagementService", &st);
  ASSERT_EQ(services.size(), 2u) << st.message;
  EXPECT_EQ(prop(services[0], "SystemName"), kHostName);
  EXPECT_EQ(prop(services[0], "ElementName"), "Host power control");
  EXPECT_EQ(prop(services[1], "SystemName"), kBmcName);
  EXPECT_EQ(prop(services[1], "Name"), "SP Power Management Service");
  EXPECT_NE(get(host_service()), nullptr);
  EXPECT_NE(get(bmc_service()), nullptr);
  // Only SystemName changes here: the service's own Name and the system's class remain the host's.
  // The lookup must therefore compare the whole key set, as matching on Name alone would still
  // find the host's service.
  CMPIObjectPath *wrong_system = host_service();
  CMAddKey(wrong_system, "SystemName", kBmcName, CMPI_chars);
  EXPECT_EQ(get(wrong_system, &st), nullptr);
  EXPECT_EQ(st.message, "Failed to Get Instance");

  // A service of neither system has an empty key: nothing is listed.
  seed_store({{"power_mgt_service",
               {{{"name", "Odd Power Management Service"},
                 {"system_creation_class_name", "CIM_Chassis"},
                 {"creation_class_name", "CIM_PowerManagementService"}}}}});
  EXPECT_TRUE(enumerate("CIM_PowerManagementService", &st).empty());
  // An empty list could also mean a store without services, so the status is checked too: one
  // record with an incomplete key fails the enumeration.
  EXPECT_EQ(st.rc, CMPI_RC_ERR_FAILED);
  EXPECT_EQ(st.message, "Failed to Enumerate Instance");
}

// The store keeps each list as comma-separated text, and the provider must turn it into a numeric
// array. The first record exercises the parsing, the second the absence of every list.
TEST_F(Power, CapabilitiesListsBecomeArrays) {
  seed_store({{"power_mgt_capabilities",
               {{{"instance_id", "Listed"},
                 {"power_change_capabilities", "2,3"},
                 {"power_states_supported", "2, 8"},
                 {"requested_power_states_supported", "1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16"}},
                {{"instance_id", "Empty"}, {"element_name", "No lists"}}}}});
  om::Status st;
  auto caps = enumerate("CIM_PowerManagementCapabilities", &st);
  ASSERT_EQ(caps.size(), 2u) << st.message;
  EXPECT_EQ(ints(caps[0], "PowerChangeCapabilities"), (std::vector<long long>{2, 3}));
  // The stored text is "2, 8": the blank after the comma must not spoil the second number.
  EXPECT_EQ(ints(caps[0], "PowerStatesSupported"), (std::vector<long long>{2, 8}));
  EXPECT_EQ(ints(caps[0], "RequestedPowerStatesSupported").size(), 16u) << "the record's room";
  EXPECT_FALSE(has(caps[0], "ElementName"));
  // A record without a list must leave the property out, not report an empty array.
  for (const char *list :
       {"PowerChangeCapabilities", "PowerStatesSupported", "RequestedPowerStatesSupported"})
    EXPECT_FALSE(has(caps[1], list)) << list;
  EXPECT_NE(get(path("CIM_PowerManagementCapabilities", {{"InstanceID", "Empty"}})), nullptr);
}

TEST_F(Power, HostPowerStatesDriveTheChassis) {
  struct Case {
    int state;
    // Power the host is brought to before the request, since the outcome depends on it: 9 succeeds
    // on a running host and is refused on one that is off.
    bool on_before;
    long long return_value;
    bool on_after;
  } cases[] = {
      {8, true, 0, false},   // off soft
      {2, false, 0, true},   // on
      {6, true, 0, false},   // off hard
      {1, false, 0, true},   // other: on
      {5, false, 0, true},   // cycle off soft: soft off, then power up
      {9, true, 0, true},    // cycle off hard
      {10, true, 0, true},   // master bus reset
      {11, true, 0, true},   // diagnostic interrupt
      {9, false, 2, false},  // the chassis refuses to cycle a host that is off
      {3, true, 2, true},    // not a state the host service carries out
      {4, true, 2, true},   {7, true, 2, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.state);
    // The starting power is set through the service itself, with 2 for on and 8 for off. The
    // assertion below stops the test if that failed, because the case would then prove nothing.
    change_host(c.on_before ? 2 : 8);
    ASSERT_EQ(powered(), c.on_before);
    // Must follow the preparing request, which writes this file as well. For state 9 on a host
    // that is off, the file would otherwise hold the 8 of the preparation, and a refused request
    // could not be told from one that recorded its state.
    root_.write("/conf/PowerState.ini", "untouched");
    Call call = change_host(c.state);
    ASSERT_TRUE(call.status.ok()) << call.status.message;
    EXPECT_EQ(call.return_type, CMPI_sint32);
    EXPECT_EQ(call.return_value, c.return_value);
    EXPECT_EQ(job_name(call.job), "Host Power Management Service_RequestPowerStateChange");
    // Job state 7 is Completed and 10 is Exception; a refusal by the chassis still answers with an
    // OK status, so only the return value and the job show it.
    EXPECT_EQ(job_state(call.job), c.return_value == 0 ? 7 : 10);
    EXPECT_EQ(has_error(call.job), c.return_value != 0);
    // States 9, 10 and 11 begin and end with the power on, so for them this line shows only that
    // the host came back; the checks around it show that the request was carried out.
    EXPECT_EQ(powered(), c.on_after);
    EXPECT_EQ(file("/conf/PowerState.ini"), c.return_value == 0
                                                ? "RequestedPowerState  " + std::to_string(c.state)
                                                : "untouched");
  }
  EXPECT_EQ(commands(), "") << "the host's power never reboots the BMC";
}

TEST_F(Power, TheBmcServiceRebootsOnlyForAPowerCycle) {
  // On (2) is a state the host service accepts, but this service answers 2 and runs no command.
  Call on = change(bmc_service(), 2, element("CIM_SPComputerSystem", kBmcName));
  EXPECT_EQ(on.return_value, 2);
  EXPECT_EQ(commands(), "");
  // The element's class in lower case and the method's name in upper case must both still match,
  // as CIM names ignore letter case.
  Call cycle = change(bmc_service(), 5, element("cim_spcomputersystem", kBmcName),
                      "REQUESTPOWERSTATECHANGE");
  ASSERT_TRUE(cycle.status.ok()) << cycle.status.message;
  EXPECT_EQ(cycle.return_value, 0);
  EXPECT_EQ(job_name(cycle.job), "SP Power Management Service_RequestPowerStateChange");
  EXPECT_EQ(job_state(cycle.job), 7);
  EXPECT_EQ(commands(), "reboot \n");
  EXPECT_EQ(file("/conf/PowerState.ini"), "RequestedPowerState  5");
  // The request below is the one that succeeded above, so its return value of 2 comes from the
  // staged reboot and not from the state asked for.
  stage_reboot(1);
  EXPECT_EQ(change(bmc_service(), 5, element("CIM_SPComputerSystem", kBmcName)).return_value, 2);
}

// Each case breaks one thing in an otherwise usable request. Where a numeric PowerState is sent it
// is 8, off soft, so a request wrongly carried out would show as a host that is off at the end.
TEST_F(Power, BadRequestsChangeNoPower) {
  CMPIArgs *text_state = args();
  add(text_state, "PowerState", "eight");
  add(text_state, "ManagedElement", element("CIM_HostComputerSystem", kHostName));
  CMPIArgs *element_as_text = args();
  add(element_as_text, "PowerState", CMPIUint16{8});
  // The right name, but passed as text: the argument is present, yet it is answered like a missing
  // one because it is no reference.
  add(element_as_text, "ManagedElement", kHostName);
  struct Case {
    const char *what;
    CMPIObjectPath *service;
    const char *method;
    CMPIArgs *in;
    CMPIrc rc;
    const char *message;
    // Tells arguments refused before a job exists from an element refused afterwards, whose job
    // remains and ends in Exception.
    bool job;  // a job was created (and failed)
  } cases[] = {
      {"no PowerState", host_service(), "RequestPowerStateChange",
       [&] {
         CMPIArgs *in = args();
         add(in, "ManagedElement", element("CIM_HostComputerSystem", kHostName));
         return in;
       }(),
       CMPI_RC_ERR_INVALID_PARAMETER, "CMPI_RC_ERR_INVALID_PARAMETER", false},
      {"no ManagedElement", host_service(), "RequestPowerStateChange",
       [&] {
         CMPIArgs *in = args();
         add(in, "PowerState", CMPIUint16{8});
         return in;
       }(),
       CMPI_RC_ERR_INVALID_PARAMETER, "ManagedElement Param is Missing", false},
      {"ManagedElement not a reference", host_service(), "RequestPowerStateChange", element_as_text,
       CMPI_RC_ERR_INVALID_PARAMETER, "ManagedElement Param is Missing", false},
      {"ManagedElement without a Name", host_service(), "RequestPowerStateChange",
       [&] {
         CMPIArgs *in = args();
         add(in, "PowerState", CMPIUint16{8});
         // The null name drops the key, so this is a proper reference that names no system; it
         // gets the same answer as a PowerState that is no number.
         add(in, "ManagedElement", element("CIM_HostComputerSystem", nullptr));
         return in;
       }(),
       CMPI_RC_ERR_TYPE_MISMATCH, "PowerState Parameter is mismatched", false},
      {"PowerState not a number", host_service(), "RequestPowerStateChange", text_state,
       CMPI_RC_ERR_TYPE_MISMATCH, "PowerState Parameter is mismatched", false},
      {"the BMC as the host service's element", host_service(), "RequestPowerStateChange",
       [&] {
         CMPIArgs *in = args();
         add(in, "PowerState", CMPIUint16{8});
         add(in, "ManagedElement", element("CIM_SPComputerSystem", kBmcName));
         return in;
       }(),
       CMPI_RC_ERR_TYPE_MISMATCH, "ManagedElement Param is Missing or incorrect", true},
      {"another method", host_service(), "RequestStateChange", args(), CMPI_RC_ERR_METHOD_NOT_FOUND,
       "No such method available", false},
  };
  for (const Case &c : cases) {
    // Counted anew for each case, since a case that creates a job raises the total for those after
    // it.
    int jobs = job_count();
    Call call = invoke(c.service, c.method, c.in);
    EXPECT_EQ(call.status.rc, c.rc) << c.what;
    EXPECT_EQ(call.status.message, c.message) << c.what;
    EXPECT_EQ(job_count(), jobs + (c.job ? 1 : 0)) << c.what;
    // The return value and the job are compared only here, as the other cases end with an error
    // status and no job to look up.
    if (c.job) {
      EXPECT_EQ(call.return_value, 2) << c.what;
      EXPECT_EQ(job_state(call.job), 10) << c.what;
    }
  }
  EXPECT_TRUE(powered());
  EXPECT_EQ(commands(), "");
}

}  // namespace
