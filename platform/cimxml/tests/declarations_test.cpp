// The class declaration subset of MOF, the registration table's key
// column that instance names are completed from, and the check of
// providers' instances against the declarations.

#include "cimxml/declarations.h"

#include <cmpimacs.h>
#include <gtest/gtest.h>

#include "cimxml/type_check.h"
#include "om/broker.h"
#include "om/registry.h"
#include "om/scope.h"
#include "value_text.h"

namespace {

// The tests feed small MOF and registration texts to the parsers, look classes up by name and
// compare what was stored or which message came back. The later tests join the two sources: a
// class's ancestors come from its declaration and its registration together, and instances built
// through the broker are checked against that combined view. Each test fills its own tables before
// it queries them, and the fixture does this in its setup. The layout of the sample texts matters,
// because expected messages and origins contain counted line numbers.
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
                [Out] string Log[], Test_Base REF Targets[],
                [In, EmbeddedInstance("Test_Base")] string Template,
                [In(false), Out, EmbeddedObject] string Found[]);
  datetime When;
};
)mof";

TEST(CimxmlDeclarationsTest, ReadsTheMofSubset) {
  cimxml::Declarations d;
  // The second argument names the source and is what origins and error messages are prefixed with,
  // as in "test.mof:6".
  om::Status st = d.add(kMof, "test.mof");
  ASSERT_TRUE(st.ok()) << st.message;
  ASSERT_EQ(d.classes().size(), 2u);
  // The class is declared as Test_Base, so this lookup, like those of "instanceid" and "switch"
  // below, also shows that names are matched in any case.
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
  // This has to be an ASSERT, since the loop below indexes six parameters without looking at the
  // size again.
  ASSERT_EQ(m->parameters.size(), 6u);
  struct Expected {
    const char* name;
    CMPIType type;
    // Direction is the result of defaults and qualifiers together. Job has In(false) and Out,
    // giving false and true. Log has Out alone, so In keeps its default and both are true. Targets
    // has neither, so it is input alone.
    bool array, in, out;
  } expected[] = {{"On", CMPI_boolean, false, true, false},
                  {"Job", CMPI_ref, false, false, true},
                  {"Log", CMPI_string, true, true, true},  // In defaults to true
                  {"Targets", CMPI_ref, true, true, false},
                  {"Template", CMPI_string, false, true, false},  // embedded instances
                  {"Found", CMPI_string, true, false, true}};
  for (std::size_t i = 0; i < 6; ++i) {
    SCOPED_TRACE(expected[i].name);
    EXPECT_EQ(m->parameters[i].name, expected[i].name);
    EXPECT_EQ(m->parameters[i].type, expected[i].type);
    EXPECT_EQ(m->parameters[i].array, expected[i].array);
    EXPECT_EQ(m->parameters[i].in, expected[i].in);
    EXPECT_EQ(m->parameters[i].out, expected[i].out);
    // Template and Found, at indexes 4 and 5, carry EmbeddedInstance and EmbeddedObject. Their
    // type stays CMPI_string and the embedding shows in this flag alone, so code that looks at the
    // type by itself cannot tell them from plain strings.
    EXPECT_EQ(m->parameters[i].embedded, i >= 4);
  }
}

