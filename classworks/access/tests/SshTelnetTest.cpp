// The SSH and Telnet classes: endpoints from the connection table on the
// configured port (sshd_config, resp. the service configuration file), gets
// of one connection by its Name, capabilities from the store and the
// built-in capabilities and setting data.

#include <nlohmann/json.hpp>

#include "AccessRoot.h"
#include "SshTelnetClasses.h"
#include "proc_net.h"

namespace {

using accesstest::AccessRoot;

// ssh_name and the Telnet names in the tests spell this address out again, so a change here has to
// be made there too.
constexpr const char *kBmc = "192.168.0.120";

// The fixture prepares the two inputs these classes are read from under the test's root, the TCP
// connection table and the SSH rows of the store, and turns an enumeration into a list of names
// that can be compared.
class SshTelnet : public AccessRoot {
 protected:
  // Established connections from the client to the BMC's ports.
  void connections(const std::vector<std::pair<int, int>> &local_remote_ports) {
    // A call builds a whole table from the heading down, so a test lists in one call the
    // connections it wants.
    std::string table = proc_net::kTcpHeading;
    int slot = 0;
    // Slot 0 is a listening socket on port 22 with no peer. The expected lists below never name
    // it, which pins that a listener is no endpoint.
    table += proc_net::line(slot++, "0.0.0.0", 22, "0.0.0.0", 0, proc_net::kListen);
    for (auto [local, remote] : local_remote_ports)
      table += proc_net::line(slot++, kBmc, local, "192.168.0.50", remote, proc_net::kEstablished);
    root_.write("/proc/net/tcp", table);
  }
  // The enumeration's order is kept, so comparing the result with a list checks the order as well
  // as the names.
  std::vector<std::string> endpoint_names(const char *cls, om::Status *st = nullptr) {
    std::vector<std::string> out;
    for (const CMPIInstance *i : enumerate(cls, st)) out.push_back(prop(i, "Name"));
    return out;
  }
  // Two tables are carried over from the shared fixture and the SSH capabilities are replaced by
  // the rows given, so a test controls those rows without losing the rest it runs on.
  void seed_capabilities(const nlohmann::json &rows) {
    nlohmann::json store =
        nlohmann::json::parse(accesstest::slurp(accesstest::fixture("store.json")));
    nlohmann::json main = {{"ipmi_session_info", store["main"]["ipmi_session_info"]},
                           {"device", store["main"]["device"]},
                           {"sshcapabilities", rows}};
    std::string path = (root_.path() / "store-fixture.json").string();
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before seed reads it.
    std::ofstream(path) << nlohmann::json{{"main", main}}.dump();
    // A failing ASSERT returns from this helper, which therefore has to be void; the calling test
    // goes on with its next line.
    ASSERT_EQ(smashstore::seed(path), "");
  }
};

std::string ssh_name(int local, int remote) {
  return "SSHProtocolEndpoint*192.168.0.120-" + std::to_string(local) + "*192.168.0.50-" +
         std::to_string(remote);
}

TEST_F(SshTelnet, SshEndpointsAreTheConnectionsOnTheConfiguredPort) {
  // Ports 22, 2222 and 23 have different clients, so the names show which port a configuration
  // selected.
  connections({{22, 40001}, {22, 40002}, {2222, 40003}, {23, 40004}});
  struct Case {
    std::string config;
    std::vector<std::string> names;
  };
  // The line is over 3000 characters long and its tail looks like a Port setting. Reading it in
  // pieces could take that tail for a line of its own; the expected port is the 22 of the real
  // line after it.
  const std::string long_line = "Banner " + std::string(3000, 'b') + " Port 2222\n";
  // Among several Port lines the last that parses wins, so 2222 followed by 22 lists the two
  // connections on 22. A file that yields no port gives an empty list and still a good status.
  const Case kCases[] = {
      {"Port 22\n", {ssh_name(22, 40001), ssh_name(22, 40002)}},
      {"Port 2222\n", {ssh_name(2222, 40003)}},
      {"Port=2222\n", {ssh_name(2222, 40003)}},
      {"Port 2222\nPort 22\n", {ssh_name(22, 40001), ssh_name(22, 40002)}},
      {"#Port 2222\n", {ssh_name(2222, 40003)}},
      {"Port 2222\n# Port 22\n", {ssh_name(2222, 40003)}},  // refused: the last that parses
      {"GatewayPorts no\n", {}},
      {"Port\n", {}},
      {"", {}},
      {long_line + "Port 22\n", {ssh_name(22, 40001), ssh_name(22, 40002)}},
  };
  for (const Case &c : kCases) {
    // The connections stay as they are while this file changes, so a case passes only if the
    // enumeration reads the port afresh.
    root_.write("/etc/ssh/sshd_config", c.config);
    om::Status st;
    EXPECT_EQ(endpoint_names("CIM_SSHProtocolEndpoint", &st), c.names) << c.config.substr(0, 40);
    EXPECT_TRUE(st.ok()) << st.message;
  }
  // The file still holds the last case, whose effective port is 22, so connection 40001 is there
  // to be found.
  const CMPIInstance *e = named("CIM_SSHProtocolEndpoint", ssh_name(22, 40001));
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(prop(e, "OtherTypeDescription"), "SSH");
  EXPECT_EQ(ints(e, "EnabledSSHVersions"), (std::vector<long long>{2, 3}));
  EXPECT_EQ(number(e, "Compression"), 1);
  EXPECT_EQ(number(e, "IdleTimeout"), 0);

  // A missing file is not the same as one that sets no port: it fails the enumeration instead of
  // giving an empty list.
  std::filesystem::remove(root_.path() / "etc/ssh/sshd_config");
  om::Status st;
  EXPECT_TRUE(enumerate("CIM_SSHProtocolEndpoint", &st).empty());
  EXPECT_EQ(st.message, "Failed to Enumerate Instances");
}

TEST_F(SshTelnet, EndpointGetsFindOneLiveConnectionByItsName) {
  connections({{22, 40001}, {23, 40004}});
  struct Case {
    const char *cls;
    std::string name;
    bool found;
  };
  const std::string telnet = "TelnetProtocolEndpoint*192.168.0.120-23*192.168.0.50-40004";
  // A name has to match a live connection in full and in letter case. The refused ones differ in
  // case, client port, service or form, and some carry shell syntax or are far longer than a real
  // name.
  const Case kCases[] = {
      {"CIM_SSHProtocolEndpoint", ssh_name(22, 40001), true},
      {"CIM_SSHProtocolEndpoint", "sshprotocolendpoint*192.168.0.120-22*192.168.0.50-40001", false},
      {"CIM_SSHProtocolEndpoint", ssh_name(22, 40009), false},  // closed
      {"CIM_SSHProtocolEndpoint", ssh_name(23, 40004), false},  // not on the SSH port
      {"CIM_SSHProtocolEndpoint", "SSHProtocolEndpoint*$(touch /tmp/x)-22*;reboot-1", false},
      {"CIM_SSHProtocolEndpoint", "SSHProtocolEndpoint", false},
      {"CIM_TelnetProtocolEndpoint", telnet, true},
      {"CIM_TelnetProtocolEndpoint", "TelnetProtocolEndpoint*192.168.0.120-23*192.168.0.50-1",
       false},
      {"CIM_TelnetProtocolEndpoint", "TelnetProtocolEndpoint*`reboot`-23*x-40004", false},
      {"CIM_TelnetProtocolEndpoint", std::string(400, '*'), false},
      {"CIM_TelnetProtocolEndpoint", ssh_name(22, 40001), false},
  };
  for (const Case &c : kCases) {
    om::Status st;
    const CMPIInstance *i = get(scoped(c.cls, c.name), &st);
    EXPECT_EQ(i != nullptr, c.found) << c.cls << " " << c.name;
    if (i) {
      EXPECT_EQ(prop(i, "Name"), c.name);
    } else {
      EXPECT_EQ(st.message, "Failed to Get Instance") << c.name;
    }
  }
  // Names are compared as data, so the command text inside one of them must leave no file in the
  // root.
  EXPECT_FALSE(std::filesystem::exists(root_.path() / "tmp/x"));

  // A get answers what the enumeration lists: the connections on the port
  // sshd_config names, and none without the file.
  root_.write("/etc/ssh/sshd_config", "Port 23\n");
  // The same name was refused above while the SSH port was 22; with port 23 configured, the
  // connection from 40004 counts as an SSH one.
  EXPECT_NE(get(scoped("CIM_SSHProtocolEndpoint", ssh_name(23, 40004))), nullptr);
  EXPECT_EQ(get(scoped("CIM_SSHProtocolEndpoint", ssh_name(22, 40001))), nullptr);
  std::filesystem::remove(root_.path() / "etc/ssh/sshd_config");
  EXPECT_EQ(get(scoped("CIM_SSHProtocolEndpoint", ssh_name(23, 40004))), nullptr);
}

TEST_F(SshTelnet, TelnetEndpointsAreTheSessionsOnTheTelnetPort) {
  connections({{23, 40004}, {23, 40005}, {22, 40001}});
  auto names = endpoint_names("CIM_TelnetProtocolEndpoint");
  ASSERT_EQ(names.size(), 2u);
  EXPECT_EQ(names[0], "TelnetProtocolEndpoint*192.168.0.120-23*192.168.0.50-40004");
  EXPECT_EQ(names[1], "TelnetProtocolEndpoint*192.168.0.120-23*192.168.0.50-40005");
  const CMPIInstance *e = enumerate("CIM_TelnetProtocolEndpoint")[0];
  EXPECT_EQ(ints(e, "EnabledTerminalModes"), (std::vector<long long>{2, 3}));
  EXPECT_EQ(number(e, "TerminalMode"), 3);
  EXPECT_EQ(prop(e, "EscapeCharacter"), "~");
  EXPECT_EQ(prop(e, "OtherTypeDescription"), "Telnet");

  // No Telnet port configured: no session, and no failure.
  root_.write("/conf/svcconf.conf", "[ssh]\ncurrent_state = 1\nnonscecure_port = 22\n");
  // The status tells the two empty results apart: a service file without a Telnet section is a
  // good answer, a missing file is a failure.
  om::Status st;
  EXPECT_TRUE(enumerate("CIM_TelnetProtocolEndpoint", &st).empty());
  EXPECT_TRUE(st.ok());
  std::filesystem::remove(root_.path() / "conf/svcconf.conf");
  EXPECT_TRUE(enumerate("CIM_TelnetProtocolEndpoint", &st).empty());
  // The text ends in the singular here, while the SSH class says "Instances"; the comparison is
  // exact.
  EXPECT_EQ(st.message, "Failed to Enumerate Instance");
}

TEST_F(SshTelnet, TelnetFillTakesTheSessionsModes) {
  TelnetSessionInfo session{};
  // One mode in a longer list leaves room for the end mark, which is why entry 1 is expected to be
  // -1.
  session.terminal_modes[0] = 2;
  session.terminal_mode_count = 1;
  // The values 1 to 6 take up the whole list, so no place is left for a -1 and entry 5 must still
  // hold 6. Code that reads the list has to stop at its size as well as at -1.
  for (int i = 0; i < 6; ++i) session.char_display_modes[i] = i + 1;
  session.char_display_mode_count = 6;  // as many as the record's list holds
  session.terminal_mode = 2;
  std::strcpy(session.escape_character, "^]");
  TelnetProtocolEndpointRecord r{};
  EXPECT_EQ(PH_Fill_TelnetProtocolEndpoint(&r, session), 0);
  EXPECT_EQ(r.EnabledTerminalModes[0], 2);
  EXPECT_EQ(r.EnabledTerminalModes[1], -1);
  EXPECT_EQ(r.EnabledCharacterDisplayModes[4], 5);
  EXPECT_EQ(r.EnabledCharacterDisplayModes[5], 6) << "a full list keeps its last value";
  EXPECT_STREQ(r.EscapeCharacter, "^]");
  EXPECT_EQ(r.TerminalMode, 2);
}

TEST_F(SshTelnet, SshCapabilitiesFromTheStore) {
  // The key is matched ignoring case, but the published InstanceID has the stored spelling and not
  // the one asked for.
  const CMPIInstance *c = get(by_id("CIM_SSHCapabilities", "sshCAPABILITIES1"));
  ASSERT_NE(c, nullptr) << "found ignoring case";
  EXPECT_EQ(prop(c, "InstanceID"), "SSHCapabilities1");
  EXPECT_EQ(ints(c, "SupportedSSHVersions"), (std::vector<long long>{2, 3}));
  EXPECT_FALSE(has(c, "MaxElementNameLen"));

  std::string algorithms;
  // Builds "2,3,...,21", twenty values, four more than the sixteen the record keeps.
  for (int i = 0; i < 20; ++i) algorithms += (i ? "," : "") + std::to_string(i + 2);
  seed_capabilities({{{"instance_id", "SSHCapabilities1"},
                      {"element_name_edit_supported", 1},
                      {"requested_states_supported", ""},
                      {"supported_ssh_versions", "1,2,3,4,5,6,7,8,9"},
                      {"supported_encryption_algorithms", algorithms}}});
  c = named("CIM_SSHCapabilities", "SSHCapabilities1");
  ASSERT_NE(c, nullptr);
  // The length is published once the row says that name edits are supported; with the fixture's
  // own row the property was absent.
  EXPECT_EQ(number(c, "MaxElementNameLen"), 256);
  EXPECT_FALSE(has(c, "RequestedStatesSupported"));
  // Longer stored lists keep as many values as the record holds: 8 and 16.
  EXPECT_EQ(ints(c, "SupportedSSHVersions"), (std::vector<long long>{1, 2, 3, 4, 5, 6, 7, 8}));
  std::vector<long long> first16;
  // The first sixteen of the twenty are 2 to 17, so the list is cut at its end and not refused.
  for (int i = 0; i < 16; ++i) first16.push_back(i + 2);
  EXPECT_EQ(ints(c, "SupportedEncryptionAlgorithms"), first16);
  EXPECT_EQ(get(by_id("CIM_SSHCapabilities", "SSHCapabilities2")), nullptr);
}

TEST_F(SshTelnet, BuiltInInstances) {
  const CMPIInstance *ssh = get(by_id("CIM_SSHSettingData", "SSHSettingData1"));
  ASSERT_NE(ssh, nullptr);
  EXPECT_EQ(number(ssh, "SSHVersion"), 3);
  // Built-in instances compare their identifiers exactly, unlike the stored SSH capabilities,
  // which are found in any letter case.
  EXPECT_EQ(get(by_id("CIM_SSHSettingData", "sshsettingdata1")), nullptr) << "case-sensitive";

  // A session is live here, and the endpoint of such a session reads TerminalMode 3; the setting
  // data must still say 2.
  connections({{23, 40004}});
  const CMPIInstance *setting = get(by_id("CIM_TelnetSettingData", "TelnetSettingData"));
  ASSERT_NE(setting, nullptr);
  EXPECT_EQ(number(setting, "TerminalMode"), 2) << "whatever the sessions use";
  EXPECT_EQ(number(setting, "AddressOrigin"), 0);
  const CMPIInstance *caps = get(by_id("CIM_TelnetCapabilities", "TelnetCapabilities1"));
  ASSERT_NE(caps, nullptr);
  EXPECT_EQ(number(caps, "MaxListeningPorts"), 1);
  EXPECT_EQ(ints(caps, "SupportedTerminalModes"), (std::vector<long long>{2, 3}));
  EXPECT_FALSE(has(caps, "MaxElementNameLen"));
  EXPECT_EQ(get(by_id("CIM_TelnetCapabilities", "telnetcapabilities1")), nullptr);
}

}  // namespace
