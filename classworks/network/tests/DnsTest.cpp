// The DNS classes on the default server: what they read from the BMC's DNS
// client, what ModifyInstance writes to it (checked in the simulated BMC
// itself), the values refused without a change, and failing reads.

#include <arpa/inet.h>

#include <optional>

#include "NetworkRoot.h"
#include "libbmccmd.h"

namespace nettest {
namespace {

using Texts = std::vector<std::optional<std::string>>;

// These names must keep their four-character "CIM_" prefix, because setting_path cuts it off to
// build the default instance key.
constexpr const char *kSettings = "CIM_DNSSettingData";
constexpr const char *kGeneral = "CIM_DNSGeneralSettingData";
constexpr const char *kEndpoint = "CIM_DNSProtocolEndpoint";

// The tests look at one state from two sides. The only helper, get and modify go through the CIM
// classes, while bmc_dns, calls and restarts ask the simulated BMC directly, so a wrong write
// cannot be hidden by an equally wrong read in the classes. A case usually starts with reseed_dns,
// makes one modification, and then compares the BMC's whole DNS state as one text.
class Dns : public NetworkRoot {
 protected:
  // The count is checked with a non-fatal expectation, so a wrong count is recorded and the test
  // goes on: with several instances the first is returned, with none a null pointer. Callers that
  // read many properties therefore assert on the pointer first.
  const CMPIInstance *only(const char *cls, const char **properties = nullptr) {
    om::Status st;
    auto all = enumerate(cls, &st, properties);
    EXPECT_EQ(all.size(), 1u) << cls << ": " << st.message;
    return all.empty() ? nullptr : all[0];
  }

  // A modification of the one instance of a setting class.
  CMPIObjectPath *setting_path(const char *cls, const char *id = nullptr) {
    // The default key is the class name without "CIM_" and with a "1" added: "CIM_DNSSettingData"
    // gives "DNSSettingData1". Passing an id replaces the whole key, which is how the tests
    // address instances that do not exist.
    std::string key = id ? id : std::string(cls + 4) + "1";
    return path(cls, {{"InstanceID", key}});
  }
  // An absent value still sets the property, as a NULL. That differs both from an empty text and
  // from not setting the property at all: a NULL DomainName hands the name to DHCP, while a
  // DomainName that was never set leaves the BMC's name alone.
  static void set(CMPIInstance *inst, const char *name, const std::optional<std::string> &v) {
    if (v)
      CMSetProperty(inst, name, v->c_str(), CMPI_chars);
    else
      CMSetProperty(inst, name, nullptr, CMPI_null);
  }
  static void set(CMPIInstance *inst, const char *name, const Texts &items) {
    CMPIArray *array =
        CMNewArray(om::broker(), static_cast<CMPICount>(items.size()), CMPI_string, nullptr);
    // Elements without a value are skipped, not shortened away, so the array keeps its full size
    // with NULL in those places. Two NULL servers and two empty texts must stay distinct, because
    // the first are refused and the second turn on DHCP.
    for (std::size_t i = 0; i < items.size(); ++i)
      if (items[i])
        CMSetArrayElementAt(array, static_cast<CMPICount>(i), items[i]->c_str(), CMPI_chars);
    // For an array type the call expects a pointer to a value that holds the array, hence the
    // address of the pointer; for CMPI_chars, as above, it takes the character pointer itself.
    CMSetProperty(inst, name, &array, CMPI_stringA);
  }

  // Counts how often the BMC was given one command, which shows writes that the resulting state
  // cannot: setting DHCP again would leave the same text behind. The suffix cases expect 0 right
  // after a case that expects 1, so they rely on a reseed starting the count over.
  long long calls(const char *command) {
    return std::stoll(sql_text(
        "bmc", std::string("SELECT count(*) FROM calls WHERE command = '") + command + "'"));
  }
  // The restart counter is part of the BMC's own state, and the tests expect it to begin at 0
  // after a reseed. It separates a refused change, with 0 restarts, from an accepted one, with
  // exactly 1 however many values it wrote.
  long long restarts() {
    return std::stoll(sql_text("bmc", "SELECT value FROM settings WHERE name = 'dns_restarts'"));
  }

