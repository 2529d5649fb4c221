// Registered profiles and enabled-logical-element capabilities: store rows
// as instances, lists as arrays, and the properties published only on a
// condition.

#include "SystemRoot.h"

// Reads registered profiles and capabilities mostly as a client does, with enumerate and get
// through the object manager, and once straight from the C functions that build and free the
// records. Tests that need particular rows call seed_store first, which replaces whole kinds of
// the default store, so index 0 or 1 in a result stands for the first or second row given there.
// The record type is only declared, so a test can pass its pointers around but not look inside.
struct RegisteredProfileRecord;
// C linkage leaves the parameter types out of the symbol, so a declaration that no longer matches
// its definition would still link. Both array and count are filled in by the call.
extern "C" int PH_Enum_All_RegisteredProfile(RegisteredProfileRecord **array, int *count,
                                             int keys_only);
extern "C" void PH_Clean_RegisteredProfile(RegisteredProfileRecord **array, int count);

namespace {

class Profiles : public systest::SystemRoot {};

TEST_F(Profiles, TheDefaultServerRegistersItsProfiles) {
  om::Status st;
  auto profiles = enumerate("CIM_RegisteredProfile", &st);
  ASSERT_TRUE(st.ok()) << st.message;
  ASSERT_FALSE(profiles.empty());
  EXPECT_EQ(prop(profiles[0], "RegisteredName"), "Profile Registration");
  EXPECT_EQ(number(profiles[0], "RegisteredOrganization"), 2);
  EXPECT_EQ(prop(profiles[0], "RegisteredVersion"), "1.0.0");
  EXPECT_EQ(ints(profiles[0], "AdvertiseTypes"), std::vector<long long>{3});
  EXPECT_FALSE(has(profiles[0], "AdvertiseTypeDescriptions"));
  EXPECT_NE(get(path("CIM_RegisteredProfile", {{"InstanceID", "DMTF:BaseServer:1.0.0"}})), nullptr);
  // Keys are compared with their case: the same InstanceID in small letters finds nothing, and
  // this call's status supplies the message checked next.
  EXPECT_EQ(get(path("CIM_RegisteredProfile", {{"InstanceID", "dmtf:baseserver:1.0.0"}}), &st),
            nullptr);
  EXPECT_EQ(st.message, "Failed to Get Instance");
}

// The records own their description texts: the clean function takes the
// record count and frees every record's (the leak checker of the sanitizer
// build judges this).
TEST_F(Profiles, TheCleanFunctionFreesEveryRecord) {
  // The rows hold two and three descriptions, so freeing only the first record, or a fixed number
  // of texts, would leave something for the leak checker.
  seed_store({{"regprofile",
               {{{"instance_id", "P1"}, {"advertise_type_descriptions", "SLP, WBEM"}},
                {{"instance_id", "P2"}, {"advertise_type_descriptions", "a,b,c"}}}}});
  RegisteredProfileRecord *profiles = nullptr;
  int count = 0;
  ASSERT_EQ(PH_Enum_All_RegisteredProfile(&profiles, &count, 0), 0);
  ASSERT_EQ(count, 2);
  // The function takes the pointer's address because it also resets the caller's pointer to null.
  PH_Clean_RegisteredProfile(&profiles, count);
  EXPECT_EQ(profiles, nullptr);
}

TEST_F(Profiles, ListsAndConditionalProperties) {
  seed_store({{"regprofile",
               {{{"instance_id", "P1"},
                 {"registered_organization", 65537},  // the low 16 bits: 1
                 {"registered_name", "Test"},
                 {"advertise_types", "2,3"},
                 {"advertise_type_descriptions", "SLP, WBEM"}},
                {{"instance_id", "P2"},
                 {"advertise_types", "1,2,3,4,5"},
                 {"advertise_type_descriptions", "a,b,c,d"}}}},
              {"elec",
               {{{"instance_id", "Editable"},
                 {"requested_states_supported", "2,3,11"},
                 {"element_name_edit_supported", 1},
                 {"max_element_name_len", 64}},
                {{"instance_id", "Fixed"},
                 {"element_name", "Fixed name"},
                 {"element_name_edit_supported", 0},
                 {"max_element_name_len", 64}}}}});
  auto profiles = enumerate("CIM_RegisteredProfile");
  ASSERT_EQ(profiles.size(), 2u);
  // 65537 is 65536 + 1, so cutting it to 16 bits leaves 1.
  EXPECT_EQ(number(profiles[0], "RegisteredOrganization"), 1);
  EXPECT_EQ(ints(profiles[0], "AdvertiseTypes"), (std::vector<long long>{2, 3}));
  // The blank after the comma in "SLP, WBEM" is not part of the second value.
  EXPECT_EQ(texts(profiles[0], "AdvertiseTypeDescriptions"),
            (std::vector<std::string>{"SLP", "WBEM"}));
  // P1's row has no version, so the property is left out of the instance.
  EXPECT_FALSE(has(profiles[0], "RegisteredVersion"));
  // Five values were stored and the first four come back; the rest is dropped without failing the
  // enumeration. The descriptions below have a smaller limit, three of four.
  EXPECT_EQ(ints(profiles[1], "AdvertiseTypes"), (std::vector<long long>{1, 2, 3, 4}))
      << "a longer list keeps as many values as the record holds";
  EXPECT_EQ(texts(profiles[1], "AdvertiseTypeDescriptions"),
            (std::vector<std::string>{"a", "b", "c"}));

  auto caps = enumerate("CIM_EnabledLogicalElementCapabilities");
  ASSERT_EQ(caps.size(), 2u);
  EXPECT_EQ(ints(caps[0], "RequestedStatesSupported"), (std::vector<long long>{2, 3, 11}));
  EXPECT_EQ(number(caps[0], "ElementNameEditSupported"), 1);
  EXPECT_EQ(number(caps[0], "MaxElementNameLen"), 64);
  // The row does store 64, but with element_name_edit_supported at 0 the length is withheld.
  EXPECT_FALSE(has(caps[1], "MaxElementNameLen")) << "not editable: no length";
  // Read raw, as the type and state matter here: the property is present and keeps its array type
  // although it has no value. The state is a set of flags, hence the bit test.
  CMPIData states = CMGetProperty(caps[1], "RequestedStatesSupported", nullptr);
  EXPECT_EQ(states.type, CMPI_uint16A);
  EXPECT_TRUE(states.state & CMPI_nullValue) << "an empty list is a null array";
  // The property list ends with a null pointer. Only ElementName is asked for, so
  // RequestedStatesSupported must be absent here, whereas the enumeration above gave it as a null
  // array for the same row.
  const char *only_name[] = {"ElementName", nullptr};
  const CMPIInstance *fixed = get(
      path("CIM_EnabledLogicalElementCapabilities", {{"InstanceID", "Fixed"}}), nullptr, only_name);
  ASSERT_NE(fixed, nullptr);
  EXPECT_EQ(prop(fixed, "ElementName"), "Fixed name");
  EXPECT_FALSE(has(fixed, "RequestedStatesSupported"));
}

TEST_F(Profiles, AnEmptyStoreListsNothing) {
  // A kind left out of this list would keep its default rows, so each class queried below needs
  // its own empty array.
  seed_store({{"regprofile", nlohmann::json::array()},
              {"elec", nlohmann::json::array()},
              {"power_mgt_capabilities", nlohmann::json::array()},
              {"power_mgt_service", nlohmann::json::array()}});
  for (const char *cls : {"CIM_RegisteredProfile", "CIM_EnabledLogicalElementCapabilities",
                          "CIM_PowerManagementCapabilities", "CIM_PowerManagementService"}) {
    // A fresh status for each class keeps one class's failure from showing up under the next. No
    // rows must mean success with an empty result, for instances and for names alike.
    om::Status st;
    EXPECT_TRUE(enumerate(cls, &st).empty()) << cls;
    EXPECT_TRUE(st.ok()) << cls << ": " << st.message;
    EXPECT_TRUE(names(cls, &st).empty()) << cls;
    EXPECT_TRUE(st.ok()) << cls;
  }
}

}  // namespace