// Every qualifier is kept where it is declared, the standard ones with
// their DSP0004 type and flavor, any other typed by its value.
TEST(CimxmlDeclarationsTest, KeepsEveryQualifierWithItsTypeAndFlavor) {
  cimxml::Declarations d;
  ASSERT_TRUE(d.add(kMof, "test.mof").ok());
  // The second text exercises the typing of qualifiers outside the standard set: 5 is read as
  // sint64, 0.5 as real64, a braced list as an array, and two adjacent literals as one string. It
  // also writes key in lower case and gives Description an explicit null.
  ASSERT_TRUE(d.add(R"mof(
[Association, Site("north" "wing"), Weight(5), Ratio(0.5), Flags {true, false}]
class Test_Link {
  [key, Override("InstanceID"), Description(null)] string InstanceID;
  [OctetString] string Password[];
};
)mof",
                    "link.mof")
                  .ok());
  // A qualifier as "type value(s) flavor".
  auto described = [](const cimxml::QualifierDecl& q) {
    // Folding a whole declaration into one string lets a single comparison cover type, values and
    // flavor. MaxLen(256) becomes "uint32 256 EnableOverride ToSubclass".
    std::string text = std::string(cimxml::type_name(q.type)) + (q.array ? "[] " : " ");
    // Values are compared in their stored text form, where booleans are upper case: Flags {true,
    // false} gives "TRUE,FALSE", and a bare [Abstract] gives "TRUE".
    for (std::size_t i = 0; i < q.values.size(); ++i) text += (i ? "," : "") + q.values[i];
    // A null qualifier has to come out with no values, otherwise they would run into this word.
    // Description(null) gives "string null" followed by its flavors.
    if (q.null) text += "null";
    text += q.overridable ? " EnableOverride" : " DisableOverride";
    text += q.to_subclass ? " ToSubclass" : " Restricted";
    return text + (q.translatable ? " Translatable" : "");
  };
  // These pointers are taken after both texts have been added, so none of them is held across an
  // add.
  const cimxml::ClassDecl* base = d.find("Test_Base");
  const cimxml::ClassDecl* thing = d.find("Test_Thing");
  const cimxml::ClassDecl* link = d.find("Test_Link");
  ASSERT_TRUE(base && thing && link);
  const cimxml::MethodDecl* sw = thing->method("Switch");
  const cimxml::Qualifiers& id = base->property("InstanceID")->qualifiers;
  const cimxml::Qualifiers& link_id = link->property("InstanceID")->qualifiers;
  const struct {
    const cimxml::Qualifiers* on;
    const char* name;
    const char* described;
  } expected[] = {
      {&base->qualifiers, "Abstract", "boolean TRUE EnableOverride Restricted"},
      {&base->qualifiers, "Description",
       "string Base \"quoted\" (class) EnableOverride ToSubclass Translatable"},
      {&id, "Key", "boolean TRUE DisableOverride ToSubclass"},
      {&id, "MaxLen", "uint32 256 EnableOverride ToSubclass"},
      {&sw->qualifiers, "ValueMap", "string[] 0,1 EnableOverride ToSubclass"},
      {&sw->qualifiers, "Values", "string[] Off,On EnableOverride ToSubclass Translatable"},
      {&sw->parameters[1].qualifiers, "In", "boolean FALSE DisableOverride ToSubclass"},
      {&sw->parameters[4].qualifiers, "EmbeddedInstance",
       "string Test_Base EnableOverride ToSubclass"},
      {&sw->parameters[5].qualifiers, "EmbeddedObject", "boolean TRUE DisableOverride ToSubclass"},
      {&link->qualifiers, "Association", "boolean TRUE DisableOverride ToSubclass"},
      {&link->qualifiers, "Site", "string northwing EnableOverride ToSubclass"},
      {&link->qualifiers, "Weight", "sint64 5 EnableOverride ToSubclass"},
      {&link->qualifiers, "Ratio", "real64 0.5 EnableOverride ToSubclass"},
      {&link->qualifiers, "Flags", "boolean[] TRUE,FALSE EnableOverride ToSubclass"},
      {&link_id, "Key", "boolean TRUE DisableOverride ToSubclass"},
      {&link_id, "Override", "string InstanceID EnableOverride Restricted"},
      {&link_id, "Description", "string null EnableOverride ToSubclass Translatable"},
      {&link->property("Password")->qualifiers, "OctetString",
       "boolean TRUE DisableOverride ToSubclass"},
  };
  for (const auto& e : expected) {
    const cimxml::QualifierDecl* q = cimxml::find_qualifier(*e.on, e.name);
    ASSERT_NE(q, nullptr) << e.name;
    // The lookup key and the stored name are separate matters. Test_Link wrote key, yet the stored
    // name must read Key.
    EXPECT_EQ(q->name, e.name) << "the standard spelling";
    EXPECT_EQ(described(*q), e.described) << e.name;
  }
  EXPECT_EQ(base->qualifiers.size(), 2u);
  EXPECT_TRUE(thing->qualifiers.empty());
  // Targets is still an input parameter through the default of In. That default lives in the
  // parameter's flag and leaves no In qualifier behind.
  EXPECT_TRUE(sw->parameters[3].qualifiers.empty()) << "nothing is added that is not declared";
  EXPECT_TRUE(link->property("instanceid")->key) << "a lower-case key qualifier";
}

