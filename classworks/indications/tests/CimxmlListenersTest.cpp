// CIM_ListenerDestinationCIMXML through the object manager: the default
// listener, the URL rule, creating, changing and deleting listeners in the
// store, refusals that leave the store as it was, and listeners the BMC may
// not send alerts to under the settings of the moment.

#include "IndicationRecords.h"
#include "IndicationsRoot.h"
#include "alert_destinations.h"

namespace {

using indtest::IndicationsRoot;

// Requests go in through the fixture's create, modify, remove, get and enumerate helpers, and the
// tests check both the status that comes back and what the store lists afterwards. The URL rule is
// first called directly as ValidateCIMXMLDestination, then met again as the refusal of a create or
// a modify. Each fixture test starts from the single listener CIMXML-1, so a refusal is proved by
// finding that list and its Destination unchanged. Tests that change settings or inject a BMC
// fault undo that before they go on, because it decides what later requests may do.
constexpr const char *kListener = "CIM_ListenerDestinationCIMXML";

// The rule judges the form of a URL, not whether alerts may be sent there: port 1 passes here,
// while a create would refuse it under the default port list. The rows fix the port range at both
// ends, with 1 and 65535 taken and 0 and 65536 refused.
TEST(CimxmlUrl, Rule) {
  const struct {
    const char *url;
    bool valid;
  } cases[] = {
      {"http://192.0.2.7:5988/cimom", true},
      {"http://192.0.2.7:5988", true},
      {"http://10.1.2.3:1/", true},
      {"http://10.1.2.3:65535/a/b?c=d", true},
      {"https://192.0.2.7:5989/cimom", false},
      {"HTTP://192.0.2.7:5988", false},
      {"http://192.0.2.7/cimom", false},  // no port
      {"http://192.0.2.7:", false},
      {"http://:5988/cimom", false},                // no host
      {"http://listener.example.com:5988", false},  // a host that is no address
      {"http://[2001:db8::1]:5988", false},
      {"http://192.0.2.7:0", false},
      {"http://192.0.2.7:65536", false},
      {"http://192.0.2.7:-1", false},
      {"http://192.0.2.7:5988x", false},
      {"http://192.0.2.7:5988/a b", false},
      {"http://256.0.2.7:5988", false},
      {"", false},
  };
  for (const auto &c : cases)
    EXPECT_EQ(ValidateCIMXMLDestination(c.url), c.valid ? 0 : -1) << c.url;
  // The valid 22-character start and 240 letters make 262 characters, so length is the only thing
  // wrong with this URL.
  std::string long_path = "http://192.0.2.7:5988/" + std::string(240, 'p');
  EXPECT_EQ(ValidateCIMXMLDestination(long_path.c_str()), -1) << "longer than its field";
  EXPECT_EQ(ValidateCIMXMLDestination(nullptr), -1);
}

using CimxmlListeners = IndicationsRoot;

TEST_F(CimxmlListeners, DefaultListener) {
  auto all = enumerate(kListener);
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(prop(all[0], "Name"), "CIMXML-1");
  EXPECT_EQ(prop(all[0], "Destination"), "http://192.0.2.60:5988/cimlistener/bmc");
  EXPECT_EQ(prop(all[0], "ElementName"), "CIMXML WBEM Destination");
  // Both properties are numbers, so they are read from the uint16 member instead of through prop,
  // which yields text.
  EXPECT_EQ(CMGetProperty(all[0], "Protocol", nullptr).value.uint16, 2);
  EXPECT_EQ(CMGetProperty(all[0], "PersistenceType", nullptr).value.uint16, 3);
  om::Status st;
  // The full path must work first; otherwise the failure below could have some cause other than
  // the changed key.
  EXPECT_NE(get(path(kListener, "CIMXML-1"), &st), nullptr) << st.message;
  CMPIObjectPath *other = path(kListener, "CIMXML-1");
  // Adding a key that the path already has replaces its value. Name still points at an existing
  // listener, so a look-up that compared Name alone would wrongly find it.
  CMAddKey(other, "CreationClassName", "CIM_ListenerDestinationSMTP", CMPI_chars);
  EXPECT_EQ(get(other, &st), nullptr) << "every key must match";
}

TEST_F(CimxmlListeners, Lifecycle) {
  std::string created;
  ASSERT_TRUE(
      create(kListener, "CIMXML-7", {{"Destination", "http://192.0.2.70:5988/listen"}}, &created)
          .ok());
  EXPECT_EQ(created, "CIMXML-7");
  // The part after "CIMXML-" need not be a number.
  ASSERT_TRUE(create(kListener, "CIMXML-abc", {{"Destination", "http://192.0.2.71:5990"}}).ok())
      << "accepted, though alerts never reach it";
  EXPECT_EQ(listed(kListener), (std::vector<std::string>{"CIMXML-1", "CIMXML-7", "CIMXML-abc"}));

  // The duplicate carries a different URL, so that an overwrite of the existing listener would
  // show in the Destination read back below.
  om::Status st = create(kListener, "CIMXML-7", {{"Destination", "http://192.0.2.99:5988"}});
  EXPECT_EQ(st.message, "Instance already exists");
  EXPECT_EQ(prop(named(kListener, "CIMXML-7"), "Destination"), "http://192.0.2.70:5988/listen");

  ASSERT_TRUE(modify(kListener, "CIMXML-7", {{"Destination", "http://192.0.2.72:5989"}}).ok());
  EXPECT_EQ(prop(named(kListener, "CIMXML-7"), "Destination"), "http://192.0.2.72:5989");
  // An invalid URL gives a modify NOT_SUPPORTED, whereas a create answers the same message with
  // FAILED (see RefusedCreates).
  st = modify(kListener, "CIMXML-7", {{"Destination", ""}});
  EXPECT_EQ(st.rc, CMPI_RC_ERR_NOT_SUPPORTED);
  EXPECT_EQ(st.message, "Empty/Invalid value for property 'Destination'");
  // The URL is valid here, which leaves the missing listener as the only reason to refuse.
  st = modify(kListener, "CIMXML-8", {{"Destination", "http://192.0.2.72:5989"}});
  EXPECT_EQ(st.message, "Given instance does not exist");

  ASSERT_TRUE(remove(kListener, "CIMXML-7").ok());
  EXPECT_EQ(remove(kListener, "CIMXML-7").message, "Given instance does not exist");
  EXPECT_EQ(listed(kListener), (std::vector<std::string>{"CIMXML-1", "CIMXML-abc"}));
}

// Each row has one fault, either in the name or in the URL. The long name is 7 + 250 = 257
// characters and otherwise has the right format.
TEST_F(CimxmlListeners, RefusedCreates) {
  const struct {
    std::string name, url;
    const char *message;
  } cases[] = {
      {"Listener-1", "http://192.0.2.7:5988",
       "Empty/Invalid value for property 'Name' - Valid Format CIMXML-[ID]"},
      {"CIMXML-" + std::string(250, '1'), "http://192.0.2.7:5988",
       "Empty/Invalid value for property 'Name' - Valid Format CIMXML-[ID]"},
      {"CIMXML-5", "http://192.0.2.7", "Empty/Invalid value for property 'Destination'"},
      {"CIMXML-5", "https://192.0.2.7:5989", "Empty/Invalid value for property 'Destination'"},
      {"CIMXML-5", "http://bmc.example.com:5988", "Empty/Invalid value for property 'Destination'"},
      {"CIMXML-5", "", "Empty/Invalid value for property 'Destination'"},
  };
  // Several rows reuse CIMXML-5. If one were wrongly accepted, the next would fail with "Instance
  // already exists" instead of its own message.
  for (const auto &c : cases) {
    om::Status st = create(kListener, c.name, {{"Destination", c.url}});
    EXPECT_EQ(st.rc, CMPI_RC_ERR_FAILED) << c.name << " " << c.url;
    EXPECT_EQ(st.message, c.message) << c.name << " " << c.url;
  }
  // The create helper takes one name for both path and instance, so the manager is called directly
  // to make the two differ.
  om::Status st = manager_->create_instance(
      nullptr, path(kListener, "CIMXML-5"),
      instance(kListener, {{"Name", "CIMXML-6"}, {"Destination", "http://192.0.2.7:5988"}}), out_);
  EXPECT_EQ(st.rc, CMPI_RC_ERR_INVALID_PARAMETER);
  EXPECT_EQ(listed(kListener), std::vector<std::string>{"CIMXML-1"});
}

// A listener the BMC may not send alerts to is refused by a create and by
// a modify with the status of an invalid Destination and a message that
// gives the reason (also logged), and the store stays as it was.  Without settings a BMC's hold: no
// loopback, and the WBEM ports 5988, 5989 and 5990 only.
TEST_F(CimxmlListeners, ListenersTheBmcMayNotSendToAreRefused) {
  // Must equal the fixture's Destination of CIMXML-1: rows that are taken restore it, and refused
  // rows are compared with it.
  const std::string kDefault = "http://192.0.2.60:5988/cimlistener/bmc";
  const struct {
    const char *settings;  // the lines of [destinations]; nullptr for no file
    std::string url;
    const char *why;  // in the log line of a refusal; nullptr when taken
  } cases[] = {
      {nullptr, "http://127.0.0.1:5988/", "127.0.0.1 is a loopback address"},
      {nullptr, "http://127.4.5.6:5988/", "127.4.5.6 is a loopback address"},
      {nullptr, "http://0.0.0.0:5988/", "0.0.0.0 names this host"},
      {nullptr, "http://0.1.2.3:5988/", "0.1.2.3 names this host"},
      {nullptr, "http://169.254.7.1:5988/", "169.254.7.1 is a link-local address"},
      {nullptr, "http://192.0.2.10:5988/", "192.0.2.10 is an address of the BMC itself"},
      {nullptr, "http://198.51.100.23:5990/", "198.51.100.23 is an address of the BMC itself"},
      {nullptr, "http://192.0.2.70:25/", "port 25 of http://192.0.2.70:25/ is not one of"},
      {nullptr, "http://192.0.2.70:6000/x", "port 6000 of"},
      // A private range is where a management network lives.
      {nullptr, "http://10.20.30.40:5990/listen", nullptr},
      {"allow_loopback = yes\n", "http://127.0.0.1:5990/", nullptr},
      {"allow_loopback = yes\n", "http://127.0.0.1:25/", "port 25 of"},
      {"allow_loopback = yes\n", "http://169.254.7.1:5988/", "169.254.7.1 is a link-local address"},
      {"allow_loopback = yes\nlistener_ports = any\n", "http://127.0.0.1:25/", nullptr},
      {"listener_ports = any\n", "http://127.0.0.1:6000/", "127.0.0.1 is a loopback address"},
      {"listener_ports = 6000, 6001\n", "http://192.0.2.70:6001/", nullptr},
      {"listener_ports = 6000, 6001\n", "http://192.0.2.70:5988/", "port 5988 of"},
      // A value that cannot be read leaves its default.
      {"allow_loopback = sometimes\n", "http://127.0.0.1:5988/", "127.0.0.1 is a loopback address"},
      {"listener_ports = 6000 lots\n", "http://192.0.2.70:6000/", "port 6000 of"},
      {"listener_ports = 70000\n", "http://192.0.2.70:5988/", nullptr},
  };
  for (const auto &c : cases) {
    const std::string at = std::string(c.settings ? c.settings : "no settings ") + c.url;
    // The settings are written or removed for every row, so none runs under those of the row
    // before.
    if (c.settings)
      testing_support::set_alert_destinations(root_, c.settings);
    else
      testing_support::clear_alert_destinations(root_);
    const std::size_t logged = log().size();
    om::Status created = create(kListener, "CIMXML-5", {{"Destination", c.url}});
    om::Status modified = modify(kListener, "CIMXML-1", {{"Destination", c.url}});
    if (!c.why) {
      EXPECT_TRUE(created.ok()) << at << ": " << created.message;
      EXPECT_TRUE(modified.ok()) << at << ": " << modified.message;
      EXPECT_EQ(prop(named(kListener, "CIMXML-1"), "Destination"), c.url) << at;
      ASSERT_TRUE(remove(kListener, "CIMXML-5").ok()) << at;
      // The settings must go before the default is restored: under "listener_ports = 6000, 6001"
      // the default's own port 5988 would be refused.
      testing_support::clear_alert_destinations(root_);
      ASSERT_TRUE(modify(kListener, "CIMXML-1", {{"Destination", kDefault}}).ok()) << at;
      continue;
    }
    const std::string refusal = "Destination not allowed: " + std::string(c.why);
    EXPECT_EQ(created.rc, CMPI_RC_ERR_FAILED) << at;
    // A search with rfind from position 0 matches only at the start, so the message must begin
    // with the reason but may continue, as after "port 6000 of".
    EXPECT_EQ(created.message.rfind(refusal, 0), 0u) << at << ": " << created.message;
    EXPECT_EQ(modified.rc, CMPI_RC_ERR_NOT_SUPPORTED) << at;
    EXPECT_EQ(modified.message.rfind(refusal, 0), 0u) << at << ": " << modified.message;
    EXPECT_EQ(listed(kListener), std::vector<std::string>{"CIMXML-1"}) << at;
    EXPECT_EQ(prop(named(kListener, "CIMXML-1"), "Destination"), kDefault) << at;
    EXPECT_NE(log().find("destination CIMXML-5 not taken: " + std::string(c.why), logged),
              std::string::npos)
        << at << " in\n"
        << log().substr(logged);
  }
  // Searches the whole log, since the row with this value ran earlier in the loop. The bad line is
  // reported as well as replaced by its default.
  EXPECT_NE(log().find("allow_loopback = \"sometimes\" in /conf/alert_destinations.conf cannot "
                       "be read: its default holds"),
            std::string::npos)
      << log();
}

// When the BMC's own addresses cannot be read, no listener is taken: the
// create and the modify fail as a BMC failure does.
TEST_F(CimxmlListeners, NoListenerIsTakenWhileTheBmcsAddressesCannotBeRead) {
  // The fault hits only the IPv6 address read, yet it must stop an IPv4 listener too. The URL used
  // below would be allowed under the default settings.
  ASSERT_TRUE(
      bmcsim::set_fault({"LIBIPMI_HL_GetAllIPv6Addresses", bmcsim::FaultMode::kFail, -1, -1}));
  om::Status created = create(kListener, "CIMXML-5", {{"Destination", "http://192.0.2.70:5988/"}});
  EXPECT_EQ(created.message, "Create Instance Failed");
  om::Status modified = modify(kListener, "CIMXML-1", {{"Destination", "http://192.0.2.70:5988/"}});
  // FAILED, not the NOT_SUPPORTED of a destination that is not allowed: the request was not
  // judged, the check itself could not be made.
  EXPECT_EQ(modified.rc, CMPI_RC_ERR_FAILED);
  EXPECT_EQ(modified.message, "SetInstance Failed");
  ASSERT_TRUE(bmcsim::clear_faults());
  EXPECT_EQ(listed(kListener), std::vector<std::string>{"CIMXML-1"});
  EXPECT_EQ(prop(named(kListener, "CIMXML-1"), "Destination"),
            "http://192.0.2.60:5988/cimlistener/bmc");
  // The status messages are general ones, so the log is where the reason can be found.
  EXPECT_NE(log().find("destination CIMXML-5 not taken: the BMC's own addresses cannot be read"),
            std::string::npos)
      << log();
}

}  // namespace