  // The BMC's DNS client as its commands report it:
  // "<servers' DHCP>/<interface>/<priority> <servers> | <domain's DHCP> <name> | <host's DHCP>
  // <name>".
  static std::string bmc_dns() {
    // The method opens a session of its own for each call and closes it again, so it can be used
    // at any point of a test. Failures come back as a text, "no session" or "no answer", which
    // then appears in the failed comparison instead of a half-filled state.
    IPMISession s{};
    uint8_t privilege = IPMI_PRIV_ADMIN;
    if (LIBIPMI_Create_IPMI_Local_Session(&s, "", "", &privilege, 0, 2, 30) != 0)
      return "no session";
    DNSSetting_T servers{};
    DNSDomainSetting_T domain{};
    DNSHostSetting_T host{};
    char name[LIBIPMI_DNS_DOMAIN_NAME_SIZE] = {};
    // The return codes are joined with a bitwise OR, so every command runs and one nonzero code is
    // enough to make rc nonzero. The single check near the end therefore covers all of the reads,
    // including those in the loops.
    int rc = LIBIPMI_HL_ZOQGetDNSSetting(&s, &servers, 500) |
             LIBIPMI_HL_ZOQGetDNSDomainSetting(&s, &domain, 500) |
             LIBIPMI_HL_ZOQGetDNSHostSetting(&s, &host, 500);
    // The domain name comes in numbered blocks that start at 1, and each goes 64 bytes after the
    // one before: block 1 to offset 0, block 2 to offset 64. The text is cut to DomainNameLen
    // below, so bytes after the name do not show.
    for (uint8_t b = 1; b <= LIBIPMI_DNS_DOMAIN_BLOCKS; ++b)
      rc |= LIBIPMI_HL_ZOQGetDNSDomainName(&s, b, name + 64 * (b - 1), 500);
    std::string out = std::to_string(servers.DHCPEnable) + "/" +
                      std::to_string(servers.DHCPInterface) + "/" +
                      std::to_string(servers.DHCPIPPriority) + " ";
    // Servers are numbered from 1 as well, and each slot is printed even when it is unset. That is
    // why the expected texts always hold three addresses.
    for (uint8_t i = 1; i <= LIBIPMI_DNS_SERVERS; ++i) {
      uint8_t a[16] = {}, length = 0;
      rc |= LIBIPMI_HL_ZOQGetDNSIPAddress(&s, i, a, &length, 500);
      char text[INET6_ADDRSTRLEN] = {};
      inet_ntop(length == 16 ? AF_INET6 : AF_INET, a, text, sizeof text);
      out += std::string(i > 1 ? "," : "") + text;
    }
    // Closing comes before the check of rc, so the session also ends when a read failed.
    LIBIPMI_CloseSession(&s);
    if (rc != 0) return "no answer";
    return out + " | " + std::to_string(domain.DHCPEnable) + " " +
           std::string(name, domain.DomainNameLen) + " | " + std::to_string(host.HostSetting) +
           " " + host.HostName;
  }