// Each text holds one fault, and the expected part is searched for as a substring, so the rest of
// the wording may change. Where the part includes "t.mof:2", the newline in the text is what moves
// the reported place to the second line.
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
      {"class A { [Key(\"yes\")] string X; };", "qualifier Key takes true or false"},
      {"class A { [MaxLen(\"long\")] string X; };", "qualifier MaxLen takes a number"},
      {"[Description(true)] class A {};", "qualifier Description takes a string"},
      {"[Description {\"a\", \"b\"}] class A {};", "qualifier Description takes one value"},
      {"[Key, key] class A {};", "qualifier Key is given twice"},
      {"[Odd {1, \"a\"}] class A {};", "qualifier Odd mixes its values"},
      {"[Odd(maybe)] class A {};", "expected a value, found 'maybe'"},
  };
  for (const Case& c : cases) {
    cimxml::Declarations d;
    // A class that is already present gives the count below something to protect: a failed add
    // must neither add to the table nor empty it.
    ASSERT_TRUE(d.add("class Keep {};", "first").ok());
    om::Status st = d.add(c.text, "t.mof");
    EXPECT_FALSE(st.ok()) << c.text;
    EXPECT_NE(st.message.find(c.message_part), std::string::npos) << st.message;
    // The duplicate case shows the strength of this rule. In "class A {};" followed by "class a
    // {};" the first class is complete and valid, yet it is dropped too, and the count stays at 1
    // for Keep.
    EXPECT_EQ(d.classes().size(), 1u) << "nothing of a broken text is added: " << c.text;
  }
  cimxml::Declarations d;
  // A file that cannot be opened is reported through the returned status, whose message must name
  // the path.
  EXPECT_NE(d.load_file("/nonexistent/classes.mof").message.find("/nonexistent/classes.mof"),
            std::string::npos);
}

TEST(CimxmlRegistryKeysTest, KeysColumnIsOptionalAndInherited) {
  om::Registry r;
  // A dash stands for an empty field, and the first six fields are required on every row. The keys
  // field is a seventh that may be left out. CIM_Service has no provider of its own but still
  // lists keys, which its child can then use.
  om::Status st = r.add(R"(
CIM_ManagedElement  -                   -           -     -     -
CIM_Service         CIM_ManagedElement  -           -     -     -      keys=SystemCreationClassName,SystemName,CreationClassName,Name
CIM_TimeService     CIM_Service         root/cimv2  prof  Prof  instance,method
CIM_Error           -                   root/cimv2  prof  Prof  instance keys=ErrorSource
CIM_Plain           -                   root/cimv2  prof  Prof  instance
)",
                        "table");
  ASSERT_TRUE(st.ok()) << st.message;
  // The keys keep the order in which the row lists them, since whole vectors are compared.
  EXPECT_EQ(r.find("CIM_Service")->keys,
            (std::vector<std::string>{"SystemCreationClassName", "SystemName", "CreationClassName",
                                      "Name"}));
  // The entry itself stays empty when its row has no keys field. Inheritance is worked out by
  // key_names, so code reading the keys member directly misses the parent's.
  EXPECT_TRUE(r.find("CIM_TimeService")->keys.empty());
  EXPECT_EQ(r.key_names("cim_timeservice"), r.find("CIM_Service")->keys) << "inherited";
  EXPECT_EQ(r.key_names("CIM_Error"), std::vector<std::string>{"ErrorSource"});
  // Finding no keys on the class or its parents, and not knowing the class at all, both give an
  // empty list, so a caller cannot tell the two apart by this result.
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
    // A fresh registry for each row keeps CIM_A from being registered already when the next case
    // adds it.
    om::Registry broken;
    om::Status bad = broken.add(c.text, "table");
    EXPECT_FALSE(bad.ok()) << c.text;
    EXPECT_NE(bad.message.find(c.message_part), std::string::npos) << bad.message;
  }
}

}  // namespace

