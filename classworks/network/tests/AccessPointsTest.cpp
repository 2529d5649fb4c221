// The remote service access points of the default server: gateways, the
// DNS and DHCP servers of the DHCP interface and the remote media server,
// what each source leaves out, and the reads that fail the list.

#include <filesystem>

#include "NetworkRoot.h"

namespace nettest {
namespace {

constexpr const char *kClass = "CIM_RemoteServiceAccessPoint";

class AccessPoints : public NetworkRoot {
 protected:
  AccessPoints() {
    features_ +=
        "CONFIG_WVX_FEATURE_MEDIA_REDIRECTION_PROFILE=y\n"
        "CONFIG_WVX_FEATURE_RMEDIA_SUPPORT=y\n";
  }
  void SetUp() override {
    NetworkRoot::SetUp();
    media_ = testing_support::read_json(fixtures() + "/vmedia.json");
  }
  void write_media() { root_.write("/conf/vmedia.json", media_.dump()); }

  // "Name AccessInfo InfoFormat AccessContext" of every access point (the
  // common "RemoteServiceAccessPoint:" taken off the names).
  std::vector<std::string> points(om::Status *st = nullptr) {
    std::vector<std::string> out;
    for (const CMPIInstance *p : enumerate(kClass, st)) {
      std::string name = prop(p, "Name");
      EXPECT_EQ(name.rfind("RemoteServiceAccessPoint:", 0), 0u) << name;
      out.push_back(name.substr(25) + " " + prop(p, "AccessInfo") + " " +
                    std::to_string(number(p, "InfoFormat")) + " " +
                    std::to_string(number(p, "AccessContext")));
    }
    return out;
  }

