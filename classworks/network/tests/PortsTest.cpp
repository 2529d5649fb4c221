// The BMC's LAN interfaces as CIM_EthernetPort, CIM_LANEndpoint and
// CIM_PortController through the object manager, on the default server (two
// interfaces, a bond that can be switched on), and RequestStateChange with
// its job.

#include "NetworkRoot.h"
#include "libbmccmd.h"

// Drives the port, endpoint and controller classes through the object manager against a simulated
// BMC and checks what they report. The fixture's helpers build an object path, invoke a method on
// it and enumerate again, so a check after a change reads the state the change left behind. State
// changes are judged from several sides: return code, message, job, the port's new state, the
// requested-state file and the waits made. Faults in the simulated BMC are set either before a
// request or from the sleep hook, which places them in the middle of a reset.
extern "C" int RequestStateChange(const CMPIBroker *broker, const CMPIResult *result,
                                  const CMPIArgs *in, CMPIArgs *out, const CMPIObjectPath *op,
                                  CMPIStatus *status, int interface_index,
                                  const char *interface_name, int requested_state);
struct EthernetPortRecord;
// Appends to the array and raises the count, so both must start as null and zero or hold the
// result of an earlier call.
extern "C" int PH_Enum_All_EthernetPort(EthernetPortRecord **array, int *count, int keys_only);
// Takes no count, so the array itself has to tell the function how many records hold text to free.
extern "C" void PH_Clean_EthernetPort(EthernetPortRecord **array);