namespace {

// Published schema files use forms the other sample lacks: spaces around parentheses, literals
// split over lines, and default values on scalar and array properties. The test requires that
// these are accepted and that a default does not disturb the declared type or array flag.
TEST(CimxmlDeclarationsTest, PublishedMofReadsAsItIs) {
  cimxml::Declarations d;
  om::Status st = d.add(R"mof(
[Version ( "2.22.0" ), Description ( "Spread over "
   "two literals." )]
class Test_Copied {
  [Key, Description ( "one" " two" )] string Id;
  uint16 State = 5;
  uint16 Codes[] = {1, 2};
  [EmbeddedInstance ( "Test_Copied" )] string Inner;
  [EmbeddedObject] string Anything;
  uint32 Run([In(false), Out, EmbeddedInstance("Test_Copied")] string Errors[]);
};
)mof",
                        "copied.mof");
  ASSERT_TRUE(st.ok()) << st.message;
  const cimxml::ClassDecl* c = d.find("Test_Copied");
  ASSERT_NE(c, nullptr);
  EXPECT_TRUE(c->property("Id")->key);
  EXPECT_EQ(c->property("State")->type, CMPI_uint16);
  EXPECT_TRUE(c->property("Codes")->array);
  EXPECT_TRUE(c->property("Inner")->embedded);
  EXPECT_TRUE(c->property("Anything")->embedded);
  EXPECT_FALSE(c->property("State")->embedded);
  EXPECT_TRUE(c->method("Run")->parameters[0].embedded);
}

// Inheritance follows the declared superclass, else the registration's
// parent; a cycle ends the walk.
TEST(CimxmlDeclarationsTest, LineageFollowsTheDeclarationThenTheRegistration) {
  cimxml::Declarations d;
  ASSERT_TRUE(
      d.add("class A {}; class B : A {}; class C {}; class X : Y {}; class Y : X {};").ok());
  om::Registry r;
  // The registration disagrees with the declarations on purpose. It puts b under c, where the
  // declaration says A, gives c the parent a, which its declaration lacks, and adds d, which is
  // not declared at all.
  ASSERT_TRUE(r.add("a - - - - -\nb c - - - -\nc a - - - -\nd c - - - -\n", "reg").ok());
  using Names = std::vector<std::string>;
  EXPECT_EQ(d.lineage("b", r), (Names{"b", "a"})) << "the declared superclass wins";
  // The lookup is made with "C" and the declaration says C, but the result says c. A registered
  // class appears in the registration's spelling, while X and Y, which are not registered, keep
  // the declared one.
  EXPECT_EQ(d.lineage("C", r), (Names{"c", "a"})) << "no declared superclass: the registration's";
  EXPECT_EQ(d.lineage("d", r), (Names{"d", "c", "a"})) << "registered only";
  // X names Y and Y names X, so the walk stops when it would reach X a second time, and each class
  // is listed once.
  EXPECT_EQ(d.lineage("X", r), (Names{"X", "Y"}));
  // A name found in neither table is still its own first entry, so the result is not empty.
  EXPECT_EQ(d.lineage("Nowhere", r), (Names{"Nowhere"}));
}

