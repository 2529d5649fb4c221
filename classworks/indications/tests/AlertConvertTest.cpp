// From SEL entries to alerts, mails and indications, on the default server
// and its changes: the sensor found by its number, the texts of the event,
// the mail server chosen, the mail's lines and the indication's properties.

#include <cmpimacs.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>

#include "AlertsRoot.h"

namespace {

using alerttest::AlertsRoot;
using alerttest::SelEntry;

// Base of the fixtures below, which build their mails and indications from the alert that convert
// returns.
class AlertConvert : public AlertsRoot {
 protected:
  // Selector and channel go into both the SEL record and the call, so the two agree. The check is
  // an EXPECT because an ASSERT cannot be used in a function that returns a value.
  AlertRecord convert(const SelEntry &e, int selector = 1, int channel = 1) {
    AlertRecord a{};
    SelAlertRecord r = e.record(selector, channel);
    EXPECT_EQ(SelToAlert(&r, &a, selector, channel), 0);
    return a;
  }
  // The positions are fixed: 0 is the sensor name, 1 the channel, 2 the destination selector, 3
  // the direction and 4 the sensor type.
  static std::string argument(const AlertRecord &a, int i) { return a.MessageArguments[i]; }
};

TEST_F(AlertConvert, AlertNamesTheSensorAndTheEvent) {
  struct Case {
    const char *what;
    SelEntry entry;
    const char *element, *sensor, *severity, *description, *message_id, *direction, *type;
  };
  // The third and fourth entry values form the element in decimal, so 0x02 and 12 give "2:12". The
  // fifth value carries the direction in its top bit: 0x01 is expected as Asserted, 0x81 as
  // Deasserted. In the threshold cases the message ID is 4097 plus the last value, so 9 gives 4106
  // and 2 gives 4099. An unknown sensor number empties the element and the name, but the type text
  // stays.
  const Case cases[] = {
      {"threshold crossed",
       {0x1234, 1700000000, 0x01, 1, 0x01, 0x09},
       "1:1",
       "CPU0 Temp(1.0.32)",
       "6 (Critical)",
       "Upper Critical - going high",
       "4106",
       "Asserted",
       "Temperature"},
      {"threshold cleared",
       {0x0005, 1700000000, 0x02, 3, 0x81, 0x02},
       "2:3",
       "P12V(3.0.32)",
       "2 (Ok)",
       "Lower Critical - going low",
       "4099",
       "Deasserted",
       "Voltage"},
      {"sensor number above 9, written in decimal",
       {0x0006, 1700000000, 0x02, 12, 0x01, 0x07},
       "2:12",
       "CPU0 VCore(12.0.32)",
       "3 (Warning)",
       "Upper Non-critical - going high",
       "4104",
       "Asserted",
       "Voltage"},
      {"sensor-specific event has no severity",
       {0x0007, 1700000000, 0x08, 5, 0x6F, 0x01},
       "8:5",
       "PSU1 Status(5.32.0)",
       "",
       "Power Supply Failure detected",
       "4112",
       "Asserted",
       "Power Supply"},
      {"no sensor of that number",
       {0x0008, 0, 0x01, 0x77, 0x01, 0x0E},
       "",
       "",
       "0 (Unspecified)",
       "Unknown",
       "4096",
       "Asserted",
       "Temperature"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // Selector 3 and channel 1 differ, so an exchange of the two arguments would show in the
    // checks below.
    AlertRecord a = convert(c.entry, 3, 1);
    EXPECT_EQ(a.MessageArgumentCount, 5);
    EXPECT_EQ(std::string(a.AlertingManagedElement), c.element);
    EXPECT_EQ(argument(a, 0), c.sensor);
    EXPECT_EQ(argument(a, 1), "1") << "the channel";
    EXPECT_EQ(argument(a, 2), "3") << "the destination selector";
    EXPECT_EQ(argument(a, 3), c.direction);
    EXPECT_EQ(argument(a, 4), c.type);
    EXPECT_EQ(std::string(a.PerceivedSeverity), c.severity);
    EXPECT_EQ(std::string(a.Description), c.description);
    EXPECT_EQ(std::string(a.MessageID), c.message_id);
    EXPECT_EQ(a.EventTime, static_cast<int32_t>(c.entry.timestamp));
    EXPECT_EQ(std::string(a.OwningEntity), "ZOQ");
    EXPECT_EQ(a.AlertingElementFormat, 1);
    EXPECT_EQ(a.AlertType, 5);
  }
  // The event ID is lower-case hexadecimal without leading zeros beyond two digits: 0x00AB gives
  // "ab", while 0x0007 gives "07" in the mail test below.
  AlertRecord a = convert({0x00AB});
  EXPECT_EQ(std::string(a.EventID), "ab");
  EXPECT_EQ(std::string(a.SystemName), "");
}

// Texts as other event-text libraries give them.
TEST_F(AlertConvert, SeverityTextsMatchIgnoringCaseAndAMissingFunctionEndsTheTexts) {
  // Each change of the library must show in the very next conversion, so nothing may be kept from
  // the library used before. The number 6 is found despite the capitals, and the text stays as the
  // library spelled it.
  root_.link_library("libseltext_upper.so", "libseltext.so");
  AlertRecord a = convert({});
  EXPECT_EQ(std::string(a.PerceivedSeverity), "6 (CRITICAL)");
  EXPECT_EQ(argument(a, 4), "Fake Type");

  // The order of the questions matters here: the type text is fetched first and survives, while
  // the texts from the missing function onwards stay empty.
  root_.link_library("libseltext_partial.so", "libseltext.so");
  a = convert({});
  EXPECT_EQ(argument(a, 4), "Fake Type") << "asked before the missing function";
  EXPECT_EQ(std::string(a.PerceivedSeverity), "");
  EXPECT_EQ(std::string(a.Description), "") << "not asked after the missing function";
  EXPECT_EQ(std::string(a.MessageID), "4096") << "the message of no description";

  // Without the library the texts are gone, but the element is still there because it comes from
  // the sensor store and the entry.
  root_.unlink_library("libseltext.so");
  a = convert({});
  EXPECT_EQ(argument(a, 4), "");
  EXPECT_EQ(std::string(a.AlertingManagedElement), "1:1") << "the alert still goes out";
}

TEST_F(AlertConvert, NumericSensorWinsOverADiscreteOneOfTheSameNumber) {
  // PSU1 Status moves from number 5 to number 1, which CPU0 Temp already has. The default entry
  // names sensor 1, so the lookup now has two candidates and must choose by kind of sensor.
  edit_stored_sensors([](nlohmann::json &sensors) {
    for (auto &s : sensors)
      if (s["name"] == "PSU1 Status") s["number"] = 1;
  });
  AlertRecord a = convert({});
  EXPECT_EQ(argument(a, 0), "CPU0 Temp(1.0.32)");
  EXPECT_EQ(std::string(a.AlertingManagedElement), "1:1");
}

TEST_F(AlertConvert, SensorsThatCannotBeReadDropTheAlert) {
  // No store any more.  (Written over or replaced, the file would still be
  // read through the write-ahead log its open connections keep.)
  std::filesystem::remove(root_.path() / "conf/smash/main.db");
  // Unlike an unknown sensor number, which still yields an alert, an unreadable store makes the
  // conversion fail with -1.
  AlertRecord a{};
  SelAlertRecord r = SelEntry{}.record();
  EXPECT_EQ(SelToAlert(&r, &a, 1, 1), -1);
  EXPECT_EQ(SelToAlert(nullptr, &a, 1, 1), -1);
}

// Reading the sensors' names takes no IPMI session: an alert costs the
// BMC no more than its texts and its mail.
TEST_F(AlertConvert, NamesComeWithoutReadingTheSensors) {
  // The counters are cleared after the fixture's own setup, so the counts below belong to this one
  // conversion.
  ASSERT_TRUE(bmcsim::clear_calls());
  AlertRecord a = convert({});
  EXPECT_EQ(argument(a, 0), "CPU0 Temp(1.0.32)");
  EXPECT_EQ(bmcsim::call_count("LIBIPMI_Create_IPMI_Local_Session"), 0);
  EXPECT_EQ(bmcsim::call_count("IPMICMD_GetSensorReading"), 0);
}

// The mail of an alert for e-mail destination 1 of channel 1 (user 2).
class AlertMail : public AlertConvert {
 protected:
  // The record is cleared on each call, so a reused MailRecord carries nothing over from an
  // earlier mail. The result is returned unchecked because some tests expect -1.
  int compose(MailRecord *m, uint8_t selector = 1, const SelEntry &e = {}) {
    AlertRecord a = convert(e, selector, 1);
    *m = MailRecord{};
    return ConvertAlertToMail(&a, m, selector, 1);
  }
  // asctime_r ends its text with a newline, so the expected bodies end with one too. The time is
  // local, which keeps the expectation right in whatever time zone the test runs.
  static std::string event_time(std::time_t t) {
    std::tm local{};
    char when[64] = {};
    asctime_r(localtime_r(&t, &local), when);
    return when;
  }
};

TEST_F(AlertMail, MailRecordCarriesTheServerSettingsAndTheAlert) {
  MailRecord m;
  ASSERT_EQ(compose(&m), 0);
  // Two sources meet in this record: the recipient and user ID belong to the BMC user of the
  // destination, while the user name, password and sender come from the mail server's settings.
  EXPECT_STREQ(m.server, "192.0.2.25");
  EXPECT_EQ(m.port, 25u);
  EXPECT_STREQ(m.recipient, "admin@bmc.example.com");
  EXPECT_EQ(m.user_id, 2);
  EXPECT_STREQ(m.user_name, "bmc-alerts");
  EXPECT_STREQ(m.password, "fixture-smtp");
  EXPECT_STREQ(m.sender, "bmc@bmc.example.com");
  EXPECT_STREQ(m.host_name, "bmc-sim");
  EXPECT_EQ(m.authenticate, 0u);
  EXPECT_EQ(m.timeout, 30u);
  EXPECT_EQ(m.attempts, 3u);
  EXPECT_EQ(m.retry_delay, 3u);
  // The subject uses the name of the machine running the test, so it is read here rather than
  // fixed. The last byte stays zero because gethostname need not terminate a name it cuts.
  char host[128] = {};
  gethostname(host, sizeof host - 1);
  EXPECT_EQ(std::string(m.subject), std::string("Alert from ") + host + " CIM Module");
  // Composing a mail must close each BMC session it opens.
  EXPECT_EQ(bmcsim::open_sessions(), 0);
}

// One line per value the alert has: an event without a severity has no
// severity line.
TEST_F(AlertMail, BodyHasALineForEachValueOfTheAlert) {
  // Each property line starts with its own line break, so a value left out leaves no empty line.
  // Two tabs follow the shorter names; PerceivedSeverity and AlertingManagedElement take one. The
  // default entry of the first case has the ID 0x1234 and the time 1700000000.
  const struct {
    const char *what;
    SelEntry entry;
    std::string body;
  } cases[] = {
      {"threshold crossed",
       {},
       "Generated new instance for CIM_AlertIndication\n"
       "\r\nEventID\t\t:\t1234"
       "\r\nSensorName\t\t:\tCPU0 Temp(1.0.32)"
       "\r\nEventType\t\t:\tAsserted"
       "\r\nSensorType\t\t:\tTemperature"
       "\r\nDescription\t\t:\tUpper Critical - going high"
       "\r\nPerceivedSeverity\t:\t6 (Critical)"
       "\r\nAlertingManagedElement\t:\t1:1"
       "\r\nMessageID\t\t:\t4106"
       "\r\nOwningEntity\t\t:\tZOQ"
       "\r\nEventTime\t\t:\t" +
           event_time(1700000000)},
      {"sensor-specific event without a severity",
       {0x0007, 1700000100, 0x08, 5, 0x6F, 0x01},
       "Generated new instance for CIM_AlertIndication\n"
       "\r\nEventID\t\t:\t07"
       "\r\nSensorName\t\t:\tPSU1 Status(5.32.0)"
       "\r\nEventType\t\t:\tAsserted"
       "\r\nSensorType\t\t:\tPower Supply"
       "\r\nDescription\t\t:\tPower Supply Failure detected"
       "\r\nAlertingManagedElement\t:\t8:5"
       "\r\nMessageID\t\t:\t4112"
       "\r\nOwningEntity\t\t:\tZOQ"
       "\r\nEventTime\t\t:\t" +
           event_time(1700000100)},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    MailRecord m;
    ASSERT_EQ(compose(&m, 1, c.entry), 0);
    EXPECT_EQ(std::string(m.body), c.body);
  }
}

// Without a host name of its own the BMC names itself in the subject with
// the host name of its SMTP settings.  The mail is composed in a child
// process with a host name of its own, empty.
TEST_F(AlertMail, SubjectNamesTheSettingsHostWithoutAHostName) {
  // The child's memory is not shared with the parent, so the subject comes back through this pipe
  // and the outcome through the exit status: 0 for success, 1 for a failed mail or write, 2 where
  // namespaces are not available.
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(fds[0]);
    // The new user namespace lets an unprivileged process set the host name, and the new UTS
    // namespace keeps the change inside the child. _exit ends the child without running the exit
    // handlers or flushing the output buffers it inherited from the test process.
    if (unshare(CLONE_NEWUSER | CLONE_NEWUTS) != 0 || sethostname("", 0) != 0) _exit(2);
    MailRecord m;
    const bool composed = compose(&m) == 0;
    const bool written = composed && write(fds[1], m.subject, std::strlen(m.subject)) ==
                                         static_cast<ssize_t>(std::strlen(m.subject));
    _exit(written ? 0 : 1);
  }
  // The parent must close its own write end, or the read loop would never see the end of the data.
  close(fds[1]);
  std::string subject;
  char buffer[256];
  // The pipe is drained before waitpid, so the child cannot block on a full pipe while the parent
  // waits for it.
  for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;) subject.append(buffer, n);
  close(fds[0]);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  // Status 2 has to be tested before the check for 0, or a system without these namespaces would
  // fail the test instead of skipping it.
  if (WEXITSTATUS(status) == 2) GTEST_SKIP() << "no user and host-name namespaces here";
  ASSERT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(subject, "Alert from bmc-sim CIM Module");
}