namespace nettest {
namespace {

// Serves both as the SystemName key of the paths sent in and as the SystemName expected back.
constexpr const char *kBmc = "IPMI Controller 32";

// Requests go in by DeviceID and results come back through a new enumeration, so no helper keeps
// port state between steps.
class Ports : public NetworkRoot {
 protected:
  // Only the DeviceID varies and nothing checks that such a port exists, which lets tests address
  // ports that are absent or gone.
  CMPIObjectPath *port(const std::string &device_id) {
    return path("CIM_EthernetPort", {{"DeviceID", device_id},
                                     {"SystemCreationClassName", "CIM_SPComputerSystem"},
                                     {"CreationClassName", "CIM_EthernetPort"},
                                     {"SystemName", kBmc}});
  }
  // RequestStateChange with RequestedState of the given CMPI type.
  Answer request(const std::string &device_id, CMPIValue value, CMPIType type,
                 const char *method = "RequestStateChange") {
    // The argument list holds RequestedState alone; the value and its type are passed separately
    // so that a test can send a type the method does not expect.
    CMPIArgs *in = CMNewArgs(om::broker(), nullptr);
    CMAddArg(in, "RequestedState", &value, type);
    return invoke(port(device_id), method, in);
  }
  // The usual form: the state travels as a uint16, the type under which the method accepts a
  // number here.
  Answer request(const std::string &device_id, int state) {
    CMPIValue v;
    v.uint16 = static_cast<CMPIUint16>(state);
    return request(device_id, v, CMPI_uint16);
  }
  // Switches bonding through the BMC library rather than through the classes under test. It
  // returns void because ASSERT_EQ leaves the function without a value.
  void bond(bool on) {
    IPMISession s{};
    uint8_t privilege = IPMI_PRIV_ADMIN;
    ASSERT_EQ(LIBIPMI_Create_IPMI_Local_Session(&s, "", "", &privilege, 0, 2, 30), 0);
    BondConfig_T cfg{};
    // The configuration is read first and only Enable is changed, so the bond's other settings are
    // written back as they were.
    ASSERT_EQ(LIBIPMI_HL_GetBondEnable(&s, 0, &cfg, 30), 0);
    cfg.Enable = on ? 1 : 0;
    ASSERT_EQ(LIBIPMI_HL_SetBondEnable(&s, &cfg, 30), 0);
    LIBIPMI_CloseSession(&s);
  }
  // Enumerates on every call, so the instance shows the present state; the first match wins and
  // nullptr means that no instance has the value.
  const CMPIInstance *find(const char *cls, const char *key_name, const std::string &value) {
    for (const CMPIInstance *i : enumerate(cls))
      if (prop(i, key_name) == value) return i;
    return nullptr;
  }
};

TEST_F(Ports, EthernetPortsOfTheDefaultServer) {
  auto ports = enumerate("CIM_EthernetPort");
  ASSERT_EQ(ports.size(), 2u);
  struct Expected {
    const char *device_id, *mac;
    // The speeds need 64 bits: 8388608000 is beyond the 4294967295 that an unsigned 32-bit number
    // can hold.
    long long port_type, speed, requested;
  } expected[] = {{"EthernetPort1:eth0:0", "02005E100001", 50, 8388608000LL, 0},
                  {"EthernetPort2:eth1:1", "02005E100002", 51, 838860800LL, 0}};
  for (size_t i = 0; i < 2; ++i) {
    const CMPIInstance *p = ports[i];
    const Expected &e = expected[i];
    EXPECT_EQ(prop(p, "DeviceID"), e.device_id);
    EXPECT_EQ(prop(p, "SystemName"), kBmc);
    EXPECT_EQ(prop(p, "PermanentAddress"), e.mac);
    CMPIData addresses = CMGetProperty(p, "NetworkAddresses", nullptr);
    ASSERT_EQ(addresses.type, CMPI_stringA);
    // The address list repeats the permanent address as its first element.
    EXPECT_EQ(text(CMGetArrayElementAt(addresses.value.array, 0, nullptr)), e.mac);
    EXPECT_EQ(number(p, "PortType"), e.port_type);
    for (const char *speed : {"Speed", "MaxSpeed", "RequestedSpeed"})
      EXPECT_EQ(number(p, speed), e.speed) << speed;
    EXPECT_EQ(number(p, "EnabledState"), 2);
    EXPECT_EQ(number(p, "RequestedState"), e.requested) << "no requested-state file";
    EXPECT_EQ(ints(p, "Capabilities"), std::vector<long long>{3}) << "the port can wake on LAN";
    EXPECT_EQ(ints(p, "EnabledCapabilities"), std::vector<long long>{0});
    EXPECT_EQ(number(p, "FullDuplex"), 1);
    EXPECT_EQ(number(p, "AutoSense"), 1);
    EXPECT_EQ(number(p, "ActiveMaximumTransmissionUnit"), 1500);
    EXPECT_EQ(number(p, "LinkTechnology"), 2);
  }
  auto paths = names("CIM_EthernetPort");
  ASSERT_EQ(paths.size(), 2u);
  EXPECT_EQ(key(paths[1], "DeviceID"), "EthernetPort2:eth1:1");

  om::Status st;
  ASSERT_NE(get(port("EthernetPort2:eth1:1"), &st), nullptr) << st.message;
  // The name eth1 is right but the last part, 9, is not, so the whole DeviceID has to match for a
  // port to be found.
  EXPECT_EQ(get(port("EthernetPort2:eth1:9"), &st), nullptr);
  EXPECT_EQ(st.message, "Failed to Get Instance");

  // Ethernet settings that cannot be read (an MTU no port takes) fail the
  // ports, but not their names, which read no settings.
  root_.write("/conf/netcfg.json", R"({"ethernet": {"mtu": 12}})");
  EXPECT_TRUE(enumerate("CIM_EthernetPort", &st).empty());
  EXPECT_EQ(st.message, "Failed to Enumerate Instance");
  EXPECT_EQ(get(port("EthernetPort2:eth1:1"), &st), nullptr);
  EXPECT_EQ(st.message, "Failed to Get Instance");
  EXPECT_EQ(names("CIM_EthernetPort", &st).size(), 2u);
  EXPECT_TRUE(st.ok()) << st.message;
}

// A caller that appends two enumerations to one array and frees it with
// the one-argument PH_Clean_EthernetPort frees every port's address text
// (the leak checker of the sanitizer build judges this).
TEST_F(Ports, TheCleanFunctionFreesEveryPort) {
  EthernetPortRecord *ports = nullptr;
  int count = 0;
  ASSERT_EQ(PH_Enum_All_EthernetPort(&ports, &count, 0), 0);
  // The second call must keep the first call's two records and add two more, giving the count of 4
  // checked below.
  ASSERT_EQ(PH_Enum_All_EthernetPort(&ports, &count, 0), 0);
  EXPECT_EQ(count, 4);
  PH_Clean_EthernetPort(&ports);
  // The pointer is reset as well as freed, so the caller is not left with a dangling array.
  EXPECT_EQ(ports, nullptr);
}

TEST_F(Ports, LanEndpointsAndTheController) {
  auto endpoints = enumerate("CIM_LANEndpoint");
  ASSERT_EQ(endpoints.size(), 2u);
  EXPECT_EQ(prop(endpoints[0], "Name"), "LANEndpoint-eth0");
  EXPECT_EQ(prop(endpoints[0], "LANID"), "0") << "no VLAN";
  EXPECT_EQ(prop(endpoints[1], "LANID"), "20");
  EXPECT_EQ(prop(endpoints[1], "MACAddress"), "02005E100002");
  EXPECT_EQ(prop(endpoints[1], "ElementName"), "LANEndPoint for eth1");
  EXPECT_EQ(number(endpoints[1], "EnabledState"), 2);
  EXPECT_EQ(number(endpoints[1], "RequestedState"), 12);

  // An enable value outside 0-3: the endpoint does not know the state, the
  // port counts it as enabled.
  sql("bmc", "UPDATE lan_interfaces SET enable = 4 WHERE idx = 1");
  EXPECT_EQ(number(find("CIM_LANEndpoint", "Name", "LANEndpoint-eth1"), "EnabledState"), 0);
  EXPECT_EQ(number(find("CIM_EthernetPort", "DeviceID", "EthernetPort2:eth1:1"), "EnabledState"),
            2);

  auto controllers = enumerate("CIM_PortController");
  ASSERT_EQ(controllers.size(), 1u);
  EXPECT_EQ(prop(controllers[0], "DeviceID"), "PortController-1.0.0");
  EXPECT_EQ(number(controllers[0], "MaxNumberControlled"), 0);
  EXPECT_EQ(number(controllers[0], "EnabledState"), 5);
}

TEST_F(Ports, WithBondingOnTheBondIsTheOnlyPort) {
  bond(true);
  // Clears the calls made so far, so that the count at the end of this part covers the two
  // enumerations alone.
  bmcsim::clear_calls();
  auto ports = enumerate("CIM_EthernetPort");
  ASSERT_EQ(ports.size(), 1u);
  // The first number is the port's place in the enumeration, counted from 1, and the last is the
  // interface index. The bond is the first port but interface 2, whereas eth1 is EthernetPort2
  // with index 1.
  EXPECT_EQ(prop(ports[0], "DeviceID"), "EthernetPort1:bond0:2");
  EXPECT_EQ(number(ports[0], "EnabledState"), 2);
  auto endpoints = enumerate("CIM_LANEndpoint");
  ASSERT_EQ(endpoints.size(), 1u);
  EXPECT_EQ(prop(endpoints[0], "Name"), "LANEndpoint-bond0");
  EXPECT_EQ(number(endpoints[0], "EnabledState"), 2);
  EXPECT_EQ(bmcsim::call_count("LIBIPMI_HL_GetLANEnable"), 0) << "the bond counts as enabled";

  // Disabling the bond brings the interfaces back; the bond's port is gone.
  Answer a = request("EthernetPort1:bond0:2", 3);
  EXPECT_EQ(a.return_value, 0) << a.message;
  EXPECT_EQ(job_state(a.job), 7);
  EXPECT_EQ(enumerate("CIM_EthernetPort").size(), 2u);
  // The path no longer names a port, so the request is turned down before a job is created, unlike
  // a refused change, which gets a failed job.
  a = request("EthernetPort1:bond0:2", 2);
  EXPECT_EQ(a.rc, CMPI_RC_ERR_INVALID_PARAMETER);
  EXPECT_EQ(a.message, "Given instance does not exist");
  EXPECT_EQ(a.return_value, 2);
  EXPECT_EQ(a.job, "");
}

// A sequence on the default server, each step seeing what the steps before
// it left.
TEST_F(Ports, RequestStateChange) {
  const std::string eth0 = "EthernetPort1:eth0:0", eth1 = "EthernetPort2:eth1:1";
  struct Step {
    const char *what;
    std::string port;
    int state;
    CMPIrc rc;
    const char *message;
    long long return_value;
    int job_state;            // 0: no job
    long long enabled_after;  // the port's EnabledState afterwards
    const char *file;         // /tmp/ethport_reqstate_<if> afterwards
    // The sleeps the request asked for, in order; empty when it did not wait.
    std::vector<unsigned long> waited;
  } steps[] = {
      {"disable", eth1, 3, CMPI_RC_OK, "", 0, 7, 3, "03", {}},
      {"disable again",
       eth1,
       3,
       CMPI_RC_ERR_FAILED,
       "This EthernetPort is already disabled",
       2,
       10,
       3,
       "03",
       {}},
      {"disable the last enabled interface",
       eth0,
       3,
       CMPI_RC_ERR_FAILED,
       "Atleast one interface must be working for a BMC",
       2,
       10,
       2,
       "<none>",
       {}},
      {"reset a disabled interface: enabled without a wait",
       eth1,
       11,
       CMPI_RC_OK,
       "",
       0,
       7,
       2,
       "11",
       {}},
      {"enable an active interface",
       eth1,
       2,
       CMPI_RC_ERR_FAILED,
       "This EthernetPort is already active",
       2,
       10,
       2,
       "11",
       {}},
      {"reset an enabled interface", eth1, 11, CMPI_RC_OK, "", 0, 7, 2, "11", {7000000}},
      {"a state the port does not take", eth1, 5, CMPI_RC_OK, "", 2, 10, 2, "11", {}},
  };
  // The order matters: disabling eth0 is refused only because the first step left eth1 disabled,
  // and the first reset skips its wait for the same reason.
  for (const Step &s : steps) {
    // Each step is compared with its own waits only, so those of earlier steps must go.
    waits().clear();
    const std::string name = s.port == eth0 ? "eth0" : "eth1";
    Answer a = request(s.port, s.state);
    EXPECT_EQ(a.rc, s.rc) << s.what;
    EXPECT_EQ(a.message, s.message) << s.what;
    EXPECT_EQ(a.return_value, s.return_value) << s.what;
    EXPECT_EQ(job_state(a.job), s.job_state) << s.what;
    // Searching backwards from position 0 can only match at the start, so this tests a prefix; the
    // rest of the job's name is left open.
    EXPECT_EQ(a.job.rfind("EthernetPort_RequestStateChange_" + name + ":", 0), 0u) << a.job;
    EXPECT_EQ(number(find("CIM_EthernetPort", "DeviceID", s.port), "EnabledState"), s.enabled_after)
        << s.what;
    EXPECT_EQ(file("/tmp/ethport_reqstate_" + name), s.file) << s.what;
    EXPECT_EQ(waits(), s.waited) << s.what;
  }
  // The last step's state 5 was refused, so the 11 of the reset before it is still the recorded
  // request.
  EXPECT_EQ(number(find("CIM_EthernetPort", "DeviceID", eth1), "RequestedState"), 11);
}

// The bond's refusals, each under its job and leaving the bond as it was.
TEST_F(Ports, BondRefusals) {
  const std::string bond0 = "EthernetPort1:bond0:2";
  constexpr const char *kKeepOne =
      "Atleast one interface should be enabled for communication with BMC";
  struct Case {
    const char *what;
    const char *refused;  // the bond command the BMC refuses, or nullptr
    int state;
    const char *message;
  } cases[] = {
      {"enable the active bond", nullptr, 2, "This EthernetPort is already active"},
      {"the bond's configuration cannot be read", "LIBIPMI_HL_GetBondEnable", 3, kKeepOne},
      {"the BMC refuses the disable", "LIBIPMI_HL_SetBondEnable", 3, kKeepOne},
  };
  bond(true);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    if (c.refused) {
      ASSERT_TRUE(bmcsim::set_fault({c.refused, bmcsim::FaultMode::kCompletionCode, 0xCC, -1}));
    }
    Answer a = request(bond0, c.state);
    // The fault is lifted before the checks, so the enumeration below reads the bond from a BMC
    // that answers normally.
    ASSERT_TRUE(bmcsim::clear_faults());
    EXPECT_EQ(a.rc, CMPI_RC_ERR_FAILED);
    EXPECT_EQ(a.message, c.message);
    EXPECT_EQ(a.return_value, 2);
    EXPECT_EQ(job_state(a.job), 10);
    EXPECT_EQ(a.job.rfind("EthernetPort_RequestStateChange_bond0:", 0), 0u) << a.job;
    EXPECT_NE(find("CIM_EthernetPort", "DeviceID", bond0), nullptr) << "the bond is still on";
    // A refused request writes no requested-state file, and no earlier case has left one.
    EXPECT_EQ(file("/tmp/ethport_reqstate_bond0"), "<none>");
  }

