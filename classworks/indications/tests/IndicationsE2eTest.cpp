// The indication classes end to end: a staged root, cimomd on an ephemeral
// loopback port, and wbemcli in root/interop.  Every class lists the
// default server's instances; a CIM-XML listener, a PEF filter and an
// e-mail destination are created, read back (the filter and the
// destination also in the simulated BMC, where they live, which this
// process reads through the staged root) and deleted; destinations the BMC
// may not send alerts to are refused.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "alert_destinations.h"
#include "libbmccmd.h"
#include "wbem_suite.h"

namespace {

// Each test passes expect a wbemcli argument list, the exit status wanted, the texts its output
// must hold and, at times, a list of texts it must not hold. Paths come from instance and url, and
// a create repeats the keys through properties. Where a setting ends up in the BMC, with_bmc opens
// a direct session and reads the table entry, so the CIM answer and the stored bytes are checked
// apart. A test that creates instances deletes them again before it ends, and the one that changes
// the destination settings puts them back.
class IndicationsE2e : public cimom_test::WbemSuite<IndicationsE2e> {
 protected:
  // The indication classes live in root/interop.
  static std::string url(const std::string &object) { return url_in("root/interop", object); }
  // The object path of a BMC-scoped instance.
  static std::string instance(const std::string &cls, const std::string &name) {
    // The class name goes in twice, before the dot and as CreationClassName, so the path and its
    // key agree. The quotes belong to the path syntax, and SystemName is written out here, so it
    // has to equal the system name the server uses.
    return cls + ".SystemCreationClassName=\"CIM_SPComputerSystem\",CreationClassName=\"" + cls +
           "\",SystemName=\"IPMI Controller 32\",Name=\"" + name + "\"";
  }
  // The properties of a new BMC-scoped instance: wbemcli sends only the
  // properties it is given, so the keys go along.
  static std::string properties(const std::string &cls, const std::string &name,
                                const std::string &more) {
    // The text in more follows a comma unchecked, so it must be a non-empty list of name=value
    // pairs with their quotes already in place.
    return "SystemCreationClassName=\"CIM_SPComputerSystem\",CreationClassName=\"" + cls +
           "\",SystemName=\"IPMI Controller 32\",Name=\"" + name + "\"," + more;
  }
  // A failed ASSERT inside fn returns from fn alone, so the session is still closed; the test
  // itself also goes on after such a failure. When the session can't be opened, fn is not run.
  template <class F>
  static void with_bmc(F &&fn) {
    IPMISession session;
    uint8_t privilege = IPMI_PRIV_ADMIN;
    ASSERT_EQ(LIBIPMI_Create_IPMI_Local_Session(&session, "", "", &privilege, 0, 2, 30), 0);
    fn(&session);
    LIBIPMI_CloseSession(&session);
  }
};

TEST_F(IndicationsE2e, EveryClassListsTheDefaultServer) {
  // With -nl wbemcli prints each property on a line of its own after a dash, which is why the
  // expected properties begin with one while the keys in the path do not.
  expect({"ei", "-nl", url("CIM_IndicationFilter")}, 0,
         {"Name=\"IndicationFilter:IPMIPEF-1-1\"", "Name=\"IndicationFilter:CIMXML-2\"",
          "-Query=\"select * from CIM_AlertIndication where PerceivedSeverity=6\"",
          "-IndividualSubscriptionSupported=TRUE"});
  expect({"ei", "-nl", url("CIM_ListenerDestinationCIMXML")}, 0,
         {"Name=\"CIMXML-1\"", "-Destination=\"http://192.0.2.60:5988/cimlistener/bmc\"",
          "-Protocol=2", "-PersistenceType=3"});
  expect({"ei", "-nl", url("CIM_ListenerDestinationSMTP")}, 0,
         {"Name=\"SMTP:01:1\"", "-Destination=\"UID:2\"", "Name=\"SMTP:01:4\""});
  expect(
      {"ei", "-nl", url("CIM_ListenerDestinationSNMP")}, 0,
      {"-Destination=\"192.0.2.50\"", "-Destination=\"2001:db8:0:1::162\"", "Name=\"SNMP:08:1\""});
  expect({"ei", "-nl", url("CIM_IndicationService")}, 0,
         {"Name=\"IndicationService\"", "-DeliveryRetryAttempts=3", "-DeliveryRetryInterval=30"});
  expect({"ei", "-nl", url("CIM_IndicationServiceCapabilities")}, 0,
         {"-MaxListenerDestinations=30", "-MaxActiveSubscriptions=40",
          "-FilterCreationEnabledIsSettable=FALSE"});
  expect({"ei", "-nl", url("CIM_IndicationServiceSettingData")}, 0,
         {"InstanceID=\"IndicationServiceSettingData1\"", "-SubscriptionRemovalAction=4"});
}

TEST_F(IndicationsE2e, CimxmlListenerCreatedReadAndDeleted) {
  // One path serves every step on this listener, so the read, change and delete address exactly
  // what the create named.
  std::string listener = instance("CIM_ListenerDestinationCIMXML", "CIMXML-9");
  expect({"ci", url(listener),
          properties("CIM_ListenerDestinationCIMXML", "CIMXML-9",
                     "Destination=\"http://192.0.2.90:5988/listener\"")},
         0, {"Name=\"CIMXML-9\""});
  expect({"gi", url(listener)}, 0, {"Destination=\"http://192.0.2.90:5988/listener\""});
  // Only Destination is sent, and the new URL has no path after its port, a form that is taken and
  // read back unchanged.
  expect({"mi", url(listener), "Destination=\"http://192.0.2.91:5990\""}, 0, {});
  expect({"gi", url(listener)}, 0, {"Destination=\"http://192.0.2.91:5990\""});
  // An https URL is refused as an invalid property value. Nothing is stored under CIMXML-10, so
  // only CIMXML-9 has to be deleted below.
  expect({"ci", url(instance("CIM_ListenerDestinationCIMXML", "CIMXML-10")),
          properties("CIM_ListenerDestinationCIMXML", "CIMXML-10",
                     "Destination=\"https://192.0.2.90:5989\"")},
         16, {"(1) CIM_ERR_FAILED: Empty/Invalid value for property 'Destination'"});
  expect({"di", url(listener)}, 0, {});
  expect({"gi", url(listener)}, 16, {"Failed to Get Instance"});
}

TEST_F(IndicationsE2e, PefFilterCreatedSeenInTheBmcAndDeleted) {
  // The Name carries the BMC's numbers: in IPMIPEF-2-12 the 2 is the alert policy and the 12 is
  // the entry of the filter table, as the read over IPMI shows.
  std::string filter = instance("CIM_IndicationFilter", "IndicationFilter:IPMIPEF-2-12");
  expect({"ci", url(filter),
          properties("CIM_IndicationFilter", "IndicationFilter:IPMIPEF-2-12",
                     "Query=\"select * from CIM_AlertIndication where PerceivedSeverity=6 and "
                     "AlertingManagedElement=04:0e\"")},
         0, {"Name=\"IndicationFilter:IPMIPEF-2-12\""});
  expect({"gi", url(filter)}, 0,
         {"Query=\"select * from CIM_AlertIndication where PerceivedSeverity=6 and "
          "AlertingManagedElement=04:0e\""});
  // The query was taken apart into the entry's fields: PerceivedSeverity=6 became severity 0x10,
  // and AlertingManagedElement=04:0e became sensor type 0x04 and sensor number 0x0E.
  with_bmc([](IPMISession *s) {
    PefFilterEntry_T e{};
    ASSERT_EQ(LIBIPMI_HL_GetPEFEntry(s, 12, &e, 30), 0);
    // Only the top bit is compared here, so the other configuration bits may hold anything; after
    // the delete the whole byte has to be 0.
    EXPECT_EQ(e.FilterConfig & 0x80, 0x80);
    EXPECT_EQ(e.AlertPolicyNum, 2);
    EXPECT_EQ(e.EventSeverity, 0x10);
    EXPECT_EQ(e.SensorType, 0x04);
    EXPECT_EQ(e.SensorNum, 0x0E);
  });
  // The query is one that is accepted elsewhere, so the refusal comes from entry number 41 alone.
  expect({"ci", url(instance("CIM_IndicationFilter", "IndicationFilter:IPMIPEF-2-41")),
          properties("CIM_IndicationFilter", "IndicationFilter:IPMIPEF-2-41",
                     "Query=\"select * from CIM_AlertIndication\"")},
         16, {"Max Filter limit exceeded"});
  expect({"di", url(filter)}, 0, {});
  // Deleting clears the entry in place: number 12 can still be read, but its configuration and
  // sensor type are 0.
  with_bmc([](IPMISession *s) {
    PefFilterEntry_T e{};
    ASSERT_EQ(LIBIPMI_HL_GetPEFEntry(s, 12, &e, 30), 0);
    EXPECT_EQ(e.FilterConfig, 0);
    EXPECT_EQ(e.SensorType, 0);
  });
  // The last list names what must be absent, while the default server's own filter has to survive
  // the delete.
  expect({"ein", url("CIM_IndicationFilter")}, 0, {"IPMIPEF-1-1"}, {"IPMIPEF-2-12"});
}

TEST_F(IndicationsE2e, EmailDestinationCreatedSeenInTheBmcAndDeleted) {
  // SMTP:01:7 stands for channel 1, destination index 7, the numbers used for the reads below.
  std::string destination = instance("CIM_ListenerDestinationSMTP", "SMTP:01:7");
  expect({"ci", url(destination),
          properties("CIM_ListenerDestinationSMTP", "SMTP:01:7", "Destination=\"UID:3\"")},
         0, {"Name=\"SMTP:01:7\""});
  expect({"gi", url(destination)}, 0, {"Destination=\"UID:3\""});
  with_bmc([](IPMISession *s) {
    LanDestType_T t{};
    uint8_t user = 0;
    char subject[128] = {}, message[128] = {};
    ASSERT_EQ(LIBIPMI_HL_GetLANDestinationType(s, 1, 7, &t, 30), 0);
    // This call takes the index before the channel, the reverse of the destination type call above
    // it.
    ASSERT_EQ(IPMICMD_ZOQGetEmailDest(s, 7, &user, subject, message, 1, 30), 0);
    EXPECT_EQ(t.DestType & 0x07, 6);
    EXPECT_EQ(user, 3);
    // The create gave no subject, so this text was filled in by the class.
    EXPECT_STREQ(subject, "Alert Event Occurred");
  });
  expect({"ci", url(instance("CIM_ListenerDestinationSMTP", "SMTP:01:8")),
          properties("CIM_ListenerDestinationSMTP", "SMTP:01:8", "Destination=\"UID:0\"")},
         16, {"Invalid Destination format for SMTP"});
  // The protocol word SNP is one letter short, so the Name is refused although the address would
  // be a usable one.
  expect({"ci", url(instance("CIM_ListenerDestinationSNMP", "SNP:01:8")),
          properties("CIM_ListenerDestinationSNMP", "SNP:01:8", "Destination=\"192.0.2.8\"")},
         16, {"(1) CIM_ERR_FAILED: Name Format Error / Index threshold error"});
  expect({"di", url(destination)}, 0, {});
  with_bmc([](IPMISession *s) {
    LanDestType_T t{};
    // Starting from 9 makes the later 0 a value the BMC returned and not one left over from the
    // initialization.
    uint8_t user = 9;
    char subject[128] = {}, message[128] = {};
    ASSERT_EQ(LIBIPMI_HL_GetLANDestinationType(s, 1, 7, &t, 30), 0);
    ASSERT_EQ(IPMICMD_ZOQGetEmailDest(s, 7, &user, subject, message, 1, 30), 0);
    EXPECT_EQ(t.DestType, 0);
    EXPECT_EQ(user, 0);
  });
  expect({"gi", url(destination)}, 16, {"Failed to Get Instance"});
}

// The staged root has a workstation's settings: a listener of one's own on
// loopback, on a WBEM port.  Other ports, link-local addresses and the
// BMC's own are refused, and with a BMC's settings loopback is too, for
// listeners, trap receivers and subscriptions alike, each refusal saying
// why; what is stored stays as it was.
TEST_F(IndicationsE2e, DestinationsTheBmcMayNotSendToAreRefused) {
  const std::string cimxml = "CIM_ListenerDestinationCIMXML", snmp = "CIM_ListenerDestinationSNMP";
  const std::string listener = instance(cimxml, "CIMXML-11");
  // Every attempt uses the same Name, which works because a refused create leaves CIMXML-11 free
  // for the next one.
  auto create_listener = [&](const std::string &destination) {
    return std::vector<std::string>{
        "ci", url(listener),
        properties(cimxml, "CIMXML-11", "Destination=\"" + destination + "\"")};
  };
  const std::string not_allowed = "CIM_ERR_FAILED: Destination not allowed: ";
  // Loopback is allowed at this stage, so the refusal names the port and not the address.
  expect(create_listener("http://127.0.0.1:25/"), 16,
         {"(1) " + not_allowed +
          "port 25 of http://127.0.0.1:25/ is not one of listener_ports "
          "in /conf/alert_destinations.conf"});
  expect(create_listener("http://169.254.1.1:5988/"), 16,
         {"(1) " + not_allowed + "169.254.1.1 is a link-local address"});
  expect(create_listener("http://192.0.2.10:5988/"), 16,
         {"(1) " + not_allowed + "192.0.2.10 is an address of the BMC itself"});
  // The scheme is turned down with the property message before any destination rule is reported.
  expect(create_listener("https://192.0.2.70:5989/"), 16,
         {"(1) CIM_ERR_FAILED: Empty/Invalid value for property 'Destination'"});
  expect(create_listener("http://127.0.0.1:5990/alerts"), 0, {"Name=\"CIMXML-11\""});
  const std::string filter = instance("CIM_IndicationFilter", "IndicationFilter:CIMXML-11");
  expect({"ci", url(filter),
          properties("CIM_IndicationFilter", "IndicationFilter:CIMXML-11",
                     "Query=\"select * from CIM_AlertIndication\"")},
         0, {});

  // The running cimomd is not restarted, so the requests that follow rely on it noticing the
  // changed settings by itself.
  testing_support::clear_alert_destinations(*root_);
  // Port 5988 was acceptable above, so only the loopback rule can refuse this. A refused modify
  // answers with code 7, where a refused create answers with code 1.
  expect({"mi", url(listener), "Destination=\"http://127.0.0.1:5988/alerts\""}, 16,
         {"(7) CIM_ERR_NOT_SUPPORTED: Destination not allowed: 127.0.0.1 is a loopback address "
          "(allow_loopback is no in /conf/alert_destinations.conf)"});
  expect({"gi", url(listener)}, 0, {"Destination=\"http://127.0.0.1:5990/alerts\""});
  // The listener stored before the settings changed is not subscribed.
  const std::string subscription =
      "Filter=127.0.0.1/root/interop:" + filter + ",Handler=127.0.0.1/root/interop:" + listener;
  // Filter and Handler are the subscription's keys, so both references are sent in the path and
  // again as properties.
  expect({"ci", url("CIM_IndicationSubscription." + subscription),
          "SubscriptionState=2," + subscription},
         16,
         {"(1) CIM_ERR_FAILED: indications may not be sent to the destination: 127.0.0.1 is a "
          "loopback address"});
  expect({"ei", url("CIM_IndicationSubscription")}, 0, {}, {"CIMXML-11"});
  expect({"ci", url(instance(snmp, "SNMP:01:9")),
          properties(snmp, "SNMP:01:9", "Destination=\"::1\"")},
         16, {"(1) " + not_allowed + "::1 is a loopback address"});
  expect({"ci", url(instance(snmp, "SNMP:01:9")),
          properties(snmp, "SNMP:01:9", "Destination=\"64:ff9b::e000:1\"")},
         16, {"(1) " + not_allowed + "64:ff9b::e000:1 is a multicast address"});
  expect({"ein", url(snmp)}, 0, {}, {"SNMP:01:9"});

  // copy_file throws when the target exists, so this works only because the settings file was
  // removed earlier in the test.
  std::filesystem::copy_file(
      std::string(CIMOM_SOURCE_DIR) + "/fixtures/default/alert_destinations.conf",
      root_->path() / "conf/alert_destinations.conf");
  // The refused subscription left nothing that refers to the filter or the listener, so both can
  // go.
  expect({"di", url(filter)}, 0, {});
  expect({"di", url(listener)}, 0, {});
}

}  // namespace
