// The class declaration subset of MOF, and the registration table's key
// column that instance names are completed from.

#include "cimxml/declarations.h"

#include <gtest/gtest.h>

#include "om/registry.h"

namespace {

constexpr const char* kMof = R"mof(
// A comment
/* and another
   over lines */
[Abstract, Description("Base \"quoted\" (class)")]
class Test_Base {
  [Key, MaxLen(256)] string InstanceID;
};

class Test_Thing : Test_Base {
  uint16 States[];
  Test_Base REF Owner;
  [ValueMap {"0", "1"}, Values {"Off", "On"}]
  uint32 Switch([In] boolean On, [In(false), Out] Test_Base REF Job,
                [Out] string Log[], Test_Base REF Targets[]);
  datetime When;
};
)mof";

TEST(CimxmlDeclarationsTest, ReadsTheMofSubset) {
  cimxml::Declarations d;
  om::Status st = d.add(kMof, "test.mof");
  ASSERT_TRUE(st.ok()) << st.message;
  ASSERT_EQ(d.classes().size(), 2u);
  const cimxml::ClassDecl* base = d.find("test_base");
  ASSERT_NE(base, nullptr);
  EXPECT_EQ(base->origin, "test.mof:6");
  ASSERT_NE(base->property("instanceid"), nullptr);
  EXPECT_TRUE(base->property("InstanceID")->key);

  const cimxml::ClassDecl* thing = d.find("Test_Thing");
  ASSERT_NE(thing, nullptr);
  EXPECT_EQ(thing->superclass, "Test_Base");
  const cimxml::FeatureDecl* states = thing->property("States");
  ASSERT_NE(states, nullptr);
  EXPECT_EQ(states->type, CMPI_uint16);
  EXPECT_TRUE(states->array);
  EXPECT_FALSE(states->key);
  EXPECT_EQ(thing->property("Owner")->type, CMPI_ref);
  EXPECT_EQ(thing->property("Owner")->reference_class, "Test_Base");
  EXPECT_EQ(thing->property("When")->type, CMPI_dateTime);

  const cimxml::MethodDecl* m = thing->method("switch");
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->return_type, CMPI_uint32);
  ASSERT_EQ(m->parameters.size(), 4u);
  struct Expected {
    const char* name;
    CMPIType type;
    bool array, in, out;
  } expected[] = {{"On", CMPI_boolean, false, true, false},
                  {"Job", CMPI_ref, false, false, true},
                  {"Log", CMPI_string, true, true, true},  // In defaults to true
                  {"Targets", CMPI_ref, true, true, false}};
  for (std::size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(expected[i].name);
    EXPECT_EQ(m->parameters[i].name, expected[i].name);
    EXPECT_EQ(m->parameters[i].type, expected[i].type);
    EXPECT_EQ(m->parameters[i].array, expected[i].array);
    EXPECT_EQ(m->parameters[i].in, expected[i].in);
    EXPECT_EQ(m->parameters[i].out, expected[i].out);
  }
}

TEST(CimxmlDeclarationsTest, RejectsBrokenTextWithItsPlace) {
  struct Case {
    const char* text;
    const char* message_part;
  } cases[] = {
      {"class A { string X; }", "t.mof:1: expected ';'"},
      {"class A {\n frob X; };", "t.mof:2: unknown type 'frob'"},
      {"class A { string X; string x; };", "property x is declared twice"},
      {"class A { uint32 M(); uint32 m(); };", "method m is declared twice"},
      {"class A { B REF M(); };", "returns a reference"},
      {"class A { string X;", "class A is not closed"},
      {"klass A {};", "expected 'class'"},
      {"class A { string X = ; };", "t.mof:1: expected a value"},
      {"class A { /* open", "unterminated comment"},
      {"[Description(\"open)] class A {};", "unterminated string"},
      {"class A { string X @; };", "unexpected character '@'"},
      {"class A {};\nclass a {};", "t.mof:2: class a is already declared at t.mof:1"},
  };
  for (const Case& c : cases) {
    cimxml::Declarations d;
    ASSERT_TRUE(d.add("class Keep {};", "first").ok());
    om::Status st = d.add(c.text, "t.mof");
    EXPECT_FALSE(st.ok()) << c.text;
    EXPECT_NE(st.message.find(c.message_part), std::string::npos) << st.message;
    EXPECT_EQ(d.classes().size(), 1u) << "nothing of a broken text is added: " << c.text;
  }
  cimxml::Declarations d;
  EXPECT_NE(d.load_file("/nonexistent/classes.mof").message.find("/nonexistent/classes.mof"),
            std::string::npos);
}

TEST(CimxmlRegistryKeysTest, KeysColumnIsOptionalAndInherited) {
  om::Registry r;
  om::Status st = r.add(R"(
CIM_ManagedElement  -                   -           -     -     -
CIM_Service         CIM_ManagedElement  -           -     -     -      keys=SystemCreationClassName,SystemName,CreationClassName,Name
CIM_TimeService     CIM_Service         root/cimv2  prof  Prof  instance,method
CIM_Error           -                   root/cimv2  prof  Prof  instance keys=ErrorSource
CIM_Plain           -                   root/cimv2  prof  Prof  instance
)",
                        "table");
  ASSERT_TRUE(st.ok()) << st.message;
  EXPECT_EQ(r.find("CIM_Service")->keys,
            (std::vector<std::string>{"SystemCreationClassName", "SystemName", "CreationClassName",
                                      "Name"}));
  EXPECT_TRUE(r.find("CIM_TimeService")->keys.empty());
  EXPECT_EQ(r.key_names("cim_timeservice"), r.find("CIM_Service")->keys) << "inherited";
  EXPECT_EQ(r.key_names("CIM_Error"), std::vector<std::string>{"ErrorSource"});
  EXPECT_TRUE(r.key_names("CIM_Plain").empty());
  EXPECT_TRUE(r.key_names("CIM_Unknown").empty());

  struct Case {
    const char* text;
    const char* message_part;
  } cases[] = {
      {"CIM_A - root/cimv2 lib P instance Name", "expected keys=Name,... in the seventh field"},
      {"CIM_A - root/cimv2 lib P instance keys=", "empty key name"},
      {"CIM_A - root/cimv2 lib P instance keys=A,,B", "empty key name"},
      {"CIM_A - root/cimv2 lib P instance keys=A,a", "key a is named twice"},
      {"CIM_A - root/cimv2 lib P instance keys=A extra", "expected 6 fields"},
  };
  for (const Case& c : cases) {
    om::Registry broken;
    om::Status bad = broken.add(c.text, "table");
    EXPECT_FALSE(bad.ok()) << c.text;
    EXPECT_NE(bad.message.find(c.message_part), std::string::npos) << bad.message;
  }
}

}  // namespace