  nlohmann::json media_;
};

const std::vector<std::string> kDefault = {
    "Gateway*Channel-1*eth0-4 192.0.2.1 3 2",
    "Gateway*Channel-1*eth0-6 2001:db8:0:1::1 4 2",
    "Gateway*Channel-8*eth1-4 198.51.100.1 3 2",
    "DNS-1*Channel-8*eth1-4 192.0.2.53 3 3",
    "DNS-2*Channel-8*eth1-4 192.0.2.54 3 3",
    "DNS-3*Channel-8*eth1-6 2001:db8:0:1::53 4 3",
    "DHCPServer*Channel-8*eth1-4 198.51.100.1 3 6",
    "DHCPServer*Channel-8*eth1-6 2001:db8:0:8::1 4 6",
};

TEST_F(AccessPoints, TheServicesOfTheDefaultServer) {
  // eth0 runs static addresses: its gateways only.  eth1 runs DHCP: its
  // IPv4 gateway, the BMC's DNS servers and both DHCP servers; its IPv6
  // gateway is ::.
  write_media();
  std::vector<std::string> expected = kDefault;
  expected.insert(expected.begin(), "Other*MediaRedirection*RemoteMediaRedirection 192.0.2.80 3 1");
  EXPECT_EQ(points(), expected);

  const CMPIInstance *media = enumerate(kClass).at(0);
  EXPECT_EQ(prop(media, "ElementName"), "Remote Media Redirection Endpoint");
  EXPECT_EQ(prop(media, "OtherAccessContext"), "Media Redirection Destination");
  const CMPIInstance *dns = enumerate(kClass).at(4);
  EXPECT_EQ(prop(dns, "ElementName"), "DHCP Assigned DNS Server 1");
  EXPECT_FALSE(has(dns, "OtherAccessContext"));

  // Names and gets agree with the enumeration.
  EXPECT_EQ(names(kClass).size(), expected.size());
  om::Status st;
  auto keys = [](const char *name) {
    return std::vector<std::pair<std::string, std::string>>{
        {"Name", name},
        {"SystemCreationClassName", "CIM_SPComputerSystem"},
        {"CreationClassName", "CIM_RemoteServiceAccessPoint"},
        {"SystemName", "IPMI Controller 32"}};
  };
  const CMPIInstance *got =
      get(path(kClass, keys("RemoteServiceAccessPoint:DHCPServer*Channel-8*eth1-6")), &st);
  ASSERT_NE(got, nullptr) << st.message;
  EXPECT_EQ(prop(got, "ElementName"), "DHCPv6 Server Address");
  EXPECT_EQ(get(path(kClass, keys("RemoteServiceAccessPoint:DNS-4*Channel-8*eth1-4")), &st),
            nullptr);
  EXPECT_EQ(st.message, "Failed to Get Instance");
}

TEST_F(AccessPoints, TheRemoteMediaServerOnlyWhileAMediumIsInUse) {
  media_["rmedia"]["cd"]["in_use"] = nullptr;
  write_media();
  EXPECT_EQ(points(), kDefault);
  media_["rmedia"]["hd"]["in_use"] = 1;
  media_["rmedia"]["hd"]["server"] = "2001:db8::80";
  write_media();
  EXPECT_EQ(points().at(0), "Other*MediaRedirection*RemoteMediaRedirection 2001:db8::80 4 1");
  media_["vmedia"]["rmedia_enable"] = 0;
  write_media();
  EXPECT_EQ(points(), kDefault);

  // Without remote media support the configuration is not read at all.
  features_ = "instance_cache=1\nCONFIG_WVX_FEATURE_MEDIA_REDIRECTION_PROFILE=y\n";
  root_.write("/etc/buildopts.conf", features_);
  std::filesystem::remove(root_.path() / "conf/vmedia.json");
  EXPECT_EQ(points(), kDefault);
}

TEST_F(AccessPoints, WhatEachSourceLeavesOut) {
  auto bmc = default_bmc();
  auto &eth0 = bmc["lan"]["channels"][0];
  auto &eth1 = bmc["lan"]["channels"][1];
  eth0["ipv6"]["gateway"] = "::1";      // a loopback gateway is none
  eth1["ipv4"]["address"] = "0.0.0.0";  // no IPv4 address: no gateway, DNS, DHCPv4
  eth1["ipv6"]["gateway"] = "2001:db8:0:8::1";
  bmc["dns"]["servers"] = {"0.0.0.0", "10.0.0.2", "10.0.0.3"};
  media_["rmedia"]["cd"]["in_use"] = nullptr;
  write_media();
  reseed(bmc);
  EXPECT_EQ(points(), (std::vector<std::string>{
                          "Gateway*Channel-1*eth0-4 192.0.2.1 3 2",
                          "Gateway*Channel-8*eth1-6 2001:db8:0:8::1 4 2",
                          "DHCPServer*Channel-8*eth1-6 2001:db8:0:8::1 4 6",
                      }));

  // The DNS servers count from 1 over those kept.
  bmc = default_bmc();
  bmc["dns"]["servers"] = {"0.0.0.0", "10.0.0.2", "10.0.0.3"};
  reseed(bmc);
  auto all = points();
  EXPECT_EQ(std::vector<std::string>(all.begin() + 3, all.begin() + 5),
            (std::vector<std::string>{"DNS-1*Channel-8*eth1-4 10.0.0.2 3 3",
                                      "DNS-2*Channel-8*eth1-4 10.0.0.3 3 3"}));

  // No lease file, no DHCP server; an empty one, a server without address.
  std::filesystem::remove(root_.path() / "tmp/dhcp.eth1");
  root_.write("/tmp/eth1.dhcpv6", "");
  all = points();
  EXPECT_EQ(all.back(), "DHCPServer*Channel-8*eth1-6  0 6");
  EXPECT_EQ(all.size(), 6u);

  // A lease file another user planted as a link to a file of theirs counts
  // as none, and is named on standard error.
  const std::filesystem::path lease = root_.path() / "tmp/eth1.dhcpv6";
  std::filesystem::remove(lease);
  root_.write("/etc/elsewhere", "10.9.9.8\n");
  std::filesystem::create_symlink(root_.path() / "etc/elsewhere", lease);
  testing::internal::CaptureStderr();
  all = points();
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_NE(log.find("refused " + lease.string() + ": a symbolic link"), std::string::npos) << log;
  EXPECT_EQ(all.size(), 5u);
  for (const std::string &p : all) EXPECT_EQ(p.find("10.9.9.8"), std::string::npos) << p;
  std::filesystem::remove(lease);

  // An interface name that would lead the lease file out of /tmp is not
  // followed.
  sql("bmc", "UPDATE lan_interfaces SET name = '../conf/x' WHERE idx = 1");
  root_.write("/conf/x.dhcpv6", "10.9.9.9\n");
  for (const std::string &p : points()) EXPECT_EQ(p.find("DHCPServer"), std::string::npos) << p;
}

TEST_F(AccessPoints, FailingSources) {
  media_["rmedia"]["cd"]["in_use"] = nullptr;
  write_media();
  struct Case {
    const char *command;
    bool fails;
  } cases[] = {
      {"LIBIPMI_HL_GetIPv6NetworkCfg", true},
      {"LIBIPMI_HL_ZOQGetDNSIPAddress", true},
      {"LIBIPMI_Create_IPMI_Local_Session", true},
      {"LIBIPMI_HL_GetIPv4NetworkCfg", false},  // read as no IPv4 address
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.command);
    ASSERT_TRUE(bmcsim::set_fault({c.command, bmcsim::FaultMode::kCompletionCode, 0xC3, -1}));
    om::Status st;
    auto all = points(&st);
    EXPECT_EQ(st.rc, c.fails ? CMPI_RC_ERR_FAILED : CMPI_RC_OK) << st.message;
    if (!c.fails) {
      EXPECT_EQ(all, (std::vector<std::string>{"Gateway*Channel-1*eth0-6 2001:db8:0:1::1 4 2",
                                               "DHCPServer*Channel-8*eth1-6 2001:db8:0:8::1 4 6"}));
    }
    ASSERT_TRUE(bmcsim::clear_faults());
  }
  // The media configuration that cannot be read.
  std::filesystem::remove(root_.path() / "conf/vmedia.json");
  om::Status st;
  points(&st);
  EXPECT_EQ(st.message, "Failed to Enumerate Instance") << "no /conf/vmedia.json";
}

}  // namespace
}  // namespace nettest