  // Each call starts again from the default BMC and replaces whole values by key. Passing one
  // server leaves a list of just that server, not the default three with one changed, while keys
  // that are not passed keep their defaults.
  void reseed_dns(const nlohmann::json &dns) {
    auto bmc = default_bmc();
    for (const auto &[k, v] : dns.items()) bmc["dns"][k] = v;
    reseed(bmc);
  }
};

// This is what bmc_dns gives for an untouched default BMC, and what each refused change must leave
// behind. The interface and priority read 1 and 1 although DHCP is off; writing servers turns
// "0/1/1" into "0/0/0", so even a write of the same addresses would show.
constexpr const char *kDefaultBmc =
    "0/1/1 192.0.2.53,192.0.2.54,2001:db8:0:1::53 | 0 bmc.example.com | 0 bmc-sim";

// The domain name appears in two shapes here, as the text DomainName and as the one entry of
// DNSSuffixesToAppend, both taken from the same BMC value.
TEST_F(Dns, ClientOfTheDefaultServer) {
  const CMPIInstance *general = only(kGeneral);
  ASSERT_NE(general, nullptr);
  EXPECT_EQ(prop(general, "InstanceID"), "DNSGeneralSettingData1");
  EXPECT_EQ(number(general, "AddressOrigin"), 2);
  EXPECT_EQ(prop(general, "ElementName"), "Domain Name Server General Settings");
  EXPECT_EQ(texts(general, "DNSSuffixesToAppend"), std::vector<std::string>{"bmc.example.com"});

  const CMPIInstance *endpoint = only(kEndpoint);
  ASSERT_NE(endpoint, nullptr);
  EXPECT_EQ(prop(endpoint, "Name"), "DNSProtocolEndpoint1");
  EXPECT_EQ(prop(endpoint, "SystemName"), "IPMI Controller 32");
  EXPECT_EQ(prop(endpoint, "NameFormat"), "*ClassName*InstanceNo*");
  EXPECT_EQ(prop(endpoint, "OtherTypeDescription"), "DNS");
  EXPECT_EQ(number(endpoint, "RequestedState"), 12);
  EXPECT_EQ(prop(endpoint, "DomainName"), "bmc.example.com");
  EXPECT_EQ(prop(endpoint, "Hostname"), "bmc-sim");
  EXPECT_EQ(texts(endpoint, "DNSSuffixesToAppend"), std::vector<std::string>{"bmc.example.com"});
  EXPECT_FALSE(has(endpoint, "DHCPOptionsToUse")) << "everything is set explicitly";
  EXPECT_EQ(number(endpoint, "RegisterThisConnectionsAddress"), 1);

  const CMPIInstance *settings = only(kSettings);
  ASSERT_NE(settings, nullptr);
  EXPECT_EQ(prop(settings, "ElementName"),
            "Enabled Domain Name Server settings for Single IP Endpoint");
  EXPECT_EQ(texts(settings, "DNSServerAddresses"),
            (std::vector<std::string>{"192.0.2.53", "192.0.2.54", "2001:db8:0:1::53"}));
  EXPECT_EQ(prop(settings, "RequestedHostname"), "bmc-sim");
  EXPECT_EQ(prop(settings, "DomainName"), "bmc.example.com");

  // Names and gets find the same instances.
  for (const char *cls : {kGeneral, kSettings}) {
    ASSERT_EQ(names(cls).size(), 1u) << cls;
    om::Status st;
    EXPECT_NE(get(setting_path(cls), &st), nullptr) << cls << ": " << st.message;
    // The id matches no instance of either class, so the get must fail for both and not fall back
    // to the single instance that exists.
    EXPECT_EQ(get(setting_path(cls, "DNSSettingData2"), &st), nullptr) << cls;
  }
  EXPECT_EQ(key(names(kEndpoint).at(0), "CreationClassName"), "CIM_DNSProtocolEndpoint");
}

TEST_F(Dns, WhatTheClientTakesFromDhcp) {
  // eth1 runs DHCP: the servers and names of its leases; no registration.
  reseed_dns({{"servers_from_dhcp", true},
              {"domain_from_dhcp", true},
              {"host_from_dhcp", true},
              {"register", {0, 0, 0}}});
  // Both classes are expected to agree on what they share. With all three values taken from DHCP
  // the option list is 8, 14 and 17, where the default server, with none of them, has no such
  // property at all.
  for (const char *cls : {kEndpoint, kSettings}) {
    const CMPIInstance *i = only(cls);
    ASSERT_NE(i, nullptr);
    EXPECT_EQ(ints(i, "DHCPOptionsToUse"), (std::vector<long long>{8, 14, 17})) << cls;
    EXPECT_EQ(prop(i, "DomainName"), "lab.example.net") << cls;
    EXPECT_EQ(number(i, "RegisterThisConnectionsAddress"), 0) << cls;
  }
  EXPECT_EQ(prop(only(kEndpoint), "Hostname"), "bmc-lab-23");
  EXPECT_EQ(texts(only(kSettings), "DNSServerAddresses"),
            (std::vector<std::string>{"198.51.100.53", "198.51.100.54", "2001:db8:0:8::53"}));
  EXPECT_EQ(texts(only(kGeneral), "DNSSuffixesToAppend"),
            std::vector<std::string>{"lab.example.net"});
}

TEST_F(Dns, WhatTheClassesLeaveOut) {
  // A domain name of one character is no domain name; unspecified server
  // addresses are no servers, the loopback is one; no server at all shows
  // as one empty text; a host name of one character is none.
  reseed_dns({{"domain_name", "x"}, {"host_name", "h"}, {"servers", {"0.0.0.0", "::", "::1"}}});
  EXPECT_FALSE(has(only(kGeneral), "DNSSuffixesToAppend"));
  const CMPIInstance *endpoint = only(kEndpoint);
  EXPECT_FALSE(has(endpoint, "DNSSuffixesToAppend"));
  // The two properties treat a missing domain differently: the suffix list is left out of the
  // instance, but DomainName is present with an empty text. Both checks are needed, since the text
  // alone might not tell an empty property from an absent one.
  EXPECT_TRUE(has(endpoint, "DomainName"));
  EXPECT_EQ(prop(endpoint, "DomainName"), "");
  EXPECT_EQ(prop(endpoint, "Hostname"), "");
  EXPECT_EQ(texts(only(kSettings), "DNSServerAddresses"), std::vector<std::string>{"::1"});
  // This reseed changes only the servers, so the host and domain names are back at their defaults;
  // the check for "bmc-sim" below depends on that.
  reseed_dns({{"servers", nlohmann::json::array()}});
  EXPECT_EQ(texts(only(kSettings), "DNSServerAddresses"), std::vector<std::string>{""});

  // Unasked properties stay out, DomainName too.
  const char *one[] = {"Hostname", nullptr};
  // The property list is an array ended by a null pointer. DomainName gets its own check because
  // the cases above show that it is set even when there is no name to report.
  endpoint = only(kEndpoint, one);
  EXPECT_FALSE(has(endpoint, "DomainName"));
  EXPECT_EQ(prop(endpoint, "Hostname"), "bmc-sim");
}

TEST_F(Dns, ModifyingTheSettingsWritesTheBmc) {
  // Each case: the fixture's DNS changes and the properties set, as JSON (a
  // null is a NULL value or element), the property list, the answer, and
  // the BMC afterwards with its restarts.
  struct Case {
    // The dns text is a patch for reseed_dns, so "{}" means the default BMC. In change, each key
    // is a property to set, and a property that is not named is not set at all. The property_list
    // field holds a single name, or null for a modification without a list.
    const char *what, *dns, *change, *property_list;
    CMPIrc rc;
    const char *message, *bmc;
    int restarts;
  } cases[] = {
      {"one new server replaces the first only", "{}", R"({"DNSServerAddresses": ["192.168.0.2"]})",
       nullptr, CMPI_RC_OK, "",
       "0/0/0 192.168.0.2,192.0.2.54,2001:db8:0:1::53 | 0 bmc.example.com | 0 bmc-sim", 1},
      {"one server while the BMC has one", R"({"servers": ["192.0.2.53"]})",
       R"({"DNSServerAddresses": ["192.168.0.2"]})", nullptr, CMPI_RC_OK, "",
       "0/0/0 192.168.0.2,0.0.0.0,0.0.0.0 | 0 bmc.example.com | 0 bmc-sim", 1},
      {"a kept IPv6 second server stays", R"({"servers": ["192.0.2.53", "2001:db8::53"]})",
       R"({"DNSServerAddresses": ["10.0.0.1"]})", nullptr, CMPI_RC_OK, "",
       "0/0/0 10.0.0.1,2001:db8::53,0.0.0.0 | 0 bmc.example.com | 0 bmc-sim", 1},
      {"two empty servers hand them to DHCP", "{}", R"({"DNSServerAddresses": ["", ""]})", nullptr,
       CMPI_RC_OK, "",
       "1/1/1 198.51.100.53,198.51.100.54,2001:db8:0:8::53 | 0 bmc.example.com | 0 bmc-sim", 1},
      {"two NULL servers are two 0.0.0.0", "{}", R"({"DNSServerAddresses": [null, null]})", nullptr,
       CMPI_RC_ERR_INVALID_PARAMETER, "Atleast one of the ip address should have non-zero value",
       kDefaultBmc, 0},
      {"two zero servers", "{}", R"({"DNSServerAddresses": ["0.0.0.0", "0.0.0.0"]})", nullptr,
       CMPI_RC_ERR_INVALID_PARAMETER, "Atleast one of the ip address should have non-zero value",
       kDefaultBmc, 0},
      {"an IPv6 server", "{}", R"({"DNSServerAddresses": ["2001:db8::1"]})", nullptr,
       CMPI_RC_ERR_INVALID_PARAMETER, "DNSServerAddresses Parameter is Invalid", kDefaultBmc, 0},
      {"a server that is no address", "{}", R"({"DNSServerAddresses": ["ns1.example.net"]})",
       nullptr, CMPI_RC_ERR_INVALID_PARAMETER, "DNSServerAddresses Parameter is Invalid",
       kDefaultBmc, 0},
      {"four servers, as many as the record holds: the first two are written", "{}",
       R"({"DNSServerAddresses": ["1.1.1.1", "1.1.1.2", "1.1.1.3", "1.1.1.4"]})", nullptr,
       CMPI_RC_OK, "", "0/0/0 1.1.1.1,1.1.1.2,2001:db8:0:1::53 | 0 bmc.example.com | 0 bmc-sim", 1},
      {"five servers", "{}",
       R"({"DNSServerAddresses": ["1.1.1.1", "1.1.1.2", "1.1.1.3", "1.1.1.4", "1.1.1.5"]})",
       nullptr, CMPI_RC_ERR_INVALID_PARAMETER, "DNSServerAddresses Parameter is Invalid",
       kDefaultBmc, 0},
      {"no server", "{}", R"({"DNSServerAddresses": []})", nullptr, CMPI_RC_ERR_INVALID_PARAMETER,
       "DNSServerAddresses Parameter is NULL", kDefaultBmc, 0},
      {"a host name with a dot", "{}", R"({"RequestedHostname": "bmc.lab"})", nullptr,
       CMPI_RC_ERR_INVALID_PARAMETER,
       "Hostname can contain only alpha, numerics, hyphen and underscore", kDefaultBmc, 0},
      {"a host name with underscores", "{}", R"({"RequestedHostname": "bmc_lab_7"})", nullptr,
       CMPI_RC_OK, "",
       "0/1/1 192.0.2.53,192.0.2.54,2001:db8:0:1::53 | 0 bmc.example.com | 0 bmc_lab_7", 1},
      {"a host name of 64 characters", "{}",
       R"({"RequestedHostname":
           "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"})",
       nullptr, CMPI_RC_ERR_INVALID_PARAMETER, "Hostname Parameter is Invalid", kDefaultBmc, 0},
      {"a domain name of 64 characters", "{}",
       R"({"DomainName":
           "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"})",
       nullptr, CMPI_RC_ERR_INVALID_PARAMETER, "DomainName Parameter is Invalid", kDefaultBmc, 0},
      {"a refused value after good ones changes nothing", "{}",
       R"({"DNSServerAddresses": ["10.0.0.1"], "DomainName": "ok.example",
           "RequestedHostname": "a.b"})",
       nullptr, CMPI_RC_ERR_INVALID_PARAMETER,
       "Hostname can contain only alpha, numerics, hyphen and underscore", kDefaultBmc, 0},
      {"a domain name is text, whatever it holds", "{}", R"({"DomainName": "$(id);../../etc"})",
       nullptr, CMPI_RC_OK, "",
       "0/1/1 192.0.2.53,192.0.2.54,2001:db8:0:1::53 | 0 $(id);../../etc | 0 bmc-sim", 1},
      {"an empty host name hands it to DHCP", "{}",
       R"({"RequestedHostname": "", "DomainName": "corp.example.org"})", nullptr, CMPI_RC_OK, "",
       "0/1/1 192.0.2.53,192.0.2.54,2001:db8:0:1::53 | 0 corp.example.org | 1 bmc-lab-23", 1},
      {"NULL names hand both to DHCP", "{}", R"({"RequestedHostname": null, "DomainName": null})",
       nullptr, CMPI_RC_OK, "",
       "0/1/1 192.0.2.53,192.0.2.54,2001:db8:0:1::53 | 1 lab.example.net | 1 bmc-lab-23", 1},
      {"everything at once, one restart", "{}",
       R"({"DNSServerAddresses": ["10.0.0.1", "10.0.0.2"], "RequestedHostname": "bmc-lab",
           "DomainName": "lab.example.org"})",
       nullptr, CMPI_RC_OK, "",
       "0/0/0 10.0.0.1,10.0.0.2,2001:db8:0:1::53 | 0 lab.example.org | 0 bmc-lab", 1},
      {"a property list naming another property", "{}", "{}", "ElementName",
       CMPI_RC_ERR_INVALID_PARAMETER, "Invalid property(s): ElementName", kDefaultBmc, 0},
      {"a property list naming the host name", "{}", R"({"RequestedHostname": "bmc-x"})",
       "RequestedHostname", CMPI_RC_OK, "",
       "0/1/1 192.0.2.53,192.0.2.54,2001:db8:0:1::53 | 0 bmc.example.com | 0 bmc-x", 1},
  };
  auto text_of = [](const nlohmann::json &v) {
    // The second branch names the optional type so that both branches convert to it. An empty text
    // stays a value here; only a JSON null becomes an absent one.
    return v.is_null() ? std::nullopt : std::optional<std::string>(v.get<std::string>());
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // Reseeding for each case keeps an accepted change from reaching the next one, and it is also
    // what lets each case expect a restart count of 0 or 1 and not a running total.
    reseed_dns(nlohmann::json::parse(c.dns));
    CMPIObjectPath *op = setting_path(kSettings);
    CMPIInstance *inst = CMNewInstance(om::broker(), op, nullptr);
    const nlohmann::json change = nlohmann::json::parse(c.change);
    for (const auto &[name, value] : change.items()) {
      // A null that stands alone is not an array, so it takes this branch and becomes a NULL
      // property, while [null, null] goes on below and becomes an array of two NULL elements.
      if (!value.is_array()) {
        set(inst, name.c_str(), text_of(value));
        continue;
      }
      Texts items;
      for (const auto &item : value) items.push_back(text_of(item));
      set(inst, name.c_str(), items);
    }
    const char *list[] = {c.property_list, nullptr};
    // A null pointer means that no property list was given. Passing the array with just its end
    // marker would instead be a list that names nothing, so the two must not be mixed up.
    om::Status st = modify(op, inst, c.property_list ? list : nullptr);
    EXPECT_EQ(st.rc, c.rc) << st.message;
    EXPECT_EQ(st.message, c.message);
    // The state is compared for refused cases as well. This catches a partial write, as when a
    // good server address and domain name come together with the host name "a.b".
    EXPECT_EQ(bmc_dns(), c.bmc);
    EXPECT_EQ(restarts(), c.restarts);
  }
}