  // A reset whose enable the BMC refuses leaves the bond off.
  bmc_set_sleep_hook([](unsigned long) {
    // Set during the reset's wait, the fault comes after the disable has gone through and hits the
    // enable that follows. Set beforehand, it would refuse the disable, as in the last case above.
    bmcsim::set_fault({"LIBIPMI_HL_SetBondEnable", bmcsim::FaultMode::kCompletionCode, 0xCC, 1});
  });
  Answer a = request(bond0, 11);
  EXPECT_EQ(a.rc, CMPI_RC_ERR_FAILED);
  EXPECT_EQ(a.message, "Unable to enable the interface");
  EXPECT_EQ(job_state(a.job), 10);
  EXPECT_EQ(find("CIM_EthernetPort", "DeviceID", bond0), nullptr);

  // The bond that is off is no port any more; asked of the exported step,
  // it is already disabled.
  CMPIStatus st{CMPI_RC_OK, nullptr};
  // Called directly because a request through the object manager would stop at the missing port.
  // The 2 is the bond's interface index, and -1 with the status set reports the refusal.
  EXPECT_EQ(
      RequestStateChange(om::broker(), nullptr, nullptr, nullptr, nullptr, &st, 2, "bond0", 3), -1);
  EXPECT_EQ(st.rc, CMPI_RC_ERR_FAILED);
  // A status without a message compares as empty text instead of passing a null string on.
  EXPECT_STREQ(st.msg ? CMGetCharPtr(st.msg) : "", "This EthernetPort is already disabled");
}

// The requested-state file lies in /tmp, where another user may plant a
// link first: the change itself still happens, the link is refused (named
// on standard error), never written through or read, and the port then
// reports no requested state.
TEST_F(Ports, PlantedRequestedStateFileIsRefused) {
  const std::string eth1 = "EthernetPort2:eth1:1";
  const std::filesystem::path state = root_.path() / "tmp/ethport_reqstate_eth1";
  // The content exposes both ways of following the link: a write would replace 07 with 03, and a
  // read would make the port report 7 instead of 0.
  root_.write("/etc/elsewhere", "07");
  std::filesystem::create_symlink(root_.path() / "etc/elsewhere", state);
  testing::internal::CaptureStderr();
  Answer a = request(eth1, 3);
  // The capture ends before the checks, so their own output is not swallowed and the log can be
  // shown on failure.
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_EQ(a.return_value, 0) << a.message;
  EXPECT_EQ(job_state(a.job), 7);
  EXPECT_NE(log.find("refused " + state.string() + ": a symbolic link"), std::string::npos) << log;
  EXPECT_EQ(file("/etc/elsewhere"), "07") << "written through the link";
  EXPECT_EQ(number(find("CIM_EthernetPort", "DeviceID", eth1), "RequestedState"), 0);
}

TEST_F(Ports, ResetThatDoesNotComeBackFails) {
  // The BMC refuses the enable that ends the reset: the port stays down and
  // the job says so.
  bmc_set_sleep_hook([](unsigned long) {
    // This relies on eth1 being enabled at the start: resetting a disabled port does not wait, so
    // the hook would not run and no fault would be set.
    bmcsim::Fault refuse{"LIBIPMI_HL_SetLANEnable", bmcsim::FaultMode::kCompletionCode, 0xFF, 1};
    bmcsim::set_fault(refuse);
  });
  Answer a = request("EthernetPort2:eth1:1", 11);
  EXPECT_EQ(a.rc, CMPI_RC_ERR_FAILED);
  EXPECT_EQ(a.message, "Unable to enable the EthernertPort");
  EXPECT_EQ(a.return_value, 2);
  EXPECT_EQ(job_state(a.job), 10);
  EXPECT_EQ(number(find("CIM_EthernetPort", "DeviceID", "EthernetPort2:eth1:1"), "EnabledState"),
            3);
}

TEST_F(Ports, RequestArguments) {
  const std::string eth1 = "EthernetPort2:eth1:1";
  bmcsim::clear_calls();
  CMPIValue v;
  // The number 3 would be a valid disable as a uint16, so the type alone is what makes this
  // request fail.
  v.uint32 = 3;
  Answer a = request(eth1, v, CMPI_uint32);
  EXPECT_EQ(a.rc, CMPI_RC_OK) << "a RequestedState of another type is no valid state";
  // The call itself succeeds while the return value and the job carry the failure, so a caller has
  // to look at more than the status.
  EXPECT_EQ(a.return_value, 2);
  EXPECT_EQ(job_state(a.job), 10);
  EXPECT_EQ(bmcsim::call_count("LIBIPMI_HL_SetLANEnable"), 0);
  EXPECT_EQ(bmcsim::call_count("LIBIPMI_HL_GetLANEnable"), 2)
      << "only the enumeration that found the port read the enable states";

  // The port is still enabled because the request before changed nothing, so this disable can
  // succeed.
  v.string = CMNewString(om::broker(), "3", nullptr);
  a = request(eth1, v, CMPI_string, "requeststatechange");
  EXPECT_EQ(a.return_value, 0) << "a decimal text, the method name in any case";

  // A missing RequestedState is caught before any job exists, whereas one of the wrong type above
  // still gets a failed job.
  a = invoke(port(eth1), "RequestStateChange", CMNewArgs(om::broker(), nullptr));
  EXPECT_EQ(a.rc, CMPI_RC_ERR_INVALID_PARAMETER);
  EXPECT_EQ(a.message, "Invalid Parameter");
  EXPECT_EQ(a.return_value, 2);
  EXPECT_EQ(a.job, "");

  // The argument is valid again, which leaves the method name as the only thing to refuse.
  v.uint16 = 2;
  a = request(eth1, v, CMPI_uint16, "SetPowerState");
  EXPECT_EQ(a.rc, CMPI_RC_ERR_NOT_SUPPORTED);
  EXPECT_EQ(a.message, "Invalid Method Name");
}

}  // namespace
}  // namespace nettest
