// The TCP endpoints of the default server: its configured ports and the
// listening and established connections of the fixture's connection tables
// on the BMC's own addresses, how an entry is described, the address list
// the port list is asked for, and broken connection tables.

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>

#include "NetworkRecords.h"
#include "NetworkRoot.h"

namespace nettest {
namespace {

constexpr const char *kClass = "CIM_TCPProtocolEndpoint";

std::string slurp(const std::string &file) {
  std::ifstream in(file);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class TcpEndpoints : public NetworkRoot {
 protected:
  void SetUp() override {
    NetworkRoot::SetUp();
    for (const char *table : {"tcp", "tcp6"})
      root_.write(std::string("/proc/net/") + table, slurp(fixtures() + "/" + table));
    root_.write("/etc/ssh/sshd_config", slurp(fixtures() + "/sshd_config"));
  }
  std::vector<std::string> endpoint_names(om::Status *st = nullptr) {
    std::vector<std::string> out;
    for (const CMPIObjectPath *p : names(kClass, st)) out.push_back(key(p, "Name"));
    return out;
  }
  static bool holds(const std::vector<std::string> &all, const std::string &name) {
    return std::find(all.begin(), all.end(), name) != all.end();
  }
};

TEST_F(TcpEndpoints, PortsAndConnectionsOfTheDefaultServer) {
  std::vector<std::string> all = endpoint_names();
  std::map<std::string, int> kinds;
  for (const std::string &n : all)
    for (const char *kind : {"*Configured*", "*Listening*", "*Established*"})
      if (n.find(kind) != std::string::npos) ++kinds[kind];
  // Seven configured ports (web, KVM and CD media, secure and not, and SSH)
  // on each of the six addresses; the listeners serving them; four
  // established connections (IPv4, IPv6 and an IPv4 client of an IPv6
  // socket).  The connections of another address and the one closing are
  // not the BMC's.
  EXPECT_EQ(kinds["*Configured*"], 42);
  EXPECT_EQ(kinds["*Listening*"], 24);
  EXPECT_EQ(kinds["*Established*"], 4);
  EXPECT_EQ(all.size(), 70u);
  for (const char *name : {
           "TCP*ssh*Configured*fe80::ff:fe10:2-22",
           "TCP*http*Listening*198.51.100.23-80",
           "TCP*kvm-secure*Established*192.0.2.10-7582*192.0.2.77-50412",
           "TCP*https*Established*192.0.2.10-443*192.0.2.78-50220",
           "TCP*https*Established*2001:db8:0:1::10-443*2001:db8:0:1::77-51512",
           "TCP*cd-media*Established*198.51.100.23-5120*198.51.100.40-49822",
       })
    EXPECT_TRUE(holds(all, name)) << name;
  for (const std::string &n : all) EXPECT_EQ(n.find("192.168.0.120"), std::string::npos) << n;

  // The configured SSH port, and an established connection.
  auto keys = [](const std::string &name) {
    return std::vector<std::pair<std::string, std::string>>{
        {"SystemCreationClassName", "CIM_SPComputerSystem"},
        {"CreationClassName", "CIM_TCPProtocolEndpoint"},
        {"SystemName", "IPMI Controller 32"},
        {"Name", name}};
  };
  om::Status st;
  const CMPIInstance *ssh = get(path(kClass, keys("TCP*ssh*Configured*192.0.2.10-22")), &st);
  ASSERT_NE(ssh, nullptr) << st.message;
  EXPECT_EQ(prop(ssh, "NameFormat"), "TCP*ServiceName*Type*LocalIP-LocalPort");
  EXPECT_EQ(prop(ssh, "ElementName"), "TCP Endpoint for configured port 22");
  EXPECT_EQ(number(ssh, "PortNumber"), 22);
  EXPECT_EQ(number(ssh, "ProtocolIFType"), 4111);
  EXPECT_EQ(number(ssh, "EnabledState"), 2);
  const CMPIInstance *kvm =
      get(path(kClass, keys("TCP*kvm-secure*Established*192.0.2.10-7582*192.0.2.77-50412")), &st);
  ASSERT_NE(kvm, nullptr) << st.message;
  EXPECT_EQ(prop(kvm, "NameFormat"), "TCP*ServiceName*Type*LocalIP-LocalPort*RemoteIP-RemotePort");
  EXPECT_EQ(prop(kvm, "ElementName"), "TCP Endpoint for established port 7582");
  EXPECT_EQ(get(path(kClass, keys("TCP*ssh*Configured*192.0.2.99-22")), &st), nullptr);
  EXPECT_EQ(enumerate(kClass).size(), 70u);

  // SSH listens where sshd_config says.
  root_.write("/etc/ssh/sshd_config", "Port 2222\n");
  all = endpoint_names();
  EXPECT_TRUE(holds(all, "TCP*ssh*Configured*192.0.2.10-2222"));
  EXPECT_FALSE(holds(all, "TCP*ssh*Configured*192.0.2.10-22"));
}

TEST_F(TcpEndpoints, AnEntryIsDescribedByTheFirstWordItHolds) {
  struct Case {
    const char *name;
    const char *element;
    bool local;  // the name format without the remote end
  } cases[] = {
      {"TCP*ssh*Configured*192.0.2.10-22", "TCP Endpoint for configured port 22", true},
      {"TCP*x*Listening*local-22", "TCP Endpoint for listening port 22", true},
      {"TCP*x*local*remote-22", "TCP Endpoint for local port 22", false},
      {"TCP*x*remote*Established-22", "TCP Endpoint for remote port 22", false},
      {"TCP*x*Established*a-22*b-1", "TCP Endpoint for established port 22", false},
      {"TCP*x*configured*LISTENING-22", "", false},  // the words are case-sensitive
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    TCPProtocolEndpointRecord r{};
    std::strcpy(r.Name, c.name);
    PH_Fill_TCPProtocolEndpoint(&r, 22);
    EXPECT_STREQ(r.ElementName, c.element);
    EXPECT_STREQ(r.NameFormat, c.local
                                   ? "TCP*ServiceName*Type*LocalIP-LocalPort"
                                   : "TCP*ServiceName*Type*LocalIP-LocalPort*RemoteIP-RemotePort");
    EXPECT_EQ(r.PortNumber, 22u);
  }
}

TEST_F(TcpEndpoints, TheAddressListHoldsTheBmcsUsableAddresses) {
  auto bmc = default_bmc();
  bmc["lan"]["channels"][0]["ipv6"]["addresses"].push_back(
      {{"address", "::1"}, {"prefix", 128}, {"kind", "slaac"}});
  bmc["lan"]["channels"][1]["ipv4"]["address"] = "0.0.0.0";
  reseed(bmc);
  char **list = nullptr;
  int count = 0;
  ASSERT_EQ(PH_RetrieveAllIPAddressesFromIPMI(&list, &count), 0);
  std::vector<std::string> texts(list, list + count);
  EXPECT_EQ(texts, (std::vector<std::string>{"192.0.2.10", "2001:db8:0:1::10", "fe80::ff:fe10:1",
                                             "2001:db8:0:8::23", "fe80::ff:fe10:2"}));

  // Appending: no empty text; a long one cut to its 128 bytes; a failed
  // read frees the list.
  EXPECT_EQ(PH_AddIPtoList(&list, &count, ""), -1);
  EXPECT_EQ(PH_AddIPtoList(&list, &count, nullptr), -1);
  EXPECT_EQ(count, 5);
  ASSERT_EQ(PH_AddIPtoList(&list, &count, std::string(300, 'a').c_str()), 0);
  EXPECT_EQ(std::string(list[5]), std::string(127, 'a'));
  ASSERT_TRUE(
      bmcsim::set_fault({"LIBIPMI_HL_GetAllIPv6Addresses", bmcsim::FaultMode::kFail, -1, -1}));
  EXPECT_EQ(PH_RetrieveAllIPAddressesFromIPMI(&list, &count), -1);
  EXPECT_EQ(list, nullptr);
  EXPECT_EQ(count, 0);
  om::Status st;
  EXPECT_TRUE(names(kClass, &st).empty());
  EXPECT_EQ(st.message, "Failed to Enumerate Instance Names");
  ASSERT_TRUE(bmcsim::clear_faults());
  PH_FreeIPList(&list, &count);
}

TEST_F(TcpEndpoints, BrokenConnectionTablesAreReadForWhatTheyHold) {
  // Lines of no known shape, an over-long one, states the list does not
  // describe (closing, an unknown one, one too wide to be a state) around
  // one good connection; an IPv6 table that is missing.
  std::string table =
      "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  "
      "timeout inode\n"
      "   0: 0A0200C0:01BB\n"
      "   1: 0A0200C0:01BB 4D0200C0:C4E0 0B 00000000:00000000 00:00000000 00000000 0 0 1 1\n"
      "   2: 0A0200C0:01BB 4D0200C0:C4E1 7F 00000000:00000000 00:00000000 00000000 0 0 1 1\n"
      "   3: 0A0200C0:01BB 4D0200C0:C4E2 101 00000000:00000000 00:00000000 00000000 0 0 1 1\n"
      "   4: 0A0200C0:01BB:01BB 4D0200C0:C4E3 01 0:0 0:0 0 0 0 1\n" +
      std::string(100000, 'x') + "\n" +
      "   5: 0A0200C0:01BB 4D0200C0:C4E4 01 00000000:00000000 00:00000000 00000000 0 0 1 1 " +
      std::string(5000, '0') + "\n";
  root_.write("/proc/net/tcp", table);
  std::filesystem::remove(root_.path() / "proc/net/tcp6");
  std::vector<std::string> established, listening;
  for (const std::string &n : endpoint_names()) {
    if (n.find("*Established*") != std::string::npos) established.push_back(n);
    if (n.find("*Listening*") != std::string::npos) listening.push_back(n);
  }
  EXPECT_EQ(established,
            std::vector<std::string>{"TCP*https*Established*192.0.2.10-443*192.0.2.77-50404"});
  EXPECT_TRUE(listening.empty());

  // No connection table at all: the configured ports remain.
  std::filesystem::remove(root_.path() / "proc/net/tcp");
  EXPECT_EQ(endpoint_names().size(), 42u);
}

}  // namespace
}  // namespace nettest