// Here a property that cannot be set travels with one that can. The answer is an error, yet the
// host name is written and visible through both classes, so a caller must not read this error as
// meaning that nothing changed.
TEST_F(Dns, AChangeIsReadBackAndUnsettableChangesAreReported) {
  CMPIObjectPath *op = setting_path(kSettings);
  CMPIInstance *inst = CMNewInstance(om::broker(), op, nullptr);
  set(inst, "RequestedHostname", std::optional<std::string>("bmc-new"));
  set(inst, "ElementName", std::optional<std::string>("mine"));
  om::Status st = modify(op, inst);
  EXPECT_EQ(st.rc, CMPI_RC_ERR_INVALID_PARAMETER);
  EXPECT_EQ(st.message, "Invalid property(s): ElementName") << "reported after the change";
  EXPECT_EQ(prop(only(kSettings), "RequestedHostname"), "bmc-new");
  EXPECT_EQ(prop(only(kEndpoint), "Hostname"), "bmc-new");

  // An instance that does not exist is not found, and nothing is written.
  st = modify(setting_path(kSettings, "DNSSettingData2"), inst);
  // The same instance, with its settable host name, is used again. The key in the path is then the
  // reason for the refusal, not the content.
  EXPECT_EQ(st.rc, CMPI_RC_ERR_NOT_FOUND);
  st = modify(setting_path(kGeneral, "DNSGeneralSettingData7"), inst);
  EXPECT_EQ(st.rc, CMPI_RC_ERR_NOT_FOUND);
  // The one restart belongs to the first modification; the two that were not found added none.
  EXPECT_EQ(restarts(), 1);
}

