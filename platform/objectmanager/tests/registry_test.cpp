// The registration table: its file format, its errors, and the hierarchy
// questions routing asks.

#include "om/registry.h"

#include <gtest/gtest.h>

namespace {

constexpr const char* kTable = R"(
# class               parent              namespaces              library   provider  kinds
CIM_ManagedElement    -                   -                       -         -         -
CIM_Sensor            CIM_LogicalDevice   root/cimv2              prof      Prof      instance
CIM_NumericSensor     CIM_Sensor          root/cimv2              prof      Prof      instance,method
CIM_Fan               CIM_LogicalDevice   root/cimv2              prof      Prof      instance   # trailing comment
CIM_LogicalDevice     CIM_ManagedElement  -                       -         -         -
CIM_IndicationFilter  CIM_ManagedElement  root/interop            prof      Prof      Instance,Indication
)";

TEST(OmRegistryTest, ParsesTheTable) {
  om::Registry r;
  om::Status st = r.add(kTable, "table");
  ASSERT_TRUE(st.ok()) << st.message;
  // The empty first line, the heading and the trailing comment must not produce entries.
  ASSERT_EQ(r.classes().size(), 6u);
  // Lookup ignores case, while the entry keeps the spelling of the file.
  const om::ClassEntry* numeric = r.find("cim_numericsensor");
  ASSERT_NE(numeric, nullptr);
  EXPECT_EQ(numeric->name, "CIM_NumericSensor");
  EXPECT_EQ(numeric->parent, "CIM_Sensor");
  EXPECT_EQ(numeric->library, "prof");
  EXPECT_EQ(numeric->provider, "Prof");
  EXPECT_EQ(numeric->kinds, om::kInstanceProvider | om::kMethodProvider);
  // The origin is the name passed to add() plus the line number, counted with empty and comment
  // lines.
  EXPECT_EQ(numeric->origin, "table:5");
  // The table writes these kinds with capitals, so kind names are read without regard to case.
  EXPECT_EQ(r.find("CIM_IndicationFilter")->kinds, om::kInstanceProvider | om::kIndicationProvider);
  // A "-" in the table reads as an empty field.
  EXPECT_TRUE(r.find("CIM_ManagedElement")->library.empty());
  EXPECT_EQ(r.find("CIM_Nothing"), nullptr);
}

TEST(OmRegistryTest, AnswersHierarchyQuestions) {
  om::Registry r;
  ASSERT_TRUE(r.add(kTable).ok());
  // Three steps up: CIM_Sensor, CIM_LogicalDevice, CIM_ManagedElement.
  EXPECT_TRUE(r.is_a("CIM_NumericSensor", "CIM_ManagedElement"));
  EXPECT_TRUE(r.is_a("cim_fan", "CIM_LOGICALDEVICE"));
  // Siblings are unrelated, and the next check shows that a parent is not one of its children.
  EXPECT_FALSE(r.is_a("CIM_Fan", "CIM_Sensor"));
  EXPECT_FALSE(r.is_a("CIM_Sensor", "CIM_NumericSensor"));

  EXPECT_TRUE(r.serves_namespace("root/cimv2"));
  EXPECT_TRUE(r.serves_namespace("ROOT/interop"));
  EXPECT_FALSE(r.serves_namespace("root/other"));
  // Known through a descendant that is served there.
  EXPECT_TRUE(r.known_in("CIM_ManagedElement", "root/interop"));
  EXPECT_TRUE(r.known_in("CIM_LogicalDevice", "root/cimv2"));
  // The only class served in root/interop is CIM_IndicationFilter, which descends from
  // CIM_ManagedElement but not from CIM_LogicalDevice.
  EXPECT_FALSE(r.known_in("CIM_LogicalDevice", "root/interop"));
  EXPECT_FALSE(r.known_in("CIM_Fan", "root/interop"));

  auto names = [](const std::vector<const om::ClassEntry*>& entries) {
    std::vector<std::string> out;
    for (auto* e : entries) out.push_back(e->name);
    return out;
  };
  // The family comes in file order and leaves out CIM_ManagedElement and CIM_LogicalDevice, which
  // have no provider to call.
  EXPECT_EQ(names(r.family("CIM_ManagedElement", "root/cimv2", om::kInstanceProvider)),
            (std::vector<std::string>{"CIM_Sensor", "CIM_NumericSensor", "CIM_Fan"}));
  EXPECT_EQ(names(r.family("CIM_Sensor", "root/cimv2", om::kInstanceProvider)),
            (std::vector<std::string>{"CIM_Sensor", "CIM_NumericSensor"}));
  // The kind filters as well: only CIM_NumericSensor is registered for methods.
  EXPECT_EQ(names(r.family("CIM_ManagedElement", "root/cimv2", om::kMethodProvider)),
            (std::vector<std::string>{"CIM_NumericSensor"}));
  EXPECT_EQ(names(r.family("CIM_ManagedElement", "root/interop", om::kInstanceProvider)),
            (std::vector<std::string>{"CIM_IndicationFilter"}));
  // All of them, as the class enumerations list them: registered classes
  // in file order, then a parent without a line of its own.
  ASSERT_TRUE(r.add("CIM_Chip CIM_PhysicalElement root/cimv2 prof Prof instance").ok());
  // CIM_PhysicalElement has no line; it is known only as the parent that CIM_Chip names.
  EXPECT_TRUE(r.known_in("cim_physicalelement", "root/cimv2"));
  EXPECT_EQ(
      r.classes_known_in("root/cimv2"),
      (std::vector<std::string>{"CIM_ManagedElement", "CIM_Sensor", "CIM_NumericSensor", "CIM_Fan",
                                "CIM_LogicalDevice", "CIM_Chip", "CIM_PhysicalElement"}));
  // CIM_Chip and its parent stay out, being served in root/cimv2 only.
  EXPECT_EQ(r.classes_known_in("root/interop"),
            (std::vector<std::string>{"CIM_ManagedElement", "CIM_IndicationFilter"}));
  EXPECT_TRUE(r.classes_known_in("root/other").empty());
}

