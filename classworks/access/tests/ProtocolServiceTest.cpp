// CIM_ProtocolService through the object manager: each service's live state
// (service configuration file, CLP daemon, store), and RequestStateChange
// under its job, with the service configuration file, the store and the job
// showing what changed -- and nothing changing for a bad request.

#include <nlohmann/json.hpp>

#include "AccessRoot.h"
#include "ProtocolService.h"

namespace {

using accesstest::AccessRoot;
using accesstest::waits;

class ProtocolServices : public AccessRoot {
 protected:
  Outcome invoke(const std::string &service, CMPIArgs *in,
                 const char *method = "RequestStateChange") {
    return call(scoped("CIM_ProtocolService", service), in, method);
  }
  Outcome change(const std::string &service, int state) {
    return invoke(service, state_args(state));
  }

  CMPIObjectPath *error_of(const std::string &job) {
    CMPIObjectPath *op = path("CIM_Error");
    CMAddKey(op, "ErrorSource", job.c_str(), CMPI_chars);
    return op;
  }
  const CMPIInstance *service(const std::string &name, om::Status *st = nullptr) {
    return get(scoped("CIM_ProtocolService", name), st);
  }
  // "current_state = N" of a section of the service configuration file.
  std::string current_state(const std::string &section) {
    std::string conf = file("/conf/svcconf.conf");
    auto at = conf.find("[" + section + "]\ncurrent_state = ");
    return at == std::string::npos ? "" : conf.substr(at + section.size() + 19, 1);
  }