// This text and the registration below form one data set and have to be changed together.
// T_Override redeclares the array Codes as a plain uint32, T_Orphan names no superclass, T_Moved
// names a different one than its registration, and T_Keyed lacks [Key] on its registered key.
constexpr const char* kTypedMof = R"mof(
class T_Base { [Key] string Id; uint16 Codes[]; };
class T_Thing : T_Base {
  uint32 Value;
  T_Base REF Owner;
  T_Base REF Owners[];
  [EmbeddedInstance("T_Base")] string Inner;
  datetime When;
};
class T_Override : T_Base { uint32 Codes; };
class T_Orphan { string Note; };
class T_Moved : T_Base {};
class T_Keyed : T_Base { string Serial; };
)mof";

// T_Lost has a provider here but no declaration above. T_Ancestor has neither a provider nor a
// declaration, and matters only as the parent of T_Child.
constexpr const char* kTypedRegistration = R"(
T_Base      -        root/cimv2 lib P instance keys=Id
T_Thing     T_Base   root/cimv2 lib P instance
T_Override  T_Base   root/cimv2 lib P instance
T_Orphan    T_Base   root/cimv2 lib P instance
T_Moved     T_Thing  root/cimv2 lib P instance
T_Keyed     T_Base   root/cimv2 lib P instance keys=Serial
T_Lost      -        root/cimv2 lib P instance
T_Ancestor  -        -          -   - -
T_Child     T_Ancestor root/cimv2 lib P instance
)";

// Every test gets its own fixture, so the tables are filled afresh each time. The TypeCheck is
// left to the test bodies, which run after SetUp has loaded both tables.
class CimxmlTypeCheckTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(declarations_.add(kTypedMof, "typed.mof").ok());
    // T_Ancestor is declared nowhere, and this add must still succeed. An unknown superclass is
    // not a parse error; it surfaces later in the problems list.
    ASSERT_TRUE(declarations_.add("class T_Child : T_Ancestor { string A; };", "child.mof").ok());
    ASSERT_TRUE(registry_.add(kTypedRegistration, "typed.reg").ok());
  }
  const CMPIBroker* b() { return om::broker(); }
  CMPIObjectPath* path(const char* cls) { return CMNewObjectPath(b(), "root/cimv2", cls, nullptr); }

  // The scope exists from before SetUp until after the test body, so it is open whenever a test
  // creates broker objects. As the first member it is also destroyed last. The tests release none
  // of those objects by hand.
  om::RequestScope scope_;
  cimxml::Declarations declarations_;
  om::Registry registry_;
};