// Which server the mail goes to, by the two servers' settings.
TEST_F(AlertMail, FirstEnabledServerWithAnAddressIsTaken) {
  struct Case {
    const char *what;
    bool primary_on;
    const char *primary_v4, *primary_v6;
    bool secondary_on;
    const char *secondary_v4, *secondary_v6;
    const char *server;    // nullptr: no mail
    bool secondary_asked;  // and its settings used
  };
  const Case cases[] = {
      {"primary IPv4", true, "192.168.0.10", "", true, "10.0.0.2", "", "192.168.0.10", false},
      {"primary IPv6", true, "0.0.0.0", "2001:db8::1", true, "10.0.0.2", "", "2001:db8::1", false},
      {"primary without address", true, "0.0.0.0", "::", true, "", "2001:db8::25", "2001:db8::25",
       true},
      {"primary off", false, "192.168.0.10", "", true, "10.0.0.2", "", "10.0.0.2", true},
      {"both off", false, "192.168.0.10", "", false, "10.0.0.2", "2001:db8::25", nullptr, true},
      {"secondary without address", false, "", "", true, "0.0.0.0", "::", nullptr, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    edit_bmc([&](nlohmann::json &bmc) {
      auto &p = smtp(bmc, "primary");
      p["enabled"] = c.primary_on;
      p["server"] = c.primary_v4;
      p["server_ipv6"] = c.primary_v6;
      auto &s = smtp(bmc, "secondary");
      s["enabled"] = c.secondary_on;
      s["server"] = c.secondary_v4;
      s["server_ipv6"] = c.secondary_v6;
      // These secondary settings differ from the primary's, so a mail that mixed one server's
      // address with the other's login would be caught.
      s["port"] = 2525;
      s["user_name"] = "backup-alerts";
      s["password"] = "backup-smtp";
      s["sender"] = "backup@bmc.example.com";
      s["host_name"] = "bmc-backup";
      s["authenticate"] = true;
    });
    MailRecord m;
    // Clearing inside the loop makes the count of each row start at zero; otherwise an earlier
    // row's secondary lookup would be counted again.
    ASSERT_TRUE(bmcsim::clear_calls());
    const int rc = compose(&m);
    EXPECT_EQ(rc, c.server ? 0 : -1);
    if (c.server) {
      const bool backup = c.secondary_asked;
      EXPECT_STREQ(m.server, c.server);
      EXPECT_EQ(m.port, backup ? 2525u : 25u);
      EXPECT_STREQ(m.user_name, backup ? "backup-alerts" : "bmc-alerts");
      EXPECT_STREQ(m.password, backup ? "backup-smtp" : "fixture-smtp");
      EXPECT_STREQ(m.sender, backup ? "backup@bmc.example.com" : "bmc@bmc.example.com");
      EXPECT_STREQ(m.host_name, backup ? "bmc-backup" : "bmc-sim");
      EXPECT_EQ(m.authenticate, backup ? 1u : 0u);
    }
    // With a usable primary the secondary's settings must not even be requested, which the mail
    // record alone could not show.
    EXPECT_EQ(bmcsim::call_count("IPMICMD_ZOQGetSMTP2Info") > 0, c.secondary_asked);
  }
}

TEST_F(AlertMail, DestinationsWithoutARecipientGetNoMail) {
  MailRecord m;
  EXPECT_EQ(compose(&m, 2), -1) << "destination 2 is a trap receiver without a user";
  EXPECT_EQ(compose(&m, 40), -1) << "no such destination";
  // User 2 is the recipient of destination 1, which composed a mail in the tests above; only the
  // missing address makes it fail now.
  edit_bmc([](nlohmann::json &bmc) {
    for (auto &u : bmc["users"]["list"])
      if (u["id"] == 2) u["email"] = "";
  });
  EXPECT_EQ(compose(&m, 1), -1) << "a user without an address";
  // The three failed attempts must leave no session open either.
  EXPECT_EQ(bmcsim::open_sessions(), 0);
}

TEST_F(AlertMail, LinesAreAppendedWithinTheBody) {
  // The body holds ALERT_TEXT_SIZE characters and one more byte for the terminator.
  char body[ALERT_TEXT_SIZE + 1] = "head";
  EXPECT_EQ(AddPropertyValToBuffer(body, "EventID", "1f"), 0);
  EXPECT_EQ(AddPropertyValToBuffer(body, "PerceivedSeverity", "6 (Critical)"), 0);
  // An empty value returns -1 and adds nothing, as the unchanged text below shows. This is how a
  // mail comes to have no line for a missing value.
  EXPECT_EQ(AddPropertyValToBuffer(body, "SensorName", ""), -1);
  EXPECT_STREQ(body, "head\r\nEventID\t\t:\t1f\r\nPerceivedSeverity\t:\t6 (Critical)");
  // The body is filled up to five characters short of its limit, so only the first five characters
  // of the new line fit. The call still returns 0: a cut line is not an error.
  std::memset(body, 'x', ALERT_TEXT_SIZE - 5);
  body[ALERT_TEXT_SIZE - 5] = '\0';
  EXPECT_EQ(AddPropertyValToBuffer(body, "Description", "a long value"), 0);
  EXPECT_EQ(std::strlen(body), static_cast<std::size_t>(ALERT_TEXT_SIZE))
      << "cut at the body's end";

  struct Severity {
    int code;
    const char *line;
  };
  // The text starts empty for each code, so the comparison sees that code's line alone. Code 5 has
  // no name here: it adds no line, yet the call still returns 0.
  for (const Severity &s :
       {Severity{0, "Unknown"}, Severity{2, "Ok"}, Severity{3, "Warning"}, Severity{6, "Critical"},
        Severity{7, "Non Recoverable"}, Severity{5, nullptr}}) {
    char text[ALERT_TEXT_SIZE + 1] = "";
    EXPECT_EQ(GetEventSev(s.code, text), 0);
    EXPECT_EQ(std::string(text), s.line ? std::string("\r\nSeverity\t\t:\t") + s.line : "");
  }
}

// The indication of an alert, as the delivery builds it.
class AlertIndication : public AlertConvert {
 protected:
  // An edited alert replaces the converted one, which lets a test pass values no conversion gives;
  // the SEL record still comes from the entry. The result stays null if no instance was made, so
  // callers check it before reading properties.
  const CMPIInstance *build(const SelEntry &e, AlertRecord *edited = nullptr) {
    AlertRecord a = edited ? *edited : convert(e);
    SelAlertRecord r = e.record();
    CMPIInstance *inst = nullptr;
    EXPECT_EQ(Create_AlertIndication_Instance(om::broker(), nullptr, &a, &inst, &r), 0);
    return inst;
  }
};

TEST_F(AlertIndication, PropertiesOfTheDeclaredTypes) {
  const CMPIInstance *i = build({});
  ASSERT_NE(i, nullptr);
  EXPECT_STREQ(CMGetCharPtr(CMGetClassName(CMGetObjectPath(i, nullptr), nullptr)),
               "CIM_AlertIndication");
  EXPECT_STREQ(CMGetCharPtr(CMGetNameSpace(CMGetObjectPath(i, nullptr), nullptr)), "root/interop");
  CMPIData time = CMGetProperty(i, "IndicationTime", nullptr);
  ASSERT_EQ(time.type, CMPI_dateTime);
  // The binary form counts microseconds, so the entry's seconds are multiplied by a million. The
  // ULL suffixes keep the product in 64 bits.
  EXPECT_EQ(CMGetBinaryFormat(time.value.dateTime, nullptr), 1700000000ULL * 1000000ULL);
  EXPECT_FALSE(CMIsInterval(time.value.dateTime, nullptr));
  CMPIData severity = CMGetProperty(i, "PerceivedSeverity", nullptr);
  // The alert holds the text "6 (Critical)"; the indication carries only its number, as a uint16.
  EXPECT_EQ(severity.type, CMPI_uint16);
  EXPECT_EQ(severity.value.uint16, 6);
  for (const char *name : {"AlertingElementFormat", "AlertType"})
    EXPECT_EQ(CMGetProperty(i, name, nullptr).type, CMPI_uint16) << name;
  EXPECT_EQ(prop(i, "AlertingManagedElement"), "1:1");
  EXPECT_EQ(prop(i, "Description"), "Upper Critical - going high");
  EXPECT_EQ(prop(i, "EventID"), "1234");
  EXPECT_EQ(prop(i, "MessageID"), "4106");
  EXPECT_EQ(prop(i, "OwningEntity"), "ZOQ");
  // The alert's system name is empty, and an empty value means the property is absent, not present
  // with an empty text.
  EXPECT_FALSE(has(i, "SystemName"));
  EXPECT_FALSE(has(i, "SystemCreationClassName"));
  CMPIData args = CMGetProperty(i, "MessageArguments", nullptr);
  ASSERT_EQ(args.type, CMPI_stringA);
  ASSERT_EQ(CMGetArrayCount(args.value.array, nullptr), 5u);
  // Index 4 is the last of the five arguments, the sensor type, so this also shows that the order
  // of the alert is kept.
  EXPECT_STREQ(CMGetCharPtr(CMGetArrayElementAt(args.value.array, 4, nullptr).value.string),
               "Temperature");
}

TEST_F(AlertIndication, MissingValuesAreLeftOut) {
  // Timestamp 0, no sensor, no severity: no IndicationTime, no element,
  // severity 0 (Unknown), still five message arguments, empty ones too.
  SelEntry e{0x0009, 0, 0x08, 0x77, 0x6F, 0x0F};
  const CMPIInstance *i = build(e);
  ASSERT_NE(i, nullptr);
  EXPECT_FALSE(has(i, "IndicationTime"));
  EXPECT_FALSE(has(i, "AlertingManagedElement"));
  // The severity is the exception among the missing values: it is present as 0 instead of being
  // left out.
  EXPECT_EQ(CMGetProperty(i, "PerceivedSeverity", nullptr).value.uint16, 0);
  CMPIData args = CMGetProperty(i, "MessageArguments", nullptr);
  ASSERT_EQ(CMGetArrayCount(args.value.array, nullptr), 5u);
  // Empty arguments keep their places, so a receiver can still read the array by position.
  EXPECT_STREQ(CMGetCharPtr(CMGetArrayElementAt(args.value.array, 0, nullptr).value.string), "");

  // A zeroed alert with only its argument count set shows that each property is left out for its
  // own empty value.
  AlertRecord empty{};
  empty.MessageArgumentCount = 5;
  i = build(e, &empty);
  EXPECT_FALSE(has(i, "Description"));
  EXPECT_FALSE(has(i, "EventID"));
  CMPIInstance *none = nullptr;
  SelAlertRecord r = e.record();
  // Without a broker the call returns 1, not the -1 that the conversions above use for failure.
  EXPECT_EQ(Create_AlertIndication_Instance(nullptr, nullptr, &empty, &none, &r), 1);
}

}  // namespace