  // Reseeds the store with these protocol_service rows (and the session and
  // device rows every operation needs).
  void seed_services(const nlohmann::json &rows) {
    nlohmann::json store =
        nlohmann::json::parse(accesstest::slurp(accesstest::fixture("store.json")));
    nlohmann::json main = {{"ipmi_session_info", store["main"]["ipmi_session_info"]},
                           {"device", store["main"]["device"]},
                           {"protocol_service", rows}};
    std::string path = (root_.path() / "store-fixture.json").string();
    std::ofstream(path) << nlohmann::json{{"main", main}}.dump();
    ASSERT_EQ(smashstore::seed(path), "");
  }
};

TEST_F(ProtocolServices, EachServiceShowsItsLiveState) {
  struct Expect {
    const char *name;
    int enabled, health;
    std::vector<long long> status;
  };
  const Expect kExpected[] = {
      {"HTTPProtocolService", 2, 5, {2}},     {"HTTPSProtocolService", 2, 5, {2}},
      {"WEBProtocolService", 2, 5, {11}},     {"CLPProtocolService", 3, 0, {10}},
      {"SSHProtocolService", 2, 5, {11}},     {"TelnetProtocolService", 3, 0, {10}},
      {"KVMProtocolService", 2, 5, {11}},     {"CDMEDIAProtocolService", 2, 5, {11}},
      {"FDMEDIAProtocolService", 3, 0, {10}}, {"HDMEDIAProtocolService", 3, 0, {10}},
  };
  om::Status st;
  auto all = enumerate("CIM_ProtocolService", &st);
  ASSERT_TRUE(st.ok()) << st.message;
  ASSERT_EQ(all.size(), std::size(kExpected));
  for (std::size_t i = 0; i < all.size(); ++i) {
    const Expect &e = kExpected[i];
    EXPECT_EQ(prop(all[i], "Name"), e.name);
    EXPECT_EQ(number(all[i], "EnabledState"), e.enabled) << e.name;
    EXPECT_EQ(number(all[i], "HealthState"), e.health) << e.name;
    EXPECT_EQ(ints(all[i], "OperationalStatus"), e.status) << e.name;
    EXPECT_EQ(number(all[i], "RequestedState"), 5) << e.name;
    EXPECT_EQ(prop(all[i], "SystemName"), "IPMI Controller 32");
  }
  const CMPIInstance *ssh = service("SSHProtocolService");
  ASSERT_NE(ssh, nullptr);
  EXPECT_EQ(number(ssh, "Protocol"), 2);
  EXPECT_EQ(number(ssh, "MaxConnections"), 4);
  EXPECT_EQ(prop(ssh, "ElementName"), "SSH service");
  EXPECT_FALSE(has(ssh, "OtherProtocol")) << "an empty text is left out";
}

TEST_F(ProtocolServices, ServiceFileStatesAndSections) {
  struct Case {
    const char *file;
    int enabled;  // 0: the service cannot be read
  };
  const Case kCases[] = {
      {"[ssh]\ncurrent_state = 0\n", 3},
      {"[ssh]\ncurrent_state = 1\n", 2},
      {"[ssh]\ncurrent_state = 2\n", 2},
      {"[ssh]\ncurrent_state = on\n", 3},
      {"[SSH]\ncurrent_state = 1\n", 2},
      {"[ssh]\ncurrent_state = 1\n[Ssh]\ncurrent_state = 0\n", 3},
      {"[ssh]\ncurrent_state = 0\n[SSH]\nnonscecure_port = 22\n", 3},
      {"[telnet]\ncurrent_state = 1\n", 0},
      {"[ssh]\nnonscecure_port = 22\n", 0},
  };
  for (const Case &c : kCases) {
    root_.write("/conf/svcconf.conf", c.file);
    om::Status st;
    const CMPIInstance *ssh = service("SSHProtocolService", &st);
    if (c.enabled == 0) {
      EXPECT_EQ(ssh, nullptr) << c.file;
      EXPECT_EQ(st.message, "Failed to Get Instance") << c.file;
      continue;
    }
    ASSERT_NE(ssh, nullptr) << c.file << st.message;
    EXPECT_EQ(number(ssh, "EnabledState"), c.enabled) << c.file;
  }
  // One service that cannot be read fails the whole enumeration, but not
  // the enumeration of names, which reads no state.
  om::Status st;
  EXPECT_TRUE(enumerate("CIM_ProtocolService", &st).empty());
  EXPECT_EQ(st.message, "Failed to Enumerate Instance");
  EXPECT_EQ(names("CIM_ProtocolService", &st).size(), 10u);
  EXPECT_TRUE(st.ok());
  std::filesystem::remove(root_.path() / "conf/svcconf.conf");
  EXPECT_EQ(service("SSHProtocolService"), nullptr);
}

TEST_F(ProtocolServices, StoredStateOfTheWebServerRecords) {
  std::string many;
  for (int i = 0; i < 40; ++i) many += (i ? "," : "") + std::to_string(i % 3 == 0 ? 2 : 11);
  seed_services(
      {{{"name", "HTTPProtocolService"}, {"enabled_state", 2}, {"operational_status", "2,11"}},
       {{"name", "HTTPSProtocolService"}, {"enabled_state", 3}, {"operational_status", ""}},
       {{"name", "WEBProtocolService"}, {"operational_status", many}}});
  auto all = enumerate("CIM_ProtocolService");
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(ints(all[0], "OperationalStatus"), (std::vector<long long>{2, 11}));
  EXPECT_EQ(number(all[1], "EnabledState"), 3);
  EXPECT_FALSE(has(all[1], "OperationalStatus")) << "an empty list is left out";
  EXPECT_EQ(ints(all[2], "OperationalStatus"), std::vector<long long>{11})
      << "a configured service's state is live, whatever the row says";

  // A longer stored list keeps what the record holds.
  seed_services({{{"name", "HTTPProtocolService"}, {"operational_status", many}}});
  all = enumerate("CIM_ProtocolService");
  ASSERT_EQ(all.size(), 1u);
  std::vector<long long> first32;
  for (int i = 0; i < 32; ++i) first32.push_back(i % 3 == 0 ? 2 : 11);
  EXPECT_EQ(ints(all[0], "OperationalStatus"), first32);

  // A Name the module does not know fails the enumeration, not the names.
  seed_services({{{"name", "HTTPProtocolService"}}, {{"name", "FTPProtocolService"}}});
  om::Status st;
  EXPECT_TRUE(enumerate("CIM_ProtocolService", &st).empty());
  EXPECT_EQ(st.message, "Failed to Enumerate Instance");
  EXPECT_EQ(names("CIM_ProtocolService").size(), 2u);
}

TEST_F(ProtocolServices, StateChangesOfConfiguredServices) {
  // Applied in order: each starts where the one before left off.  The build
  // features play no part: they decide which redirection services exist,
  // and the KVM and media services change without them.
  features("instance_cache=1\n");
  struct Case {
    const char *service;
    int state;
    const char *section;  // the service configuration section changed
    const char *after;    // its current_state afterwards
    std::size_t waits;    // of three seconds each
  };
  const Case kCases[] = {
      {"SSHProtocolService", 3, "ssh", "0", 0},
      {"SSHProtocolService", 2, "ssh", "1", 0},
      {"SSHProtocolService", 11, "ssh", "1", 1},        // enabled: off, wait, on
      {"TelnetProtocolService", 11, "telnet", "1", 0},  // disabled: simply on
      {"HTTPSProtocolService", 3, "web", "0", 0},       // the web server's records act on web
      {"KVMProtocolService", 3, "kvm", "0", 0},
      {"CDMEDIAProtocolService", 3, "cd-media", "0", 0},
  };
  for (const Case &c : kCases) {
    waits().clear();
    Outcome o = change(c.service, c.state);
    ASSERT_TRUE(o.status.ok()) << c.service << " " << c.state << ": " << o.status.message;
    EXPECT_EQ(o.return_value, 0) << c.service;
    EXPECT_EQ(o.job_state, 7) << c.service;
    EXPECT_EQ(o.job.rfind(std::string(c.service) + "_RequestStateChange:", 0), 0u) << o.job;
    EXPECT_EQ(current_state(c.section), c.after) << c.service << " " << c.state;
    EXPECT_EQ(waits(), std::vector<unsigned long>(c.waits, 3000000ul)) << c.service;
    const CMPIInstance *s = service(c.service);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(number(s, "RequestedState"), c.state) << c.service;
  }
  EXPECT_EQ(number(service("SSHProtocolService"), "EnabledState"), 2);
  EXPECT_EQ(number(service("KVMProtocolService"), "EnabledState"), 3);
  EXPECT_EQ(number(service("HTTPSProtocolService"), "EnabledState"), 2)
      << "the web server's records keep their stored state";
}

TEST_F(ProtocolServices, BadRequestsChangeNothing) {
  const std::string before = file("/conf/svcconf.conf");
  auto args = [](const char *name, CMPIValue value, CMPIType type) {
    CMPIArgs *in = CMNewArgs(om::broker(), nullptr);
    if (name) CMAddArg(in, name, &value, type);
    return in;
  };
  CMPIValue v{};
  v.uint16 = 3;
  CMPIValue word{};
  word.string = CMNewString(om::broker(), "off", nullptr);

  // Refused before any job.
  Outcome o = invoke("SSHProtocolService", args("RequestedState", v, CMPI_uint16), "Reset");
  EXPECT_EQ(o.status.rc, CMPI_RC_ERR_METHOD_NOT_FOUND);
  EXPECT_EQ(o.status.message, "No such method available");
  // Refused by the argument checks: ReturnValue 2 ahead of the status, the
  // result left open.  The object manager passes an empty argument list
  // when the call has none.
  struct Refusal {
    CMPIArgs *in;
    CMPIrc rc;
    const char *message;
  };
  const Refusal kRefusals[] = {
      {args(nullptr, v, CMPI_uint16), CMPI_RC_ERR_FAILED, "Input Parameter is empty"},
      {args("State", v, CMPI_uint16), CMPI_RC_ERR_FAILED,
       "RequestedState parameter value is invalid"},
      {args("RequestedState", word, CMPI_string), CMPI_RC_ERR_INVALID_PARAMETER,
       "RequestedState Parameter is Invalid"},
  };
  for (const Refusal &r : kRefusals) {
    o = invoke("SSHProtocolService", r.in);
    EXPECT_EQ(o.status.rc, r.rc) << r.message;
    EXPECT_EQ(o.status.message, r.message);
    EXPECT_EQ(o.return_value, 2) << r.message;
    EXPECT_EQ(o.done, 0) << r.message;
    EXPECT_EQ(o.job, "") << r.message;
  }
  o = invoke("FTPProtocolService", args("RequestedState", v, CMPI_uint16));
  EXPECT_EQ(o.status.message, "Failed to Get Instance");
  EXPECT_EQ(o.job, "");

  // Refused under a job, which ends in Exception with its error.
  struct Case {
    const char *service;
    int state;
    const char *message;
  };
  const Case kCases[] = {
      {"SSHProtocolService", 4, "Invalid Parameter value"},
      {"SSHProtocolService", 6, "Invalid Parameter value"},
      {"CLPProtocolService", 3, "CLPSHELLD server is not running currently...!"},
  };
  for (const Case &c : kCases) {
    o = change(c.service, c.state);
    EXPECT_EQ(o.status.rc, CMPI_RC_ERR_FAILED) << c.service << " " << c.state;
    EXPECT_EQ(o.status.message, c.message);
    EXPECT_EQ(o.return_value, 2);
    EXPECT_EQ(o.job_state, 10);
    EXPECT_NE(get(error_of(o.job)), nullptr) << "the failed job's error";
  }

  // The BMC refusing the change.
  ASSERT_TRUE(bmcsim::set_fault(
      {"LIBIPMI_HL_ZOQSetServiceConf", bmcsim::FaultMode::kCompletionCode, 0xD5, -1}));
  o = change("SSHProtocolService", 3);
  EXPECT_EQ(o.status.message, "Internal Error : Failed to invoke method");
  EXPECT_EQ(o.return_value, 2);
  EXPECT_EQ(o.job_state, 10);

  // No job can be made (no temporary store): nothing is changed, the
  // answer is ReturnValue 2 with status 0 and no "Job", and the method's
  // body answers the failure.
  ASSERT_TRUE(bmcsim::clear_faults());
  std::filesystem::remove_all(root_.path() / "tmp/cimstore");
  root_.write("/tmp/cimstore", "not a folder");
  o = change("SSHProtocolService", 3);
  EXPECT_TRUE(o.status.ok()) << o.status.message;
  EXPECT_EQ(o.return_value, 2);
  EXPECT_EQ(o.job, "");
  CMPIString *keys[4] = {};
  const char *values[] = {"CIM_SPComputerSystem", "CIM_ProtocolService", "IPMI Controller 32",
                          "SSHProtocolService"};
  for (int i = 0; i < 4; ++i) keys[i] = CMNewString(om::broker(), values[i], nullptr);
  om::Recorder result;
  CMPIStatus status{CMPI_RC_OK, nullptr};
  EXPECT_EQ(PH_ProtocolServiceRequestStateChange(
                om::broker(), result, scoped("CIM_ProtocolService", "SSHProtocolService"),
                state_args(3), CMNewArgs(om::broker(), nullptr), keys, &status),
            -1);
  EXPECT_EQ(status.rc, CMPI_RC_OK);
  EXPECT_EQ(result.data().at(0).value.uint32, 2u);

  EXPECT_EQ(file("/conf/svcconf.conf"), before);
  for (const char *name : {"SSHProtocolService", "CLPProtocolService", "KVMProtocolService"})
    EXPECT_EQ(number(service(name), "RequestedState"), 5) << name;
}

TEST_F(ProtocolServices, MethodNameInAnyCaseAndThePowerHelper) {
  CMPIArgs *in = CMNewArgs(om::broker(), nullptr);
  CMPIUint16 off = 3;
  CMAddArg(in, "RequestedState", &off, CMPI_uint16);
  EXPECT_EQ(invoke("TelnetProtocolService", in, "requestSTATEchange").return_value, 0);
  EXPECT_EQ(power(2, 6), 64);
  EXPECT_EQ(power(5, 0), 1);
  EXPECT_EQ(power(5, -2), 1);
  EXPECT_EQ(power(2, 32), 0) << "32-bit wrap-around";
}

}  // namespace