TEST_F(CimxmlTypeCheckTest, PropertiesMustBeDeclaredWithTheirType) {
  cimxml::TypeCheck check(declarations_, registry_);
  CMPIUint16 u16 = 1;
  CMPIUint32 u32 = 2;
  CMPIObjectPath* owner = path("T_Base");
  CMPIArray* codes = CMNewArray(b(), 1, CMPI_uint16, nullptr);
  CMSetArrayElementAt(codes, 0, &u16, CMPI_uint16);
  CMPIArray* owners = CMNewArray(b(), 1, CMPI_ref, nullptr);
  // The element is passed by address even when it is itself a pointer, hence &owner and not owner.
  CMSetArrayElementAt(owners, 0, &owner, CMPI_ref);
  CMPIInstance* inner = CMNewInstance(b(), path("T_Base"), nullptr);
  struct Case {
    const char* cls;
    const char* property;
    // An untyped pointer lets rows hold values of different C types. Numbers, arrays, references
    // and instances are given by the address of their variable, whereas CMPI_chars takes the
    // characters themselves. A null pointer still goes with a type, which is what the check then
    // compares.
    const void* value;
    CMPIType type;
    std::string refusal;  // "" when the instance passes
  } cases[] = {
      {"T_Thing", "Value", &u32, CMPI_uint32, ""},
      {"T_Thing", "value", &u32, CMPI_uint32, ""},  // names in any case
      {"T_Thing", "Id", "x", CMPI_chars, ""},       // chars is a string, inherited
      {"T_Thing", "Codes", &codes, CMPI_uint16A, ""},
      {"T_Thing", "Owner", &owner, CMPI_ref, ""},
      {"T_Thing", "Owners", &owners, CMPI_refA, ""},
      {"T_Thing", "Inner", &inner, CMPI_instance, ""},
      {"T_Thing", "Inner", "<INSTANCE/>", CMPI_chars, ""},
      {"T_Thing", "When", nullptr, CMPI_dateTime, ""},  // a null of the declared type
      {"T_Override", "Codes", &u32, CMPI_uint32, ""},   // the nearest declaration counts
      {"T_Orphan", "Codes", &codes, CMPI_uint16A, ""},  // inherited through the registration
      {"T_Thing", "Value", &u16, CMPI_uint16,
       "T_Thing.Value: the provider returned uint16, the class declares uint32"},
      {"T_Thing", "Codes", &u16, CMPI_uint16,
       "T_Thing.Codes: the provider returned uint16, the class declares uint16[]"},
      {"T_Thing", "Value", "2", CMPI_chars,
       "T_Thing.Value: the provider returned string, the class declares uint32"},
      {"T_Thing", "Owner", "T_Base", CMPI_chars,
       "T_Thing.Owner: the provider returned string, the class declares T_Base REF"},
      {"T_Thing", "Id", &inner, CMPI_instance,
       "T_Thing.Id: the provider returned an embedded instance, the class declares string"},
      {"T_Override", "Codes", &codes, CMPI_uint16A,
       "T_Override.Codes: the provider returned uint16[], the class declares uint32"},
      {"T_Base", "Value", &u32, CMPI_uint32,
       "T_Base.Value: the provider returned a property the class does not declare"},
      {"T_Lost", "Id", "x", CMPI_chars,
       "T_Lost: the provider returned an instance of a class that is not declared"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.cls) + "." + c.property);
    // A new instance for each row carries the one property under test, so an expected message
    // cannot come from an earlier row's value.
    CMPIInstance* inst = CMNewInstance(b(), path(c.cls), nullptr);
    // The broker must accept even wrongly typed and undeclared properties, such as Value on
    // T_Base. That leaves the refusal to the check below.
    ASSERT_EQ(CMSetProperty(inst, c.property, static_cast<const CMPIValue*>(c.value), c.type).rc,
              CMPI_RC_OK);
    om::Status st = check.check(inst);
    // The nearest declaration decides. For T_Override, Codes is found on the class itself as
    // uint32, so a uint32 passes and a uint16 array is refused, although T_Base declares that
    // array. T_Orphan has no Codes of its own, and the registered parent T_Base supplies it.
    EXPECT_EQ(st.rc, c.refusal.empty() ? CMPI_RC_OK : CMPI_RC_ERR_FAILED);
    EXPECT_EQ(st.message, c.refusal);
  }
}

TEST_F(CimxmlTypeCheckTest, DisagreementsWithTheRegistrationAreListed) {
  cimxml::TypeCheck check(declarations_, registry_);
  // The whole vector is compared, so order counts: the entries stand in alphabetical order of
  // class name. T_Override and T_Orphan are absent, which means that redeclaring a property with
  // another type, or leaving the superclass to the registration, is not a disagreement. T_Ancestor
  // is reported through its child because it has no provider itself.
  EXPECT_EQ(check.problems(),
            (std::vector<std::string>{
                "class T_Ancestor, an ancestor of T_Child, has no declaration",
                "class T_Keyed has the registered key Serial declared without [Key]",
                "class T_Lost has a provider but no declaration",
                "class T_Moved is declared with superclass T_Base but registered under T_Thing",
            }));
}

}  // namespace
