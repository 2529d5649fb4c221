// CIM_ListenerDestinationSMTP and CIM_ListenerDestinationSNMP through the
// object manager: the default server's e-mail and trap destinations,
// creating, changing and deleting them (and what the simulated BMC's
// destination tables then hold), an index taken over from the other class,
// refused creates that leave the BMC as it was, and trap receivers the BMC
// may not send alerts to.

#include <cstring>

#include "IndicationsRoot.h"
#include "alert_destinations.h"

namespace {

using indtest::IndicationsRoot;

// The tests change destinations through the object manager and then look at the result from two
// sides: entry reads the simulated BMC's tables directly, while destinations and named show what
// the classes list. Both classes share one table of indexes per channel, and an entry's type
// decides which class lists it: 6 for e-mail, 0 for a trap receiver, the latter only when it has
// an address. For requests that must change nothing, channel_one and destinations are taken before
// and compared after.
constexpr const char *kSmtp = "CIM_ListenerDestinationSMTP";
constexpr const char *kSnmp = "CIM_ListenerDestinationSNMP";

// One destination gathered from four BMC reads. The -1 defaults are values no read gives, so they
// tell an entry that could not be read from one that holds type 0 and user 0; the addresses start
// as zeros and can't show that difference.
struct Entry {
  int type = -1, user = -1;
  std::string subject, message;
  uint8_t ipv4[4] = {}, ipv6[16] = {};
};

class LanDestinations : public IndicationsRoot {
 protected:
  // The reads come first and the result is filled in only when all four have succeeded, so the
  // caller gets a whole entry or the defaults. A failed ASSERT leaves just the lambda; with_bmc
  // still closes the session, which TearDown checks.
  static Entry entry(int channel, int index) {
    Entry e;
    with_bmc([&](IPMISession *s) {
      LanDestType_T t{};
      LanDestAddr_T a{};
      LanDestV6Addr_T v6{};
      uint8_t user = 0;
      char subject[128] = {}, message[128] = {};
      ASSERT_EQ(LIBIPMI_HL_GetLANDestinationType(s, channel, index, &t, 30), 0);
      ASSERT_EQ(LIBIPMI_HL_GetLANDestinationAddress(s, channel, index, &a, 30), 0);
      ASSERT_EQ(LIBIPMI_HL_GetLANDestinationV6Address(s, channel, index, &v6, 30), 0);
      // The e-mail table is asked by index first and channel near the end, unlike the three LAN
      // calls before it.
      ASSERT_EQ(IPMICMD_ZOQGetEmailDest(s, index, &user, subject, message, channel, 30), 0);
      e.type = t.DestType;
      e.user = user;
      e.subject = subject;
      e.message = message;
      std::memcpy(e.ipv4, a.IPAddr, 4);
      std::memcpy(e.ipv6, v6.IPv6Addr, 16);
    });
    return e;
  }
  // Every destination of channel 1 as one comparable text.
  static std::string channel_one() {
    // The addresses go in as raw bytes with an explicit length, because they may contain zero
    // bytes that would otherwise end the text early. The message text is not part of the
    // comparison.
    std::string all;
    for (int i = 1; i <= LIBIPMI_MAX_LAN_DESTINATIONS; ++i) {
      Entry e = entry(1, i);
      all += std::to_string(e.type) + "/" + std::to_string(e.user) + "/" + e.subject + "/" +
             std::string(reinterpret_cast<char *>(e.ipv4), 4) +
             std::string(reinterpret_cast<char *>(e.ipv6), 16) + ";";
    }
    return all;
  }
  // Gives entries such as "SMTP:01:1=UID:2" in the order the class enumerates them, so the
  // comparisons in the tests also fix that order.
  std::vector<std::string> destinations(const char *cls) {
    std::vector<std::string> all;
    for (const CMPIInstance *i : enumerate(cls))
      all.push_back(prop(i, "Name") + "=" + prop(i, "Destination"));
    return all;
  }
};

TEST_F(LanDestinations, DefaultServer) {
  // The two classes interleave on channel 1: indexes 1 and 4 are e-mail, 2 and 3 are traps.
  // Channel 8 shows that listing goes beyond the first channel.
  EXPECT_EQ(destinations(kSmtp), (std::vector<std::string>{"SMTP:01:1=UID:2", "SMTP:01:4=UID:3"}));
  EXPECT_EQ(destinations(kSnmp),
            (std::vector<std::string>{"SNMP:01:2=192.0.2.50", "SNMP:01:3=2001:db8:0:1::162",
                                      "SNMP:08:1=198.51.100.162"}));
  const CMPIInstance *mail = named(kSmtp, "SMTP:01:4");
  ASSERT_NE(mail, nullptr);
  EXPECT_EQ(prop(mail, "ElementName"), "SMTP LAN Listener Destination");
  // The value is read straight from the uint16 member of the union, which is right only while the
  // class publishes the property with that type.
  EXPECT_EQ(CMGetProperty(mail, "Protocol", nullptr).value.uint16, 1);
  EXPECT_EQ(CMGetProperty(mail, "PersistenceType", nullptr).value.uint16, 3);
  EXPECT_EQ(prop(named(kSnmp, "SNMP:08:1"), "ElementName"), "SNMP LAN Listener Destination");
  om::Status st;
  EXPECT_NE(get(path(kSnmp, "SNMP:01:3"), &st), nullptr) << st.message;
  EXPECT_EQ(get(path(kSmtp, "SMTP:01:2"), &st), nullptr) << "a trap entry is no e-mail one";
}

TEST_F(LanDestinations, EmailLifecycle) {
  std::string created;
  // The numbers may be written with other zero padding: SMTP:1:05 is channel 1, index 5, and is
  // answered as SMTP:01:5. Later calls use that normal form.
  ASSERT_TRUE(create(kSmtp, "SMTP:1:05", {{"Destination", "UID:3"}}, &created).ok());
  EXPECT_EQ(created, "SMTP:01:5") << "the path it is enumerated under";
  // Only the user was given, as UID:3; the type, subject and message are supplied by the class.
  Entry e = entry(1, 5);
  EXPECT_EQ(e.type, 6);
  EXPECT_EQ(e.user, 3);
  EXPECT_EQ(e.subject, "Alert Event Occurred");
  EXPECT_EQ(e.message, "Following event occurred in the BMC");
  EXPECT_EQ(prop(named(kSmtp, "SMTP:01:5"), "Destination"), "UID:3");

  ASSERT_TRUE(modify(kSmtp, "SMTP:01:5", {{"Destination", "UID:2"}}).ok());
  EXPECT_EQ(entry(1, 5).user, 2);
  // User 0 is refused before anything is written, so user 2 from the previous change has to
  // remain.
  EXPECT_EQ(modify(kSmtp, "SMTP:01:5", {{"Destination", "UID:0"}}).message,
            "Invalid Destination format for SMTP \n");
  EXPECT_EQ(entry(1, 5).user, 2);

  ASSERT_TRUE(remove(kSmtp, "SMTP:01:5").ok());
  // A deleted entry returns to type 0, the same type a trap receiver has. Its lack of an address
  // is what keeps it out of the trap class, so a delete that left an address behind would make a
  // trap destination appear.
  Entry gone = entry(1, 5);
  EXPECT_EQ(gone.type, 0);
  EXPECT_EQ(gone.user, 0);
  EXPECT_EQ(gone.subject, "");
  EXPECT_EQ(named(kSmtp, "SMTP:01:5"), nullptr);
  EXPECT_EQ(named(kSnmp, "SNMP:01:5"), nullptr) << "a type-0 entry without an address";
  EXPECT_EQ(remove(kSmtp, "SMTP:01:5").message, "Given instance does not exist");
}

TEST_F(LanDestinations, TrapLifecycle) {
  ASSERT_TRUE(create(kSnmp, "SNMP:01:6", {{"Destination", "192.0.2.80"}}).ok());
  // Type 0 is also what an unused entry holds, so the address listed next is the real proof of the
  // create.
  EXPECT_EQ(entry(1, 6).type, 0);
  EXPECT_EQ(prop(named(kSnmp, "SNMP:01:6"), "Destination"), "192.0.2.80");
  // From IPv4 to IPv6: the address shown is the new one.
  ASSERT_TRUE(modify(kSnmp, "SNMP:01:6", {{"Destination", "2001:db8::80"}}).ok());
  EXPECT_EQ(prop(named(kSnmp, "SNMP:01:6"), "Destination"), "2001:db8::80");
  // The IPv4 address must be zeroed when an IPv6 one replaces it, so that the entry doesn't hold
  // both.
  const uint8_t none[4] = {};
  EXPECT_EQ(std::memcmp(entry(1, 6).ipv4, none, 4), 0);
  // The all-zero address has a message of its own, while text that is no address at all, such as
  // trap-host, ends in the general failure of the operation.
  EXPECT_EQ(modify(kSnmp, "SNMP:01:6", {{"Destination", "::"}}).message,
            "Invalid Destination Address\n");
  EXPECT_EQ(modify(kSnmp, "SNMP:01:6", {{"Destination", "trap-host"}}).message,
            "SetInstance Failed");
  // A receiver the BMC may not send to changes nothing, and the refusal
  // says why; loopback is one until the settings allow it.
  for (const char *refused :
       {"fe80::80 is a link-local address", "127.0.0.1 is a loopback address",
        "2001:db8:0:1::10 is an address of the BMC itself", "ff02::1 is a multicast address",
        "::ffff:0:7f00:1 is a loopback address", "255.255.255.255 is a broadcast"}) {
    const std::string address = std::string(refused).substr(0, std::string(refused).find(' '));
    om::Status st = modify(kSnmp, "SNMP:01:6", {{"Destination", address}});
    EXPECT_EQ(st.rc, CMPI_RC_ERR_FAILED) << refused;
    // Searching backwards from position 0 matches only at the start, so the rest of the message,
    // such as the setting named for loopback, need not be repeated here.
    EXPECT_EQ(st.message.rfind("Destination not allowed: " + std::string(refused), 0), 0u)
        << st.message;
  }
  EXPECT_EQ(prop(named(kSnmp, "SNMP:01:6"), "Destination"), "2001:db8::80");
  // The refusal is also written to the debug log, with the destination's Name and the same reason.
  EXPECT_NE(log().find("destination SNMP:01:6 not taken: 127.0.0.1 is a loopback address"),
            std::string::npos)
      << log();
  // The object manager keeps running, so the very next modify has to follow the new settings.
  testing_support::set_alert_destinations(root_, "allow_loopback = yes\n");
  ASSERT_TRUE(modify(kSnmp, "SNMP:01:6", {{"Destination", "127.0.0.1"}}).ok());
  EXPECT_EQ(prop(named(kSnmp, "SNMP:01:6"), "Destination"), "127.0.0.1");
  ASSERT_TRUE(remove(kSnmp, "SNMP:01:6").ok());
  EXPECT_EQ(named(kSnmp, "SNMP:01:6"), nullptr);
  // This entry has held both address families in turn, so both fields are checked to be empty
  // after the delete.
  Entry e = entry(1, 6);
  const uint8_t none6[16] = {};
  EXPECT_EQ(std::memcmp(e.ipv4, none, 4), 0);
  EXPECT_EQ(std::memcmp(e.ipv6, none6, 16), 0);
}

// The table below compares whole messages, so why must be the complete reason, including any text
// in brackets.
std::string not_allowed(const std::string &why) { return "Destination not allowed: " + why; }

TEST_F(LanDestinations, RefusedCreatesChangeNothing) {
  // The trailing spaces and line breaks are part of the messages and are compared exactly.
  const char *kFormat = "Name Format Error / Index threshold error - Check the requested Name \n";
  const char *kActive = "Requested Destination Index already active\n";
  const char *kEmail = "Invalid Destination format for SMTP \n";
  const struct {
    const char *cls;
    std::string name, destination;
    CMPIrc rc;
    std::string message;
  } cases[] = {
      {kSmtp, "SMTP:01:16", "UID:2", CMPI_RC_ERR_FAILED, kFormat},
      {kSmtp, "SMTP:01:0", "UID:2", CMPI_RC_ERR_FAILED, kFormat},
      {kSmtp, "SMTP:01:5x", "UID:2", CMPI_RC_ERR_FAILED, kFormat},
      {kSmtp, "SMTP-01-5", "UID:2", CMPI_RC_ERR_FAILED, kFormat},
      // The protocol word is four characters: a shorter or longer one is no Name.
      {kSnmp, "SNP:01:6", "192.0.2.9", CMPI_RC_ERR_FAILED, kFormat},
      {kSmtp, "S:01:6", "UID:2", CMPI_RC_ERR_FAILED, kFormat},
      {kSmtp, "SMTPS:01:6", "UID:2", CMPI_RC_ERR_FAILED, kFormat},
      {kSmtp, "SM P:01:6", "UID:2", CMPI_RC_ERR_FAILED, kFormat},
      {kSmtp, "SNMP:01:5", "UID:2", CMPI_RC_ERR_INVALID_PARAMETER,
       "Invalid protocol mentioned in  'Name' property \n"},
      {kSnmp, "SMTP:01:5", "192.0.2.9", CMPI_RC_ERR_INVALID_PARAMETER,
       "Invalid protocol mentioned in Name property \n"},
      {kSmtp, "SMTP:01:1", "UID:3", CMPI_RC_ERR_FAILED, kActive},
      {kSnmp, "SNMP:01:2", "192.0.2.9", CMPI_RC_ERR_FAILED, kActive},  // IPv4 in use
      {kSnmp, "SNMP:01:3", "192.0.2.9", CMPI_RC_ERR_FAILED, kActive},  // IPv6 in use
      {kSmtp, "SMTP:01:5", "UID:0", CMPI_RC_ERR_FAILED, kEmail},
      {kSmtp, "SMTP:01:5", "UID:256", CMPI_RC_ERR_FAILED, kEmail},
      {kSmtp, "SMTP:01:5", "UID:", CMPI_RC_ERR_FAILED, kEmail},
      {kSmtp, "SMTP:01:5", "UID:3x", CMPI_RC_ERR_FAILED, kEmail},
      {kSmtp, "SMTP:01:5", "admin@bmc.example.com", CMPI_RC_ERR_FAILED, kEmail},
      {kSmtp, "SMTP:01:5", "UID:" + std::string(300, '1'), CMPI_RC_ERR_FAILED, kEmail},
      {kSmtp, "SMTP:01:5", "UID:11", CMPI_RC_ERR_FAILED, "Create Instance Failed"},  // no user
      {kSmtp, "SMTP:01:5", "", CMPI_RC_ERR_FAILED, "Required Destination property"},
      {kSnmp, "SNMP:01:5", "0.0.0.0", CMPI_RC_ERR_FAILED, "Invalid Destination Address\n"},
      {kSnmp, "SNMP:01:5", "::", CMPI_RC_ERR_FAILED, "Invalid Destination Address\n"},
      {kSnmp, "SNMP:01:5", "0:0::0", CMPI_RC_ERR_FAILED, "Invalid Destination Address\n"},
      {kSnmp, "SNMP:01:5", "trap-host", CMPI_RC_ERR_FAILED, "Create Instance Failed"},
      // Receivers the BMC may not send to (no settings: a BMC's hold), each
      // refusal with its reason.
      {kSnmp, "SNMP:01:5", "127.0.0.1", CMPI_RC_ERR_FAILED,
       not_allowed("127.0.0.1 is a loopback address (allow_loopback is no in "
                   "/conf/alert_destinations.conf)")},
      {kSnmp, "SNMP:01:5", "::1", CMPI_RC_ERR_FAILED,
       not_allowed(
           "::1 is a loopback address (allow_loopback is no in /conf/alert_destinations.conf)")},
      {kSnmp, "SNMP:01:5", "::ffff:127.0.0.1", CMPI_RC_ERR_FAILED,
       not_allowed("::ffff:127.0.0.1 is a loopback address (allow_loopback is no in "
                   "/conf/alert_destinations.conf)")},
      {kSnmp, "SNMP:01:5", "0.1.2.3", CMPI_RC_ERR_FAILED, not_allowed("0.1.2.3 names this host")},
      {kSnmp, "SNMP:01:5", "169.254.0.9", CMPI_RC_ERR_FAILED,
       not_allowed("169.254.0.9 is a link-local address")},
      {kSnmp, "SNMP:01:5", "fe80::9", CMPI_RC_ERR_FAILED,
       not_allowed("fe80::9 is a link-local address")},
      {kSnmp, "SNMP:01:5", "192.0.2.10", CMPI_RC_ERR_FAILED,
       not_allowed("192.0.2.10 is an address of the BMC itself")},
      {kSnmp, "SNMP:01:5", "::ffff:198.51.100.23", CMPI_RC_ERR_FAILED,
       not_allowed("::ffff:198.51.100.23 is an address of the BMC itself")},
      {kSnmp, "SNMP:01:5", "2001:db8:0:8::23", CMPI_RC_ERR_FAILED,
       not_allowed("2001:db8:0:8::23 is an address of the BMC itself")},
      {kSnmp, "SNMP:01:5", "64:ff9b::c000:20a", CMPI_RC_ERR_FAILED,
       not_allowed("64:ff9b::c000:20a is an address of the BMC itself")},
      {kSnmp, "SNMP:09:5", "192.0.2.9", CMPI_RC_ERR_FAILED, "Create Instance Failed"},
  };
  // The state is taken once before all the rows and compared once after them, so a change made by
  // any row is caught, though not which row made it. The two listings also cover channels that
  // channel_one does not read.
  std::string before = channel_one();
  auto smtp = destinations(kSmtp), snmp = destinations(kSnmp);
  for (const auto &c : cases) {
    om::Status st = create(c.cls, c.name, {{"Destination", c.destination}});
    EXPECT_EQ(st.rc, c.rc) << c.name << " " << c.destination;
    EXPECT_EQ(st.message, c.message) << c.name << " " << c.destination;
  }
  EXPECT_EQ(channel_one(), before);
  EXPECT_EQ(destinations(kSmtp), smtp);
  EXPECT_EQ(destinations(kSnmp), snmp);
}

// An index held by the other class is taken over: the entry changes type
// and leaves that class's listing.
TEST_F(LanDestinations, CreateTakesOverAnEntryOfTheOtherClass) {
  // Index 4 belongs to the e-mail class on the default server. The create succeeds because only an
  // entry of the same class counts as active.
  ASSERT_TRUE(create(kSnmp, "SNMP:01:4", {{"Destination", "192.0.2.9"}}).ok());
  EXPECT_EQ(entry(1, 4).type, 0);
  EXPECT_EQ(destinations(kSmtp), (std::vector<std::string>{"SMTP:01:1=UID:2"}));
  EXPECT_EQ(prop(named(kSnmp, "SNMP:01:4"), "Destination"), "192.0.2.9");

  ASSERT_TRUE(create(kSmtp, "SMTP:01:2", {{"Destination", "UID:3"}}).ok());
  EXPECT_EQ(entry(1, 2).type, 6);
  EXPECT_EQ(destinations(kSnmp),
            (std::vector<std::string>{"SNMP:01:3=2001:db8:0:1::162", "SNMP:01:4=192.0.2.9",
                                      "SNMP:08:1=198.51.100.162"}));
  EXPECT_EQ(destinations(kSmtp), (std::vector<std::string>{"SMTP:01:1=UID:2", "SMTP:01:2=UID:3"}));
  // Now held by their new class, both are refused to it.
  const char *kActive = "Requested Destination Index already active\n";
  EXPECT_EQ(create(kSnmp, "SNMP:01:4", {{"Destination", "192.0.2.10"}}).message, kActive);
  EXPECT_EQ(create(kSmtp, "SMTP:01:2", {{"Destination", "UID:2"}}).message, kActive);
}

// A fault stays in force until clear_faults, so it is cleared before each new one and before any
// read that needs a working BMC.
TEST_F(LanDestinations, BmcFailures) {
  om::Status st;
  ASSERT_TRUE(bmcsim::set_fault({"LIBIPMI_HL_GetLANCount", bmcsim::FaultMode::kFail, -1}));
  EXPECT_TRUE(enumerate(kSnmp, &st).empty());
  EXPECT_EQ(st.message, "Failed to Enumerate Instance") << "an unread LAN list is no empty one";
  ASSERT_TRUE(bmcsim::clear_faults());
  ASSERT_TRUE(
      bmcsim::set_fault({"IPMICMD_ZOQGetEmailDest", bmcsim::FaultMode::kCompletionCode, 0xC3}));
  EXPECT_TRUE(enumerate(kSmtp, &st).empty());
  EXPECT_EQ(st.message, "Failed to Enumerate Instance");
  // The e-mail fault is still set here, so the three trap receivers can be listed only if that
  // call is not made for them.
  EXPECT_EQ(enumerate(kSnmp, &st).size(), 3u) << "the trap class reads no e-mail destination";
  ASSERT_TRUE(bmcsim::clear_faults());
  ASSERT_TRUE(
      bmcsim::set_fault({"LIBIPMI_HL_SetLANDestinationType", bmcsim::FaultMode::kFail, -1}));
  // Deleting has to write the entry's type, so when that write fails the request reports failure
  // and not success.
  EXPECT_EQ(remove(kSnmp, "SNMP:08:1").message, "Delete Instance Failed");
  // Without the BMC's own addresses no trap receiver is taken.
  ASSERT_TRUE(bmcsim::clear_faults());
  // Taken while no fault is set, because channel_one needs its own reads to work.
  const std::string before = channel_one();
  // Only the IPv6 list fails, yet an IPv4 receiver is refused too: the check needs all the BMC's
  // addresses before it accepts a destination of either family.
  ASSERT_TRUE(bmcsim::set_fault({"LIBIPMI_HL_GetAllIPv6Addresses", bmcsim::FaultMode::kFail, -1}));
  EXPECT_EQ(create(kSnmp, "SNMP:01:5", {{"Destination", "192.0.2.9"}}).message,
            "Create Instance Failed");
  EXPECT_EQ(modify(kSnmp, "SNMP:01:2", {{"Destination", "192.0.2.9"}}).message,
            "SetInstance Failed");
  ASSERT_TRUE(bmcsim::clear_faults());
  EXPECT_EQ(channel_one(), before);
}

}  // namespace