// Only the first suffix counts, and it follows the rules of a domain name: a text becomes the
// static name, while an empty or NULL one hands the name to DHCP. An empty list, a value that is
// not a list and a text of 64 characters are refused before anything is written.
TEST_F(Dns, ModifyingTheSuffixSetsTheDomainName) {
  const std::string too_long(64, 's');
  struct Case {
    const char *what;
    bool domain_from_dhcp;
    std::optional<Texts> suffixes;  // nullopt: a plain string in place of a list
    CMPIrc rc;
    const char *message;
    const char *domain;  // the BMC's domain afterwards: "<DHCP> <name>"
    // The two counts are separate because they can differ: when the domain is already DHCP's, the
    // setting is not written again, but the restart still happens.
    int setting_writes, restarts;
  } cases[] = {
      {"the first suffix is the domain", false, Texts{"suffix.example.net", "ignored"}, CMPI_RC_OK,
       "", "0 suffix.example.net", 1, 1},
      {"an empty first suffix hands it to DHCP", false, Texts{"", "ignored"}, CMPI_RC_OK, "",
       "1 lab.example.net", 1, 1},
      {"already DHCP's: only the restart", true, Texts{std::nullopt}, CMPI_RC_OK, "",
       "1 lab.example.net", 0, 1},
      {"no suffix", false, Texts{}, CMPI_RC_ERR_INVALID_PARAMETER,
       "DNSSuffixesToAppend Parameter is NULL", "0 bmc.example.com", 0, 0},
      {"not a list", false, std::nullopt, CMPI_RC_ERR_INVALID_PARAMETER,
       "DNSSuffixesToAppend Parameter is Invalid", "0 bmc.example.com", 0, 0},
      {"a suffix longer than the name field", false, Texts{too_long}, CMPI_RC_ERR_INVALID_PARAMETER,
       "DNSSuffixesToAppend Parameter is Invalid", "0 bmc.example.com", 0, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    reseed_dns({{"domain_from_dhcp", c.domain_from_dhcp}});
    CMPIObjectPath *op = setting_path(kGeneral);
    CMPIInstance *inst = CMNewInstance(om::broker(), op, nullptr);
    // Without a list the property is set as a plain string, a type that the class refuses as
    // "Invalid", where the empty list is refused as "NULL".
    if (c.suffixes)
      set(inst, "DNSSuffixesToAppend", *c.suffixes);
    else
      set(inst, "DNSSuffixesToAppend", std::optional<std::string>("suffix.example.net"));
    om::Status st = modify(op, inst);
    EXPECT_EQ(st.rc, c.rc) << st.message;
    EXPECT_EQ(st.message, c.message);
    std::string bmc = bmc_dns();
    // This cuts the domain part out of the text, between the first and the last " | ". The 3 is
    // the length of that separator, skipped at the start and taken off the length: from the
    // default text it leaves "0 bmc.example.com".
    EXPECT_EQ(bmc.substr(bmc.find(" | ") + 3, bmc.rfind(" | ") - bmc.find(" | ") - 3), c.domain);
    EXPECT_EQ(calls("LIBIPMI_HL_ZOQSetDNSDomainSetting"), c.setting_writes);
    EXPECT_EQ(restarts(), c.restarts);
  }
  // The new domain reaches the other classes.
  reseed(default_bmc());
  CMPIObjectPath *op = setting_path(kGeneral);
  CMPIInstance *inst = CMNewInstance(om::broker(), op, nullptr);
  set(inst, "DNSSuffixesToAppend", Texts{"new.example.net"});
  const char *list[] = {"DNSSuffixesToAppend", nullptr};
  ASSERT_EQ(modify(op, inst, list).rc, CMPI_RC_OK);
  EXPECT_EQ(prop(only(kEndpoint), "DomainName"), "new.example.net");
  EXPECT_EQ(prop(only(kSettings), "DomainName"), "new.example.net");
  const char *other[] = {"ElementName", nullptr};
  // The instance still carries a suffix that was accepted a moment ago, so the refusal comes from
  // the property list alone. The wording is "Invalid property:" for this class, while the settings
  // class says "Invalid property(s):".
  om::Status st = modify(op, inst, other);
  EXPECT_EQ(st.rc, CMPI_RC_ERR_INVALID_PARAMETER);
  EXPECT_EQ(st.message, "Invalid property: ElementName");
}

// A failed read must surface as an error and not as an empty or partly filled result. The register
// read is tried with two classes because both report that value.
TEST_F(Dns, FailingReadsAndWrites) {
  struct Case {
    const char *command;
    const char *cls;
  } reads[] = {
      {"LIBIPMI_HL_ZOQGetDNSRegister", kEndpoint},  // fails the enumeration, not empties it
      {"LIBIPMI_HL_ZOQGetDNSRegister", kSettings},    {"LIBIPMI_HL_ZOQGetDNSDomainName", kGeneral},
      {"LIBIPMI_HL_ZOQGetDNSHostSetting", kEndpoint}, {"LIBIPMI_HL_ZOQGetDNSIPAddress", kSettings},
  };
  for (const Case &c : reads) {
    SCOPED_TRACE(std::string(c.command) + " " + c.cls);
    // One command fails at a time and is cleared at the end of the pass, so each failure can be
    // put down to the command named in the trace.
    ASSERT_TRUE(bmcsim::set_fault({c.command, bmcsim::FaultMode::kCompletionCode, 0xC3, -1}));
    om::Status st;
    EXPECT_TRUE(enumerate(c.cls, &st).empty());
    EXPECT_EQ(st.rc, CMPI_RC_ERR_FAILED);
    EXPECT_EQ(st.message, "Failed to Enumerate Instance");
    ASSERT_TRUE(bmcsim::clear_faults());
  }

  // A failing restart fails the change; what was written stays written.
  ASSERT_TRUE(bmcsim::set_fault({"LIBIPMI_HL_ZOQSetDNSRestart", bmcsim::FaultMode::kFail, -1, -1}));
  CMPIObjectPath *op = setting_path(kSettings);
  CMPIInstance *inst = CMNewInstance(om::broker(), op, nullptr);
  set(inst, "RequestedHostname", std::optional<std::string>("bmc-new"));
  // Only the restart command fails, and it comes after the writes. The status therefore reports a
  // failure although the new host name can already be read back.
  om::Status st = modify(op, inst);
  EXPECT_EQ(st.rc, CMPI_RC_ERR_FAILED);
  EXPECT_EQ(st.message, "Modify Instance Failed");
  EXPECT_EQ(prop(only(kEndpoint), "Hostname"), "bmc-new");
  op = setting_path(kGeneral);
  inst = CMNewInstance(om::broker(), op, nullptr);
  set(inst, "DNSSuffixesToAppend", Texts{"new.example.net"});
  // The restart fault is still in force for this second class, which reports the same failure in
  // its own words.
  st = modify(op, inst);
  EXPECT_EQ(st.rc, CMPI_RC_ERR_FAILED);
  EXPECT_EQ(st.message, "SetInstance Failed");
  ASSERT_TRUE(bmcsim::clear_faults());
}

}  // namespace
}  // namespace nettest
