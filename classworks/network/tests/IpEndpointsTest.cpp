// CIM_IPProtocolEndpoint from the simulated BMC's addresses,
// CIM_IPAssignmentSettingData from the store, and the pending static
// settings of CIM_StaticIPAssignmentSettingData with their ModifyInstance.

#include "NetworkRoot.h"

namespace nettest {
namespace {

// The tests share one route through the classes. pending() names the single pending row, change()
// builds an instance with new values, modify() from the base hands both to the provider, and
// stored() reads the result back through a fresh get(). Expectations therefore describe what a
// later client would see, not what the modifying call held in memory.
class IpEndpoints : public NetworkRoot {
 protected:
  CMPIObjectPath *pending(const char *id = "StaticIPAssignmentSettingData1") {
    return path("CIM_StaticIPAssignmentSettingData", {{"InstanceID", id}});
  }
  // A modified instance carrying the given properties.
  CMPIInstance *change(const std::vector<std::pair<const char *, CMPIData>> &values) {
    // The instance is built on the default pending() path whatever path a test later modifies, so
    // the path and the instance can name different rows.
    CMPIInstance *inst = CMNewInstance(om::broker(), pending(), nullptr);
    for (const auto &[name, d] : values) {
      // With CMPI_chars, CMSetProperty takes the character pointer itself. For the other types it
      // takes the address of the value, which is why the two branches pass different arguments.
      if (d.type == CMPI_string)
        CMSetProperty(inst, name, CMGetCharPtr(d.value.string), CMPI_chars);
      else
        CMSetProperty(inst, name, &d.value, d.type);
    }
    return inst;
  }
  static CMPIData str(const char *text) {
    CMPIData d{CMPI_string, CMPI_goodValue, {}};
    d.value.string = CMNewString(om::broker(), text, nullptr);
    return d;
  }
  static CMPIData u16(int v) {
    CMPIData d{CMPI_uint16, CMPI_goodValue, {}};
    d.value.uint16 = static_cast<CMPIUint16>(v);
    return d;
  }
  std::string stored(const char *property) {
    const CMPIInstance *i = get(pending());
    if (!i) return "<none>";
    CMPIData d = CMGetProperty(i, property, nullptr);
    return d.type == CMPI_string ? text(d) : std::to_string(d.value.uint16);
  }
};

TEST_F(IpEndpoints, EveryLiveAddressIsAnEndpoint) {
  struct Expected {
    const char *name, *address;
    // A prefix of -1 marks an IPv4 row. It is also what number() gives for a missing property, so
    // the same value checks that IPv4 endpoints have no IPv6SubnetPrefixLength.
    long long origin, prefix;
  } expected[] = {
      {"IPProtocolEndpoint1*Channel-1*eth0-4", "192.0.2.10", 3, -1},
      {"IPProtocolEndpoint2*Channel-1*eth0-6", "2001:db8:0:1::10", 3, 64},
      {"IPProtocolEndpoint3*Channel-1*eth0-6", "fe80::ff:fe10:1", 3, 64},
      {"IPProtocolEndpoint4*Channel-8*eth1-4", "198.51.100.23", 4, -1},
      {"IPProtocolEndpoint5*Channel-8*eth1-6", "2001:db8:0:8::23", 7, 64},
      {"IPProtocolEndpoint6*Channel-8*eth1-6", "fe80::ff:fe10:2", 7, 64},
  };
  auto endpoints = enumerate("CIM_IPProtocolEndpoint");
  // This must be fatal, as the loop and the checks after it index the list up to entry 5.
  ASSERT_EQ(endpoints.size(), 6u);
  for (size_t i = 0; i < 6; ++i) {
    const CMPIInstance *e = endpoints[i];
    bool v4 = expected[i].prefix < 0;
    EXPECT_EQ(prop(e, "Name"), expected[i].name);
    // The address property depends on the family: the first row is looked up under IPv4Address,
    // the second under IPv6Address.
    EXPECT_EQ(prop(e, v4 ? "IPv4Address" : "IPv6Address"), expected[i].address);
    EXPECT_EQ(number(e, "AddressOrigin"), expected[i].origin) << expected[i].name;
    EXPECT_EQ(number(e, "ProtocolIFType"), v4 ? 4096 : 4097);
    EXPECT_EQ(has(e, "SubnetMask"), v4);
    EXPECT_EQ(number(e, "IPv6AddressType"), v4 ? -1 : 6) << "only IPv6 endpoints have one";
    EXPECT_EQ(number(e, "IPv6SubnetPrefixLength"), expected[i].prefix);
  }
  EXPECT_EQ(prop(endpoints[0], "SubnetMask"), "255.255.255.0");

  // Without its DHCPv6 lease file an automatic IPv6 address shows origin 8.
  std::filesystem::remove(root_.path() / "tmp/eth1.dhcpv6");
  // Entry 4 is 2001:db8:0:8::23, which had origin 7 in the table while the lease file existed.
  // Enumerating again is needed because the instances already held were built before the removal.
  EXPECT_EQ(number(enumerate("CIM_IPProtocolEndpoint")[4], "AddressOrigin"), 8);

  om::Status st;
  // The Name is the one the enumeration published for its fourth entry, so this checks that a
  // listed endpoint can also be fetched by its keys.
  const CMPIInstance *got =
      get(path("CIM_IPProtocolEndpoint", {{"Name", "IPProtocolEndpoint4*Channel-8*eth1-4"},
                                          {"SystemCreationClassName", "CIM_SPComputerSystem"},
                                          {"CreationClassName", "CIM_IPProtocolEndpoint"},
                                          {"SystemName", "IPMI Controller 32"}}),
          &st);
  ASSERT_NE(got, nullptr) << st.message;
  EXPECT_EQ(prop(got, "IPv4Address"), "198.51.100.23");
}

TEST_F(IpEndpoints, UnusableAddressesHaveNoEndpoint) {
  // eth1 without an IPv4 address and with only the loopback and the
  // unspecified IPv6 address.
  auto bmc = default_bmc();
  // Index 1 is the position in the fixture's list, not the channel number: this entry is the one
  // whose endpoints are named Channel-8.
  auto &eth1 = bmc["lan"]["channels"][1];
  eth1["ipv4"]["address"] = "0.0.0.0";
  // The nested braces become a JSON array of two objects, because each innermost pair starts with
  // a string key. This replaces the whole address list, link-local address included.
  eth1["ipv6"]["addresses"] = {{{"address", "::1"}, {"prefix", 128}},
                               {{"address", "::"}, {"prefix", 0}, {"kind", "slaac"}}};
  // Until this call the edits exist only in the local JSON copy and the simulated BMC still holds
  // the default addresses.
  reseed(bmc);
  auto endpoints = enumerate("CIM_IPProtocolEndpoint");
  // What remains is eth0's one IPv4 and two IPv6 endpoints, the first three rows of the test
  // above.
  ASSERT_EQ(endpoints.size(), 3u);
  for (const CMPIInstance *e : endpoints)
    EXPECT_NE(prop(e, "Name").find("eth0"), std::string::npos) << prop(e, "Name");
}

TEST_F(IpEndpoints, AssignmentSettingsComeFromTheStore) {
  auto settings = enumerate("CIM_IPAssignmentSettingData");
  // The parent class reaches its subclasses: the two settings, the pending
  // static settings, the two DHCP settings and the two DNS settings.
  ASSERT_EQ(settings.size(), 7u);
  EXPECT_EQ(prop(settings[0], "InstanceID"), "IPAssignmentSettingData-DHCP");
  EXPECT_EQ(number(settings[0], "AddressOrigin"), 4);
  EXPECT_EQ(prop(settings[1], "ElementName"), "Static IP Configuration");

  om::Status st;
  const CMPIInstance *dhcp = get(
      path("CIM_IPAssignmentSettingData", {{"InstanceID", "IPAssignmentSettingData-DHCP"}}), &st);
  ASSERT_NE(dhcp, nullptr) << st.message;
  EXPECT_EQ(prop(dhcp, "ElementName"), "DHCP IP Configuration");
  // The first ID differs from a stored one only in letter case, so the lookup has to be
  // case-sensitive. It must fail just like an ID that does not exist at all.
  for (const char *id : {"ipassignmentsettingdata-dhcp", "IPAssignmentSettingData-None"}) {
    EXPECT_EQ(get(path("CIM_IPAssignmentSettingData", {{"InstanceID", id}}), &st), nullptr) << id;
    EXPECT_EQ(st.message, "Failed to Get Instance");
  }
}

TEST_F(IpEndpoints, PendingStaticSettingsStartAsDefaults) {
  auto all = enumerate("CIM_StaticIPAssignmentSettingData");
  ASSERT_EQ(all.size(), 1u);
  const CMPIInstance *p = all[0];
  EXPECT_EQ(prop(p, "InstanceID"), "StaticIPAssignmentSettingData1");
  EXPECT_EQ(prop(p, "IPv4Address"), "0.0.0.0");
  EXPECT_EQ(prop(p, "GatewayIPv6Address"), "::");
  EXPECT_EQ(number(p, "IPv6AddressType"), 2);
  // A missing property would read as -1, so 0 proves that the property is present.
  EXPECT_EQ(number(p, "IPv6SubnetPrefixLength"), 0) << "published although zero";
  EXPECT_EQ(number(p, "AddressOrigin"), 3);
}

// A sequence of modifications, each seeing what the ones before it stored.
TEST_F(IpEndpoints, ModifyingThePendingSettings) {
  // CMPI property lists end with a null pointer. Passing nullptr in place of a list, as most steps
  // do, means that the client named no properties.
  const char *type_only[] = {"IPv6AddressType", nullptr};
  // Listing a property that cannot be set is refused with CMPI_RC_ERR_FAILED. The same property
  // sent without a list gives CMPI_RC_ERR_INVALID_PARAMETER and is named in the message.
  const char *element_name[] = {"ElementName", nullptr};
  struct Step {
    const char *what;
    std::vector<std::pair<const char *, CMPIData>> values;
    const char **properties;
    CMPIrc rc;
    const char *message;
    std::vector<std::pair<const char *, const char *>> stored;  // afterwards
  } steps[] = {
      {"an IPv6AddressType of 2, although 2 is the default",
       {{"IPv6AddressType", u16(2)}},
       type_only,
       CMPI_RC_ERR_FAILED,
       "IPv6AddressType Parameter is Invalid",
       {{"IPv6AddressType", "2"}}},
      {"IPv6AddressType 6",
       {{"IPv6AddressType", u16(6)}},
       nullptr,
       CMPI_RC_OK,
       "",
       {{"IPv6AddressType", "6"}}},
      {"prefix 128",
       {{"IPv6SubnetPrefixLength", u16(128)}},
       nullptr,
       CMPI_RC_OK,
       "",
       {{"IPv6SubnetPrefixLength", "128"}}},
      {"prefix 129",
       {{"IPv6SubnetPrefixLength", u16(129)}},
       nullptr,
       CMPI_RC_ERR_FAILED,
       "IPv6SubnetPrefixLength Parameter is Invalid",
       {{"IPv6SubnetPrefixLength", "128"}}},
      {"a part above 255",
       {{"IPv4Address", str("192.0.2.256")}},
       nullptr,
       CMPI_RC_ERR_FAILED,
       "IPv4Address Parameter is Invalid",
       {{"IPv4Address", "0.0.0.0"}}},
      {"a valid address, then an invalid mask",
       {{"IPv4Address", str("192.0.2.77")}, {"SubnetMask", str("255.255.255")}},
       nullptr,
       CMPI_RC_ERR_FAILED,
       "SubnetMask Parameter is Invalid",
       {{"IPv4Address", "192.0.2.77"}, {"SubnetMask", "0.0.0.0"}}},
      {"an IPv4 address as the IPv6 address",
       {{"IPv6Address", str("192.0.2.1")}},
       nullptr,
       CMPI_RC_ERR_FAILED,
       "IPv6Address Parameter is Invalid",
       {{"IPv6Address", "::"}}},
      {"an IPv6 gateway",
       {{"GatewayIPv6Address", str("2001:db8:0:1::1")}},
       nullptr,
       CMPI_RC_OK,
       "",
       {{"GatewayIPv6Address", "2001:db8:0:1::1"}}},
      {"a number where an address belongs",
       {{"GatewayIPv4Address", u16(1)}},
       nullptr,
       CMPI_RC_ERR_FAILED,
       "GatewayIPv4Address Parameter is Invalid",
       {{"GatewayIPv4Address", "0.0.0.0"}}},
      {"a settable change beside one that is not",
       {{"SubnetMask", str("255.255.255.0")}, {"ElementName", str("mine")}},
       nullptr,
       CMPI_RC_ERR_INVALID_PARAMETER,
       "Invalid Property(s): ElementName",
       {{"SubnetMask", "255.255.255.0"}, {"ElementName", "Static IP Configuration"}}},
      {"a listed property that is not settable",
       {{"ElementName", str("mine")}},
       element_name,
       CMPI_RC_ERR_FAILED,
       "Invalid parameter or Invalid Property(Not Settable)",
       {}},
  };
  for (const Step &s : steps) {
    om::Status st = modify(pending(), change(s.values), s.properties);
    EXPECT_EQ(st.rc, s.rc) << s.what;
    EXPECT_EQ(st.message, s.message) << s.what;
    // Checked after refused steps too, since those must leave the listed values as given. An empty
    // list checks only the status and the message.
    for (const auto &[property, value] : s.stored)
      EXPECT_EQ(stored(property), value) << s.what << ": " << property;
  }

  // The address itself is acceptable and the instance still carries the first ID, so the refusal
  // comes from the object path.
  om::Status st = modify(pending("StaticIPAssignmentSettingData2"),
                         change({{"IPv4Address", str("192.0.2.78")}}));
  EXPECT_EQ(st.rc, CMPI_RC_ERR_FAILED);
  EXPECT_EQ(st.message, "CIM_ERR_NOT_SUPPORTED") << "only one pending row exists";
}

// The store has no replacement in one step: each change deletes the row and
// inserts the new one.  An insert the store refuses puts the deleted row
// back, whole.
TEST_F(IpEndpoints, ARefusedInsertPutsThePendingRowBack) {
  ASSERT_TRUE(modify(pending(), change({{"IPv4Address", str("192.0.2.77")},
                                        {"IPv6Address", str("2001:db8::77")}}))
                  .ok());
  // The count shows a duplicated row. If the row were lost, the columns would be NULL, the
  // concatenation would be NULL too, and sql_text() would return an empty string.
  const std::string row =
      "SELECT count(*) || ' ' || ipv4_address || ' ' || ipv4_subnet_mask || ' ' || "
      "ipv6_address || ' ' || ipv6_address_type FROM static_ip_assignment_settingdata";
  ASSERT_EQ(sql_text("main", row), "1 192.0.2.77 0.0.0.0 2001:db8::77 2");
  sql("main",
      "CREATE TRIGGER refuse BEFORE INSERT ON static_ip_assignment_settingdata "
      "WHEN NEW.ipv4_subnet_mask = '255.255.0.0' BEGIN SELECT RAISE(ABORT, 'refused'); END");
  om::Status st = modify(pending(), change({{"SubnetMask", str("255.255.0.0")}}));
  EXPECT_EQ(st.rc, CMPI_RC_ERR_FAILED);
  EXPECT_EQ(st.message, "Unable to store the SubnetMask of StaticIPAssignmentSettingData");
  // Both addresses were set before the refused change, so finding them here shows that the row
  // came back with its earlier values and not as defaults.
  EXPECT_EQ(sql_text("main", row), "1 192.0.2.77 0.0.0.0 2001:db8::77 2")
      << "the pending settings are not lost";

  // The trigger is still in place, but this mask does not match it, so the restored row can be
  // changed as usual.
  EXPECT_TRUE(modify(pending(), change({{"SubnetMask", str("255.255.255.0")}})).ok());
  EXPECT_EQ(sql_text("main", row), "1 192.0.2.77 255.255.255.0 2001:db8::77 2");
}

}  // namespace
}  // namespace nettest