// A provider-less line may declare an association class; its descendants
// are association classes too.
TEST(OmRegistryTest, KnowsAssociationClasses) {
  om::Registry r;
  ASSERT_TRUE(r.add(R"(
CIM_Component         -              -           -    -  -
CIM_ServiceAffects    -              root/cimv2  -    -  association
CIM_ServiceAffectsSub CIM_ServiceAffects root/cimv2 prof P association
CIM_Served            CIM_Component  root/cimv2  prof P instance
)")
                  .ok());
  EXPECT_TRUE(r.is_association("cim_serviceaffects"));
  EXPECT_TRUE(r.is_association("CIM_ServiceAffectsSub"));
  // Its parent CIM_Component was declared without a kind, so there is nothing to inherit.
  EXPECT_FALSE(r.is_association("CIM_Served"));
  EXPECT_FALSE(r.is_association("CIM_Nothing"));
  // The association mark is kept apart from the provider kinds: with no library on the line, kinds
  // stays 0 although is_association() answers true.
  EXPECT_EQ(r.find("CIM_ServiceAffects")->kinds, 0u) << "no provider to ask";
  EXPECT_EQ(r.find("CIM_ServiceAffectsSub")->kinds, unsigned{om::kAssociationProvider});
  EXPECT_TRUE(r.known_in("CIM_ServiceAffects", "root/cimv2"));
}

TEST(OmRegistryTest, RejectsBrokenLinesWithTheirPlace) {
  struct Case {
    const char* text;
    const char* message_part;
  } cases[] = {
      {"CIM_A - root/cimv2 lib P", "table:1: expected 6 fields"},
      {"\nCIM_A - root/cimv2 lib P instance,flying", "table:2: unknown provider kind 'flying'"},
      {"CIM_A - root/cimv2 - - instance", "names provider kinds but no library"},
      {"CIM_A - root/cimv2 - - instance,association", "names provider kinds but no library"},
      {"CIM_A - root/cimv2 lib P -", "names a provider but no kinds"},
      {"CIM_A - - lib P instance", "has a provider but no namespace"},
      {"CIM_A - root/cimv2,,x lib P instance", "empty namespace"},
      {"CIM_A CIM_A - - - -", "is its own parent"},
      {"CIM_A - - - - -\ncim_a - - - - -", "table:2: class cim_a is already registered at table:1"},
      {"CIM_A CIM_B - - - -\nCIM_B CIM_C - - - -\nCIM_C CIM_A - - - -", "form a cycle"},
  };
  for (const Case& c : cases) {
    om::Registry r;
    // One good class is registered first, so a count of 1 afterwards shows both that it survived
    // and that the failed add left nothing behind. In the duplicate case even the valid first line
    // must be dropped.
    ASSERT_TRUE(r.add("CIM_Keep - root/cimv2 lib P instance", "first").ok());
    om::Status st = r.add(c.text, "table");
    EXPECT_EQ(st.rc, CMPI_RC_ERR_FAILED) << c.text;
    EXPECT_NE(st.message.find(c.message_part), std::string::npos) << st.message;
    EXPECT_EQ(r.classes().size(), 1u) << "nothing of a broken text is added: " << c.text;
  }
  om::Registry r;
  // A file that cannot be opened is reported as a status that names the path.
  om::Status st = r.load_file("/nonexistent/providers.reg");
  EXPECT_EQ(st.rc, CMPI_RC_ERR_FAILED);
  EXPECT_NE(st.message.find("/nonexistent/providers.reg"), std::string::npos);
}

}  // namespace
