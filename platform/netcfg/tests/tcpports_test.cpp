// libtcpports against the default simulated server and connection tables
// written into the root: the port list of the BMC's addresses, ports by
// service name, and the established connections of the SSH hooks.

#include "tcpports.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "proc_net.h"
#include "sim_root.h"

namespace {

using proc_net::kEstablished;
using proc_net::kListen;

// Each test starts from a new root that holds both the seeded server and two connection tables, so
// the service names come from the BMC while the live connections come from the files written here.
class TcpPorts : public SimRoot {
 protected:
  void SetUp() override {
    // The base must run first: it seeds the service configuration that the port lookups read and
    // opens the session.
    SimRoot::SetUp();
    using proc_net::line;
    // Each row takes a different path through the list builder: a wildcard listener, a connection
    // on a BMC address, one on an address outside the list, and a listener on a port that no
    // service claims.
    root_.write("/proc/net/tcp",
                std::string(proc_net::kTcpHeading) +
                    line(0, "0.0.0.0", 2222, "0.0.0.0", 0, kListen) +
                    line(1, "192.0.2.10", 2222, "198.51.100.7", 50122, kEstablished) +
                    line(2, "10.9.9.9", 2222, "10.9.9.1", 40000, kEstablished) +
                    line(3, "192.0.2.10", 8080, "0.0.0.0", 0, kListen));
    root_.write("/proc/net/tcp6",
                std::string(proc_net::kTcp6Heading) + line(0, "::", 80, "::", 0, kListen) +
                    line(1, "::", 2222, "::", 0, kListen) +
                    line(2, "::ffff:192.0.2.10", 2222, "::ffff:203.0.113.5", 61000, kEstablished) +
                    line(3, "2001:db8:0:1::10", 2222, "2001:db8::99", 51000, kEstablished));
  }

  // The list's nodes as "service|port|address" texts; frees the list.
  static std::set<std::string> texts(Ports_list *list) {
    // A set ignores order, so the order of the nodes is checked separately in
    // ConfiguredEntriesComeFirst.
    std::set<std::string> out;
    for (auto *p = list; p; p = p->next)
      out.insert(std::string(p->Service) + "|" + std::to_string(p->Port) + "|" + p->Address);
    // The texts were copied into strings above, so the nodes can go before the set is returned.
    free_Ports_list(list);
    return out;
  }
};

TEST_F(TcpPorts, PortListOfTheBmcAddresses) {
  char v4[] = "192.0.2.10", v6[] = "2001:db8:0:1::10";
  char *addresses[] = {v4, v6};
  Ports_list *list = nullptr;
  // The 2222 passed here replaces the BMC's own SSH port, which is why live entries on 2222 are
  // named ssh below.
  ASSERT_EQ(TCP_GetPortsList(&list, 2222, addresses, 2), 0);
  std::set<std::string> expected;
  // Configured: the enabled services (web, KVM, CD media, SSH on the port
  // given) on each address; floppy, hard-disk media and Telnet are disabled.
  for (const char *a : {"192.0.2.10", "2001:db8:0:1::10"})
    for (auto [name, port] : std::vector<std::pair<std::string, int>>{{"http", 80},
                                                                      {"https", 443},
                                                                      {"kvm", 7578},
                                                                      {"kvm-secure", 7582},
                                                                      {"cd-media", 5120},
                                                                      {"cd-media-secure", 5124},
                                                                      {"ssh", 2222}})
      expected.insert(name + "*Configured|" + std::to_string(port) + "|" + a + "-" +
                      std::to_string(port));
  // A port without a configured service falls back to the name tcp, as 8080 does.
  expected.insert({
      // 0.0.0.0:2222 serves the IPv4 address; :::2222 both (listed once).
      "ssh*Listening|2222|192.0.2.10-2222",
      "ssh*Listening|2222|2001:db8:0:1::10-2222",
      "tcp*Listening|8080|192.0.2.10-8080",
      "http*Listening|80|192.0.2.10-80",
      "http*Listening|80|2001:db8:0:1::10-80",
      // Established on the BMC's addresses; an IPv4 peer of an IPv6 socket
      // shows as IPv4; the connection on another address is not the BMC's.
      "ssh*Established|2222|192.0.2.10-2222*198.51.100.7-50122",
      "ssh*Established|2222|192.0.2.10-2222*203.0.113.5-61000",
      "ssh*Established|2222|2001:db8:0:1::10-2222*2001:db8::99-51000",
  });
  EXPECT_EQ(texts(list), expected);
}

TEST_F(TcpPorts, ConfiguredEntriesComeFirst) {
  char v4[] = "192.0.2.10";
  char *addresses[] = {v4};
  Ports_list *list = nullptr;
  // Port 0 removes the BMC's ssh record and adds none in its place, so the live entries on 2222
  // are named tcp in this list.
  ASSERT_EQ(TCP_GetPortsList(&list, 0, addresses, 1), 0);
  ASSERT_NE(list, nullptr);
  // The web service heads the service table and its nonsecure port is added before the secure one.
  EXPECT_STREQ(list->Service, "http*Configured");
  bool ssh_configured = false, seen_other = false, order_ok = true;
  for (auto *p = list; p; p = p->next) {
    std::string s = p->Service;
    ssh_configured |= s == "ssh*Configured";
    bool configured = s.find("*Configured") != std::string::npos;
    if (!configured) seen_other = true;
    // seen_other stays set after the first live entry, so a configured entry anywhere behind it
    // clears order_ok.
    if (configured && seen_other) order_ok = false;
  }
  EXPECT_FALSE(ssh_configured) << "SSH port 0: SSH not configured";
  EXPECT_TRUE(order_ok);
  free_Ports_list(list);
}

TEST_F(TcpPorts, NoAddressesNoEntries) {
  // A non-null start value, never dereferenced, shows that the call itself sets the list to null.
  Ports_list *list = reinterpret_cast<Ports_list *>(this);
  EXPECT_EQ(TCP_GetPortsList(&list, 22, nullptr, 0), 0);
  EXPECT_EQ(list, nullptr);
  // A count of 1 without an array is refused before any address is read.
  EXPECT_EQ(TCP_GetPortsList(&list, 22, nullptr, 1), -1);
  EXPECT_EQ(TCP_GetPortsList(nullptr, 22, nullptr, 0), -1);
}

// This lookup takes no SSH port from the caller, so ssh gives the BMC's 22. Disabled and unknown
// services fail alike and leave the port untouched, hence the expected 0.
TEST_F(TcpPorts, PortByServiceName) {
  struct Case {
    const char *service;
    int result, port;
  } cases[] = {{"https", 0, 443}, {"kvm-secure", 0, 7582}, {"ssh", 0, 22},
               {"telnet", -1, 0}, {"fd-media", -1, 0},     {"gopher", -1, 0}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.service);
    int port = 0;
    EXPECT_EQ(TCP_GetPortByName(c.service, &port), c.result);
    EXPECT_EQ(port, c.port);
  }
}

