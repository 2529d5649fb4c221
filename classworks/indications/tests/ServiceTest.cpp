// The indication service classes: the service from its store row (values
// widened with their sign), the built-in capabilities and setting data,
// and the operations clients cannot use on them.

#include "IndicationsRoot.h"

namespace {

using indtest::IndicationsRoot;
using IndicationService = IndicationsRoot;

// Checks the values of the fixture's service row as clients read them. Key values compare with
// their case: "IndicationService" is found, while "indicationservice" gives no instance and the
// general get failure.
TEST_F(IndicationService, FromTheStoreRow) {
  auto all = enumerate("CIM_IndicationService");
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(prop(all[0], "Name"), "IndicationService");
  EXPECT_EQ(prop(all[0], "SystemName"), system_name_);
  EXPECT_TRUE(CMGetProperty(all[0], "FilterCreationEnabled", nullptr).value.boolean);
  EXPECT_EQ(CMGetProperty(all[0], "DeliveryRetryAttempts", nullptr).value.uint16, 3);
  // The type is checked as well as the number, because CMPIValue is a union and its uint32 member
  // means something only for a property published as CMPI_uint32.
  CMPIData interval = CMGetProperty(all[0], "DeliveryRetryInterval", nullptr);
  EXPECT_EQ(interval.type, CMPI_uint32);
  EXPECT_EQ(interval.value.uint32, 30u);
  EXPECT_EQ(CMGetProperty(all[0], "SubscriptionRemovalAction", nullptr).value.uint16, 4);
  om::Status st;
  EXPECT_NE(get(path("CIM_IndicationService", "IndicationService"), &st), nullptr) << st.message;
  EXPECT_EQ(get(path("CIM_IndicationService", "indicationservice"), &st), nullptr);
  EXPECT_EQ(st.message, "Failed to Get Instance");

  // The value itself is an ordinary one, so the refusal concerns the operation and not the data;
  // both the code and the message are fixed by this test.
  st = modify("CIM_IndicationService", "IndicationService", {{"DeliveryRetryAttempts", "5"}});
  EXPECT_EQ(st.rc, CMPI_RC_ERR_NOT_SUPPORTED);
  EXPECT_EQ(st.message, "SetInstance not supported");
}

// Seeds the store twice from a file written under the test's root: first with a service row
// holding negative intervals, then with no service table at all. An empty string from seed means
// the store was loaded.
TEST_F(IndicationService, NegativeIntervalsAndNoRow) {
  nlohmann::json store = {{"main",
                           {{"device", nlohmann::json::array()},
                            {"indication_service",
                             {{{"name", "Svc"},
                               {"filter_creation_enabled", 0},
                               {"delivery_retry_interval", -1},
                               {"subscription_removal_time_interval", -2}}}}}}};
  // The empty device array above is a placeholder; the fixture's device rows replace it before the
  // file is written.
  std::ifstream in(indtest::fixtures() + "/store.json");
  store["main"]["device"] = nlohmann::json::parse(in)["main"]["device"];
  std::string file = (root_.path() / "service.json").string();
  std::ofstream(file) << store.dump();
  ASSERT_EQ(smashstore::seed(file), "");
  auto all = enumerate("CIM_IndicationService");
  ASSERT_EQ(all.size(), 1u);
  // A negative number in the row is widened with its sign and then read as unsigned, neither
  // clamped nor refused: -1 becomes 0xFFFFFFFF and -2 becomes 0xFFFFFFFE.
  EXPECT_EQ(CMGetProperty(all[0], "DeliveryRetryInterval", nullptr).value.uint32, 0xFFFFFFFFu);
  EXPECT_EQ(CMGetProperty(all[0], "SubscriptionRemovalTimeInterval", nullptr).value.uint32,
            0xFFFFFFFEu);
  EXPECT_FALSE(CMGetProperty(all[0], "FilterCreationEnabled", nullptr).value.boolean);

  // Removes the table and keeps the devices, so the missing service row is the only change. The
  // message check tells a failed enumeration from one that succeeds with an empty list.
  store["main"].erase("indication_service");
  std::ofstream(file) << store.dump();
  ASSERT_EQ(smashstore::seed(file), "");
  om::Status st;
  EXPECT_TRUE(enumerate("CIM_IndicationService", &st).empty());
  EXPECT_EQ(st.message, "Failed to Enumerate Instance") << "without its row the service fails";
}

// The setting data has a retry interval of its own: 3 here, against the 30 that the service takes
// from its store row.
TEST_F(IndicationService, CapabilitiesAndSettings) {
  auto caps = enumerate("CIM_IndicationServiceCapabilities");
  ASSERT_EQ(caps.size(), 1u);
  EXPECT_EQ(prop(caps[0], "InstanceID"), "IndicationServiceCapabilities1");
  EXPECT_EQ(prop(caps[0], "ElementName"), "Capabilities for Indication Service");
  EXPECT_EQ(CMGetProperty(caps[0], "MaxListenerDestinations", nullptr).value.uint32, 30u);
  EXPECT_EQ(CMGetProperty(caps[0], "MaxActiveSubscriptions", nullptr).value.uint32, 40u);
  EXPECT_TRUE(CMGetProperty(caps[0], "SubscriptionsPersisted", nullptr).value.boolean);
  // False alone would not show that a flag is published, since zeroed data reads as false too; the
  // type check does.
  for (const char *flag : {"FilterCreationEnabledIsSettable", "DeliveryRetryAttemptsIsSettable",
                           "DeliveryRetryIntervalIsSettable", "SubscriptionRemovalActionIsSettable",
                           "SubscriptionRemovalTimeIntervalIsSettable"}) {
    CMPIData d = CMGetProperty(caps[0], flag, nullptr);
    EXPECT_EQ(d.type, CMPI_boolean) << flag;
    EXPECT_FALSE(d.value.boolean) << flag;
  }
  auto settings = enumerate("CIM_IndicationServiceSettingData");
  ASSERT_EQ(settings.size(), 1u);
  EXPECT_EQ(prop(settings[0], "InstanceID"), "IndicationServiceSettingData1");
  EXPECT_EQ(CMGetProperty(settings[0], "DeliveryRetryAttempts", nullptr).value.uint16, 3);
  EXPECT_EQ(CMGetProperty(settings[0], "DeliveryRetryInterval", nullptr).value.uint32, 3u);
  EXPECT_EQ(CMGetProperty(settings[0], "SubscriptionRemovalAction", nullptr).value.uint16, 4);

  // The key name fits the class but the value belongs to the setting data, so the get has to
  // compare the value before it answers with its one built-in instance.
  CMPIObjectPath *wrong = class_path("CIM_IndicationServiceCapabilities");
  CMAddKey(wrong, "InstanceID", "IndicationServiceSettingData1", CMPI_chars);
  om::Status st;
  EXPECT_EQ(get(wrong, &st), nullptr);
  EXPECT_EQ(st.message, "Failed to Get Instance");
}

}  // namespace