TEST_F(TcpPorts, EstablishedConnectionsOnAPort) {
  Netdata_list *list = nullptr;
  int port = 2222;
  ASSERT_EQ(PEP_GetPortFromNetstat(&list, &port), 0);
  std::vector<std::string> got;
  for (auto *n = list; n; n = n->next)
    got.push_back(std::string(n->LocalAddress) + "-" + std::to_string(n->LocalPort) + "*" +
                  n->RemoteAddress + "-" + std::to_string(n->RemotePort));
  free_Netdata_list(list);
  // The vector also fixes the order: IPv4 table first, then the IPv6 table, each in file order.
  EXPECT_EQ(got,
            (std::vector<std::string>{
                "192.0.2.10-2222*198.51.100.7-50122", "10.9.9.9-2222*10.9.9.1-40000",
                "192.0.2.10-2222*203.0.113.5-61000", "2001:db8:0:1::10-2222*2001:db8::99-51000"}));
  port = 9;
  // No match is still a success, and the pointer left over from the freed list must be overwritten
  // with null.
  ASSERT_EQ(PEP_GetPortFromNetstat(&list, &port), 0);
  EXPECT_EQ(list, nullptr);
}

// Addresses match by value, not spelling: 2001:DB8:0:1:0:0:0:10 finds 2001:db8:0:1::10. Doubled
// stars are accepted, but a remote port off by one, 50123 for 50122, finds nothing.
TEST_F(TcpPorts, ConnectionOfAnEndpointName) {
  struct Case {
    const char *name;
    int result;
    const char *remote;
  } cases[] = {
      {"SSHProtocolEndpoint*192.0.2.10-2222*198.51.100.7-50122", 0, "198.51.100.7"},
      {"SSHProtocolEndpoint**192.0.2.10-2222**203.0.113.5-61000", 0, "203.0.113.5"},
      {"SSHProtocolEndpoint*2001:DB8:0:1:0:0:0:10-2222*2001:db8::99-51000", 0, "2001:db8::99"},
      {"SSHProtocolEndpoint*192.0.2.10-2222*198.51.100.7-50123", -1, ""},
      {"SSHProtocolEndpoint*0.0.0.0-2222*0.0.0.0-0", -1, ""},  // a listener
      {"SSHProtocolEndpoint*192.0.2.10-22x*198.51.100.7-50122", -1, ""},
      {"SSHProtocolEndpoint*192.0.2.10-70000*198.51.100.7-50122", -1, ""},
      {"SSHProtocolEndpoint*bmc-2222*198.51.100.7-50122", -1, ""},
      {"SSHProtocolEndpoint", -1, ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // A zeroed node for each case keeps an earlier match from showing up as the remote address of
    // a failed one.
    Netdata_list node{};
    EXPECT_EQ(PEP_IsConnectionEstablished(c.name, &node), c.result);
    EXPECT_STREQ(node.RemoteAddress, c.remote);
    EXPECT_EQ(node.next, nullptr);
  }
  Netdata_list node{};
  EXPECT_EQ(PEP_IsConnectionEstablished(nullptr, &node), -1);
}

}  // namespace
