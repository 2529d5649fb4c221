// The front over the test provider: every intrinsic method, extrinsic
// calls, the statuses that reach the client, and the requests refused at
// the protocol level.

#include <gtest/gtest.h>

#include <algorithm>

#include "om/scope.h"
#include "support.h"

namespace {

using cimxml_test::class_name;
using cimxml_test::instance_name;
using cimxml_test::iparam;
using cimxml_test::xpath;
using cimxml_test::xpath1;

// Adds readers for the ERROR element and a shorthand for GetInstance to the shared fixture.
// Intrinsic requests go through call(), extrinsic ones through invoke(); the protocol tests use
// front_ directly to control headers and body.
class CimxmlFrontTest : public cimxml_test::FrontFixture {
 protected:
  // The CODE of the ERROR an answer carries ("<none>" on success).
  static std::string error_code(const cimxml::Answer& a) { return xpath1(a.body, "//ERROR/@CODE"); }
  static std::string error_text(const cimxml::Answer& a) {
    return xpath1(a.body, "//ERROR/@DESCRIPTION");
  }
  // Asks for one CimTest_Widget by its key. Whatever is in more is appended as further parameters;
  // without it the method's defaults apply.
  cimxml::Answer get(const std::string& name, const std::string& more = "") {
    return call("GetInstance",
                iparam("InstanceName", instance_name("CimTest_Widget", "Name", name)) + more);
  }
  // Takes its argument by value, so it sorts a copy. For checks in which the order of the results
  // does not matter.
  static std::vector<std::string> sorted(std::vector<std::string> v) {
    std::sort(v.begin(), v.end());
    return v;
  }
};

// Instance names have to carry their keys, both when only names are asked for and when whole
// instances are.
TEST_F(CimxmlFrontTest, EnumerationsNameInstancesFromTheirKeyProperties) {
  cimxml::Answer names =
      call("EnumerateInstanceNames", iparam("ClassName", class_name("CimTest_Widget")));
  ASSERT_EQ(names.http_status, 200);
  EXPECT_EQ(xpath1(names.body, "/CIM/MESSAGE/@ID"), "1001") << "the request's ID comes back";
  EXPECT_EQ(xpath(names.body, "//IRETURNVALUE/INSTANCENAME/KEYBINDING[@NAME='Name']/KEYVALUE"),
            (std::vector<std::string>{"w1", "w2"}));

  // The provider builds its instances on key-less paths.
  cimxml::Answer all =
      call("EnumerateInstances", iparam("ClassName", class_name("CimTest_Widget")));
  EXPECT_EQ(error_code(all), "<none>") << all.body;
  // The keys are expected although the provider's paths have none, so the front has to fill them
  // in from the Name property of each instance.
  EXPECT_EQ(xpath(all.body,
                  "//VALUE.NAMEDINSTANCE/INSTANCENAME[@CLASSNAME='CimTest_Widget']"
                  "/KEYBINDING[@NAME='Name']/KEYVALUE"),
            (std::vector<std::string>{"w1", "w2"}));
  // Both lists follow document order, so w1 goes with 1 and w2 with 2.
  EXPECT_EQ(xpath(all.body, "//VALUE.NAMEDINSTANCE/INSTANCE/PROPERTY[@NAME='Value']/VALUE"),
            (std::vector<std::string>{"1", "2"}));
  EXPECT_EQ(xpath(all.body, "//PROPERTY[@NAME='Value']/@TYPE"),
            (std::vector<std::string>{"uint32", "uint32"}));

  // A parent class reaches every registered child.
  cimxml::Answer family =
      call("EnumerateInstanceNames", iparam("ClassName", class_name("CimTest_Base")));
  // One CLASSNAME for each instance, hence CimTest_Widget twice. Sorted first, because the test
  // does not fix the order in which the subclasses answer.
  EXPECT_EQ(sorted(xpath(family.body, "//INSTANCENAME/@CLASSNAME")),
            (std::vector<std::string>{"CimTest_AllTypes", "CimTest_Widget", "CimTest_Widget"}));
}

// The provider writes the flags and the principal it received into SeenFlags and SeenPrincipal, so
// the answer shows what reached it.
TEST_F(CimxmlFrontTest, FlagsAndPrincipalReachTheProvider) {
  struct Case {
    // SeenFlags is a sum. LocalOnly counts 1, as the GetInstance check below shows, and
    // DeepInheritance 2, which makes the default 3. The case expecting 14 turns LocalOnly off and
    // keeps the 2 of DeepInheritance; IncludeQualifiers and IncludeClassOrigin together add 12.
    std::string params;
    std::string flags;
  } cases[] = {
      // Defaults of EnumerateInstances: LocalOnly and DeepInheritance true.
      {"", "3"},
      {iparam("LocalOnly", "<VALUE>FALSE</VALUE>") +
           iparam("DeepInheritance", "<VALUE>FALSE</VALUE>"),
       "0"},
      {iparam("LocalOnly", "<VALUE>false</VALUE>") +
           iparam("IncludeQualifiers", "<VALUE>TRUE</VALUE>") +
           iparam("IncludeClassOrigin", "<VALUE>TRUE</VALUE>"),
       "14"},
      {iparam("LocalOnly", ""), "3"},  // a NULL value keeps the default
  };
  for (const Case& c : cases) {
    cimxml::Answer a = call("EnumerateInstances",
                            iparam("ClassName", class_name("CimTest_Widget")) + c.params, "alice");
    ASSERT_EQ(error_code(a), "<none>") << a.body;
    // Each value is expected twice because the class has two instances, w1 and w2, and both are
    // built under the same request.
    EXPECT_EQ(xpath(a.body, "//PROPERTY[@NAME='SeenFlags']/VALUE"),
              (std::vector<std::string>{c.flags, c.flags}))
        << c.params;
    // Another user than the "tester" of the other tests, so the name has to come from this
    // request.
    EXPECT_EQ(xpath(a.body, "//PROPERTY[@NAME='SeenPrincipal']/VALUE"),
              (std::vector<std::string>{"alice", "alice"}));
  }
  cimxml::Answer a = get("w1");
  EXPECT_EQ(xpath1(a.body, "//PROPERTY[@NAME='SeenFlags']/VALUE"), "1")
      << "GetInstance defaults to LocalOnly";
}

TEST_F(CimxmlFrontTest, PropertyListReachesTheProviderAndFiltersTheAnswer) {
  // SeenProperties has to be in the list itself: the answer is filtered by the same list, and
  // without it the provider's report would be dropped.
  const std::string list = iparam("PropertyList",
                                  "<VALUE.ARRAY><VALUE>Value</VALUE><VALUE>SeenProperties</VALUE>"
                                  "</VALUE.ARRAY>");
  cimxml::Answer a = get("w2", list);
  ASSERT_EQ(error_code(a), "<none>") << a.body;
  // The other properties of the widget, its key Name among them, are gone from the instance.
  EXPECT_EQ(xpath(a.body, "//INSTANCE/PROPERTY/@NAME"),
            (std::vector<std::string>{"Value", "SeenProperties"}));
  EXPECT_EQ(xpath1(a.body, "//PROPERTY[@NAME='SeenProperties']/VALUE"), "Value,SeenProperties");

  // Names in another case reach the provider as the class declares them.
  cimxml::Answer cased = get("w2", iparam("PropertyList",
                                          "<VALUE.ARRAY><VALUE>vALUE</VALUE><VALUE>seenproperties"
                                          "</VALUE><VALUE>NoSuch</VALUE></VALUE.ARRAY>"));
  ASSERT_EQ(error_code(cased), "<none>") << cased.body;
  // NoSuch is neither an error nor part of the answer, and the two known names come back in their
  // declared spelling.
  EXPECT_EQ(xpath(cased.body, "//INSTANCE/PROPERTY/@NAME"),
            (std::vector<std::string>{"Value", "SeenProperties"}));
  // The provider still sees NoSuch as it was sent, since there is no declared spelling to replace
  // it with.
  EXPECT_EQ(xpath1(cased.body, "//PROPERTY[@NAME='SeenProperties']/VALUE"),
            "Value,SeenProperties,NoSuch");

  // An empty list is not the same as no list: without one the properties are returned, with an
  // empty one none are.
  cimxml::Answer e =
      call("EnumerateInstances", iparam("ClassName", class_name("CimTest_Widget")) +
                                     iparam("PropertyList", "<VALUE.ARRAY></VALUE.ARRAY>"));
  EXPECT_TRUE(xpath(e.body, "//INSTANCE/PROPERTY").empty()) << "an empty list: no properties";
  // The keys are taken from properties, so they have to be read before the property list removes
  // those from the instance.
  EXPECT_EQ(xpath(e.body, "//INSTANCENAME/KEYBINDING/KEYVALUE"),
            (std::vector<std::string>{"w1", "w2"}))
      << "the names keep their keys";
}

// The key value selects how the test provider fails. Its code and its text both have to arrive as
// given.
TEST_F(CimxmlFrontTest, ProviderStatusesReachTheClientUnchanged) {
  struct Case {
    std::string name;
    std::string code, text;
  } cases[] = {
      {"nosuch", "6", "no CimTest_Widget named nosuch"},
      {"denied", "2", "denied by the test provider"},
  };
  for (const Case& c : cases) {
    cimxml::Answer a = get(c.name);
    EXPECT_EQ(a.http_status, 200) << "a CIM error is a normal response";
    EXPECT_EQ(error_code(a), c.code);
    EXPECT_EQ(error_text(a), c.text);
    // An answer holds either an error or a result, not both.
    EXPECT_TRUE(xpath(a.body, "//IRETURNVALUE").empty());
  }
}

// What a provider returns is checked against the declarations: a property
// of another type or one the class does not declare, and an instance of an
// undeclared class, fail the request with a message naming them.
TEST_F(CimxmlFrontTest, InstancesThatDoNotFitTheirDeclarationAreRefused) {
  struct Case {
    // Sent as the key Id, by which the provider chooses what to return.
    std::string id;
    std::string text;  // "" for an instance that fits
  } cases[] = {
      {"good", ""},
      {"wrong-type",
       "CimTest_Faulty.Value: the provider returned string, the class declares uint32"},
      {"undeclared",
       "CimTest_Faulty.Extra: the provider returned a property the class does not "
       "declare"},
      {"stray", "CimTest_Stray: the provider returned an instance of a class that is not declared"},
  };
  for (const Case& c : cases) {
    // Adds the id to the message of any check that fails in this round, since the checks
    // themselves do not name the case.
    SCOPED_TRACE(c.id);
    cimxml::Answer a =
        call("GetInstance", iparam("InstanceName", instance_name("CimTest_Faulty", "Id", c.id)));
    // The empty text drives all three checks: "good" expects no code, no text and one INSTANCE,
    // while the others expect code 1, their text and no INSTANCE.
    EXPECT_EQ(error_code(a), c.text.empty() ? "<none>" : "1") << a.body;
    EXPECT_EQ(error_text(a), c.text.empty() ? "<none>" : c.text);
    EXPECT_EQ(xpath(a.body, "//IRETURNVALUE/INSTANCE").size(), c.text.empty() ? 1u : 0u);
  }
  cimxml::Answer all =
      call("EnumerateInstances", iparam("ClassName", class_name("CimTest_Faulty")));
  // The index ties this to the order of the table: "wrong-type" has to stay second, behind the one
  // that fits. Its message, and not that of a later case, is the one reported.
  EXPECT_EQ(error_text(all), cases[1].text) << "the first refusal ends the enumeration";
  cimxml::Answer names =
      call("EnumerateInstanceNames", iparam("ClassName", class_name("CimTest_Faulty")));
  // The same class that fails as instances can still be listed by name, with four names, since the
  // check against the declaration has no properties to look at.
  EXPECT_EQ(xpath(names.body, "//INSTANCENAME").size(), 4u) << "names carry no properties";
}

// The steps build on each other through the instance w3: it is created, read back, modified and
// deleted, so their order matters. Reading it with get() after a change shows what the provider
// really stored.
TEST_F(CimxmlFrontTest, CreateModifyAndDeleteReachTheProvider) {
  // The type of Value is a parameter of its own, so that a request can declare a type the provider
  // does not accept while the text still looks like a number.
  auto widget = [](const std::string& name, const std::string& value_type,
                   const std::string& value) {
    return "<INSTANCE CLASSNAME=\"CimTest_Widget\"><PROPERTY NAME=\"Name\" "
           "TYPE=\"string\"><VALUE>" +
           name + "</VALUE></PROPERTY><PROPERTY NAME=\"Value\" TYPE=\"" + value_type +
           "\"><VALUE>" + value + "</VALUE></PROPERTY></INSTANCE>";
  };
  cimxml::Answer created =
      call("CreateInstance", iparam("NewInstance", widget("w3", "uint32", "30")));
  ASSERT_EQ(error_code(created), "<none>") << created.body;
  EXPECT_EQ(xpath1(created.body, "//IRETURNVALUE/INSTANCENAME/KEYBINDING[@NAME='Name']/KEYVALUE"),
            "w3");
  EXPECT_EQ(xpath1(get("w3").body, "//PROPERTY[@NAME='Value']/VALUE"), "30");
  // The key w3 is taken by now, so a second creation is refused whatever its other values are.
  EXPECT_EQ(error_code(call("CreateInstance", iparam("NewInstance", widget("w3", "uint32", "1")))),
            "11");

  // The path and the instance inside VALUE.NAMEDINSTANCE both name w3 and the same class. A
  // mismatch of the classes would be refused as an invalid parameter before the change is made.
  auto modified = [&](const std::string& type, const std::string& value) {
    return iparam("ModifiedInstance", "<VALUE.NAMEDINSTANCE>" +
                                          instance_name("CimTest_Widget", "Name", "w3") +
                                          widget("w3", type, value) + "</VALUE.NAMEDINSTANCE>");
  };
  cimxml::Answer m = call("ModifyInstance", modified("uint32", "77"));
  ASSERT_EQ(error_code(m), "<none>") << m.body;
  // A successful modification returns nothing, so there is no IRETURNVALUE to look for.
  EXPECT_TRUE(xpath(m.body, "//IRETURNVALUE").empty());
  EXPECT_EQ(xpath1(get("w3").body, "//PROPERTY[@NAME='Value']/VALUE"), "77");
  // "78" would be a good number, so the refusal can only come from the type "string".
  EXPECT_EQ(error_code(call("ModifyInstance", modified("string", "78"))), "13")
      << "the property's TYPE reaches the provider";
  // The request succeeds although its instance says 78; the read below still finds the 77 stored
  // before.
  EXPECT_EQ(error_code(call("ModifyInstance",
                            modified("uint32", "78") + iparam("PropertyList", "<VALUE.ARRAY/>"))),
            "<none>");
  EXPECT_EQ(xpath1(get("w3").body, "//PROPERTY[@NAME='Value']/VALUE"), "77")
      << "an empty property list modifies nothing";

  const std::string w3 = iparam("InstanceName", instance_name("CimTest_Widget", "Name", "w3"));
  EXPECT_EQ(error_code(call("DeleteInstance", w3)), "<none>");
  // The second deletion fails as not found, which proves that the first one really removed the
  // instance.
  EXPECT_EQ(error_code(call("DeleteInstance", w3)), "6");
  EXPECT_EQ(error_code(get("w3")), "6");
}

// These requests are well formed but cannot be routed to a provider. They are still answered with
// HTTP status 200, and the failure stands in the CIM error.
TEST_F(CimxmlFrontTest, RoutingFailuresAnswerTheirCimStatus) {
  struct Case {
    // An unknown class gets "5" from EnumerateInstanceNames but "6" from GetClass. CimTest_Widget
    // exists in root/cimv2, so its "3" in root/other is about the namespace and not the class.
    std::string method, params, ns, code;
  } cases[] = {
      {"ReferenceNames", "", "root/cimv2", "7"},
      {"Frobnicate", "", "root/cimv2", "7"},
      {"EnumerateInstances", iparam("ClassName", class_name("CimTest_Widget")), "root/other", "3"},
      {"GetClass", iparam("ClassName", class_name("CimTest_Widget")), "root/other", "3"},
      {"EnumerateInstanceNames", iparam("ClassName", class_name("CimTest_Nothing")), "root/cimv2",
       "5"},
      {"GetClass", iparam("ClassName", class_name("CimTest_Nothing")), "root/cimv2", "6"},
  };
  for (const Case& c : cases) {
    cimxml::Answer a = call(c.method, c.params, "tester", c.ns);
    EXPECT_EQ(a.http_status, 200);
    EXPECT_EQ(error_code(a), c.code) << c.method << " in " << c.ns << ": " << a.body;
    // The response repeats the requested method name even if there is no such method, as with
    // Frobnicate.
    EXPECT_EQ(xpath1(a.body, "//IMETHODRESPONSE/@NAME"), c.method);
  }
}

// Each case has to fail with "4", whether the fault lies in a missing, repeated or unknown
// parameter, in the element it holds, or in a value inside it.
TEST_F(CimxmlFrontTest, ParametersOfTheWrongShapeAreInvalid) {
  // A valid ClassName to put before the faulty parameter, so that the missing or misshapen class
  // name is not what gets refused. Sent twice, it is the duplicate case itself.
  const std::string widget = iparam("ClassName", class_name("CimTest_Widget"));
  struct Case {
    // Some faults sit deep in the value: 12x is not numeric, the keys "Name" and "name" are the
    // same key because case does not count, 300 is beyond the 255 a uint8 can hold, "object" is no
    // known type, and the last instance is of another class than its path.
    std::string method, params;
  } cases[] = {
      {"EnumerateInstances", ""},  // ClassName missing
      {"EnumerateInstances", iparam("ClassName", "<VALUE>CimTest_Widget</VALUE>")},
      {"EnumerateInstances", widget + iparam("LocalOnly", "<VALUE>maybe</VALUE>")},
      {"EnumerateInstances", widget + iparam("LocalOnly", "<VALUE.ARRAY/>")},
      {"EnumerateInstances", widget + iparam("Frobnicate", "<VALUE>TRUE</VALUE>")},
      {"EnumerateInstances", widget + widget},
      {"EnumerateInstances", widget + iparam("PropertyList", "<VALUE>Name</VALUE>")},
      {"GetInstance", iparam("InstanceName", class_name("CimTest_Widget"))},
      {"GetInstance",
       iparam("InstanceName",
              "<INSTANCENAME CLASSNAME=\"CimTest_Widget\"><KEYBINDING NAME=\"Name\">"
              "<KEYVALUE VALUETYPE=\"numeric\">12x</KEYVALUE></KEYBINDING></INSTANCENAME>")},
      {"GetInstance",
       iparam("InstanceName",
              "<INSTANCENAME CLASSNAME=\"CimTest_Widget\"><KEYBINDING NAME=\"Name\">"
              "<KEYVALUE VALUETYPE=\"string\">a</KEYVALUE></KEYBINDING><KEYBINDING NAME=\"name\">"
              "<KEYVALUE VALUETYPE=\"string\">b</KEYVALUE></KEYBINDING></INSTANCENAME>")},
      {"CreateInstance", iparam("NewInstance", instance_name("CimTest_Widget", "Name", "x"))},
      {"CreateInstance", iparam("NewInstance",
                                "<INSTANCE CLASSNAME=\"CimTest_Widget\"><PROPERTY NAME=\"Value\" "
                                "TYPE=\"uint8\"><VALUE>300</VALUE></PROPERTY></INSTANCE>")},
      {"CreateInstance", iparam("NewInstance",
                                "<INSTANCE CLASSNAME=\"CimTest_Widget\"><PROPERTY NAME=\"Value\" "
                                "TYPE=\"object\"><VALUE>1</VALUE></PROPERTY></INSTANCE>")},
      {"ModifyInstance",
       iparam("ModifiedInstance", "<INSTANCE CLASSNAME=\"CimTest_Widget\"></INSTANCE>")},
      {"ModifyInstance",
       iparam("ModifiedInstance",
              "<VALUE.NAMEDINSTANCE>" + instance_name("CimTest_Widget", "Name", "w1") +
                  "<INSTANCE CLASSNAME=\"CimTest_Other\"/></VALUE.NAMEDINSTANCE>")},
  };
  for (const Case& c : cases) {
    cimxml::Answer a = call(c.method, c.params);
    EXPECT_EQ(a.http_status, 200);
    // The method and parameters go into the message because the table has no names for its cases.
    EXPECT_EQ(error_code(a), "4") << c.method << " " << c.params << "\n" << a.body;
  }
}

// Asks for the class with inherited features, then with the defaults, and at last checks how the
// registered key of another class is shown.
TEST_F(CimxmlFrontTest, GetClassDescribesRegisteredAndDeclaredFeatures) {
  cimxml::Answer a = call("GetClass", iparam("ClassName", class_name("cimtest_widget")) +
                                          iparam("LocalOnly", "<VALUE>FALSE</VALUE>") +
                                          iparam("IncludeClassOrigin", "<VALUE>TRUE</VALUE>"));
  ASSERT_EQ(error_code(a), "<none>") << a.body;
  // The request spells the name in lower case; the answer gives it as declared.
  EXPECT_EQ(xpath1(a.body, "//CLASS/@NAME"), "CimTest_Widget");
  EXPECT_EQ(xpath1(a.body, "//CLASS/@SUPERCLASS"), "CimTest_Base");
  // The inherited Caption comes first, followed by the widget's own properties.
  EXPECT_EQ(xpath(a.body, "//CLASS/PROPERTY/@NAME"),
            (std::vector<std::string>{"Caption", "Name", "Value", "Note", "SeenPrincipal",
                                      "SeenFlags", "SeenProperties"}));
  EXPECT_EQ(xpath1(a.body, "//PROPERTY[@NAME='Caption']/@CLASSORIGIN"), "CimTest_Base");
  EXPECT_EQ(xpath1(a.body, "//PROPERTY[@NAME='Caption']/@PROPAGATED"), "true");
  EXPECT_EQ(xpath1(a.body, "//PROPERTY[@NAME='Name']/QUALIFIER[@NAME='Key']/VALUE"), "TRUE");
  EXPECT_EQ(xpath1(a.body, "//METHOD/@NAME"), "Exchange");
  EXPECT_EQ(xpath1(a.body, "//METHOD/@TYPE"), "uint32");
  // The wildcard takes children of every kind, so plain, array and reference parameters appear in
  // one list in their order. A qualifier on the method itself would show up here too.
  EXPECT_EQ(xpath(a.body, "//METHOD/*/@NAME"),
            (std::vector<std::string>{"Text", "Count", "Numbers", "Target", "Flag", "When", "Echo",
                                      "Doubled", "Found", "Types"}));
  EXPECT_EQ(xpath1(a.body, "//PARAMETER.ARRAY[@NAME='Numbers']/@TYPE"), "uint16");
  EXPECT_EQ(xpath1(a.body, "//PARAMETER.REFERENCE[@NAME='Target']/@REFERENCECLASS"),
            "CimTest_Widget");
  // Both directions are stated: an output-only parameter says In=FALSE instead of leaving In out.
  EXPECT_EQ(xpath1(a.body, "//PARAMETER[@NAME='Echo']/QUALIFIER[@NAME='In']/VALUE"), "FALSE");
  EXPECT_EQ(xpath1(a.body, "//PARAMETER[@NAME='Echo']/QUALIFIER[@NAME='Out']/VALUE"), "TRUE");

  // Only the qualifiers are switched off here; Caption is missing because LocalOnly was not sent.
  cimxml::Answer local = call("GetClass", iparam("ClassName", class_name("CimTest_Widget")) +
                                              iparam("IncludeQualifiers", "<VALUE>FALSE</VALUE>"));
  EXPECT_EQ(xpath(local.body, "//CLASS/PROPERTY/@NAME"),
            (std::vector<std::string>{"Name", "Value", "Note", "SeenPrincipal", "SeenFlags",
                                      "SeenProperties"}))
      << "LocalOnly is the default";
  EXPECT_TRUE(xpath(local.body, "//QUALIFIER").empty());

  // The registered key is a Key property.
  cimxml::Answer keys = call("GetClass", iparam("ClassName", class_name("CimTest_AllTypes")));
  // The inner condition selects the property that has a qualifier named Key, so the result is the
  // name of the key property rather than of the qualifier.
  EXPECT_EQ(xpath1(keys.body, "//CLASS/PROPERTY[QUALIFIER/@NAME='Key']/@NAME"), "Id");
  EXPECT_EQ(xpath1(keys.body, "//CLASS/PROPERTY[@NAME='Id']/@TYPE"), "string");
}

// The method reports in its output Types how each argument reached it, as name=type in the order
// of the request. That makes the typing done by the front visible from outside.
TEST_F(CimxmlFrontTest, MethodParametersAreTypedAndResultsReturned) {
  // A reference to w2 by a local path, namespace included. It is sent as Target and expected back
  // in Found.
  const std::string target =
      "<VALUE.REFERENCE><LOCALINSTANCEPATH>" + cimxml_test::namespace_path("root/cimv2") +
      instance_name("CimTest_Widget", "Name", "w2") + "</LOCALINSTANCEPATH></VALUE.REFERENCE>";
  // As wbemcli sends them: no PARAMTYPE; the declarations type them.
  cimxml::Answer a = invoke(
      "Exchange",
      "<PARAMVALUE NAME=\"Text\"><VALUE>hello</VALUE></PARAMVALUE>"
      "<PARAMVALUE NAME=\"Count\"><VALUE>41</VALUE></PARAMVALUE>"
      "<PARAMVALUE NAME=\"Numbers\"><VALUE.ARRAY><VALUE>1</VALUE><VALUE>20</VALUE></VALUE.ARRAY>"
      "</PARAMVALUE>"
      "<PARAMVALUE NAME=\"Target\">" +
          target +
          "</PARAMVALUE>"
          "<PARAMVALUE NAME=\"Flag\"><VALUE>true</VALUE></PARAMVALUE>"
          "<PARAMVALUE NAME=\"When\"><VALUE>20240102030405.000000+000</VALUE></PARAMVALUE>"
          "<PARAMVALUE NAME=\"Extra\"><VALUE>7</VALUE></PARAMVALUE>"
          "<PARAMVALUE NAME=\"List\"><VALUE.ARRAY><VALUE>a</VALUE></VALUE.ARRAY></PARAMVALUE>"
          "<PARAMVALUE NAME=\"Unset\"/>");
  ASSERT_EQ(error_code(a), "<none>") << a.body;
  EXPECT_EQ(xpath1(a.body, "//METHODRESPONSE/@NAME"), "Exchange");
  // Extra, List and Unset are not declared, so their shape decides: a single value becomes string,
  // an array string[], and a parameter without a value a null string. Numbers is an array as well,
  // but its declaration makes it uint16[].
  EXPECT_EQ(xpath1(a.body, "//PARAMVALUE[@NAME='Types']/VALUE"),
            "Text=string,Count=uint32,Numbers=uint16[],Target=reference,Flag=boolean,"
            "When=datetime,Extra=string,List=string[],Unset=string(null)");
  EXPECT_EQ(xpath1(a.body, "//RETURNVALUE/@PARAMTYPE"), "uint32");
  // One more than the 41 sent as Count, so the argument arrived as a number and not just as text.
  EXPECT_EQ(xpath1(a.body, "//RETURNVALUE/VALUE"), "42");
  EXPECT_EQ(xpath1(a.body, "//PARAMVALUE[@NAME='Echo']/VALUE"), "hello");
  EXPECT_EQ(xpath1(a.body, "//PARAMVALUE[@NAME='Doubled']/@PARAMTYPE"), "uint16");
  // Each of the Numbers 1 and 20 doubled, in the same order and with the element type kept.
  EXPECT_EQ(xpath(a.body, "//PARAMVALUE[@NAME='Doubled']/VALUE.ARRAY/VALUE"),
            (std::vector<std::string>{"2", "40"}));
  EXPECT_EQ(xpath1(a.body, "//PARAMVALUE[@NAME='Found']/@PARAMTYPE"), "reference");
  EXPECT_EQ(xpath1(a.body,
                   "//PARAMVALUE[@NAME='Found']/VALUE.REFERENCE/LOCALINSTANCEPATH/"
                   "INSTANCENAME/KEYBINDING/KEYVALUE"),
            "w2");
  // Principal is not among the parameters GetClass lists for Exchange, so an output without a
  // declaration still reaches the client.
  EXPECT_EQ(xpath1(a.body, "//PARAMVALUE[@NAME='Principal']/VALUE"), "tester");
  // The path takes the first child whatever it is and then requires it to be RETURNVALUE. Asking
  // for RETURNVALUE directly would not check its position.
  EXPECT_EQ(xpath1(a.body, "//METHODRESPONSE/*[1][self::RETURNVALUE]/VALUE"), "42")
      << "the RETURNVALUE comes before the out-parameters";

  // PARAMTYPE wins over the declaration.
  cimxml::Answer typed = invoke(
      "Exchange", "<PARAMVALUE NAME=\"Count\" PARAMTYPE=\"sint8\"><VALUE>-3</VALUE></PARAMVALUE>");
  // Count is declared uint32, which could not hold -3; the request works only because its own
  // PARAMTYPE is used.
  EXPECT_EQ(xpath1(typed.body, "//PARAMVALUE[@NAME='Types']/VALUE"), "Count=sint8");

  // A string marked as holding an instance reaches the provider as one.
  cimxml::Answer embedded =
      invoke("Exchange",
             "<PARAMVALUE NAME=\"Extra\" PARAMTYPE=\"string\" EmbeddedObject=\"instance\"><VALUE>"
             "&lt;INSTANCE CLASSNAME=\"CimTest_Widget\"/&gt;</VALUE></PARAMVALUE>");
  // The instance travels as escaped XML inside the VALUE. The type reported is instance and not
  // string, so it was parsed before the call.
  EXPECT_EQ(xpath1(embedded.body, "//PARAMVALUE[@NAME='Types']/VALUE"), "Extra=instance")
      << embedded.body;
}

// Covers a failure raised by the method itself, a method that does not exist, and arguments
// refused before the method could run.
TEST_F(CimxmlFrontTest, MethodFailuresAnswerTheirStatus) {
  struct Case {
    // The texts are compared in full. For a repeated parameter the message quotes the second
    // spelling, "text", although it clashes with "Text", and for a bad value it names the declared
    // type uint32.
    std::string method, params, code, text;
  } cases[] = {
      {"Exchange", "<PARAMVALUE NAME=\"Text\"><VALUE>fail</VALUE></PARAMVALUE>", "1",
       "Exchange failed as asked"},
      {"Vanish", "", "17", "no method Vanish"},
      {"Exchange", "<PARAMVALUE NAME=\"Count\"><VALUE>many</VALUE></PARAMVALUE>", "4",
       "parameter Count: 'many' is not a valid uint32 value"},
      {"Exchange",
       "<PARAMVALUE NAME=\"Text\"><VALUE>a</VALUE></PARAMVALUE>"
       "<PARAMVALUE NAME=\"text\"><VALUE>b</VALUE></PARAMVALUE>",
       "4", "parameter text is given twice"},
      {"Exchange", "<PARAMVALUE NAME=\"Count\" PARAMTYPE=\"colour\"><VALUE>1</VALUE></PARAMVALUE>",
       "4", "parameter Count has unknown PARAMTYPE 'colour'"},
      {"Exchange", "<PARAMVALUE NAME=\"X\"><CLASS NAME=\"Y\"/></PARAMVALUE>", "4",
       "parameter X holds CLASS"},
  };
  for (const Case& c : cases) {
    cimxml::Answer a = invoke(c.method, c.params);
    EXPECT_EQ(a.http_status, 200);
    EXPECT_EQ(error_code(a), c.code) << a.body;
    EXPECT_EQ(error_text(a), c.text);
    // A failed call has no RETURNVALUE, so a client cannot mistake it for a result.
    EXPECT_TRUE(xpath(a.body, "//RETURNVALUE").empty());
  }
}

// Requests that are not valid CIM operations are refused at the HTTP level.
TEST_F(CimxmlFrontTest, ProtocolRefusalsCarryTheirCimErrorHeader) {
  // The valid request from which the cases start. Most of them change one thing in its headers or
  // its body, so that the refusal can be traced to that change.
  const std::string good = cimxml_test::imethod("EnumerateInstanceNames",
                                                iparam("ClassName", class_name("CimTest_Widget")));
  // Starts from fresh, valid headers on each call and returns them after the change, so the cases
  // do not affect one another.
  auto with = [&](auto change) {
    cimxml::OperationHeaders h = intrinsic_headers("EnumerateInstanceNames");
    change(h);
    return h;
  };
  // Replaces every occurrence, not just the first: changing SIMPLEREQ has to reach the start tag
  // and the end tag, or the body would be refused as not well formed instead. Works on a copy, so
  // good stays as it is.
  auto replaced = [&](const std::string& from, const std::string& to) {
    std::string body = good;
    // Continues behind the inserted text, so a replacement that contains the searched text is not
    // replaced again. The searched text must not be empty, since that would match at every
    // position.
    for (std::size_t at = body.find(from); at != std::string::npos; at = body.find(from, at))
      body.replace(at, from.size(), to), at += to.size();
    return body;
  };
  struct Case {
    const char* what;
    cimxml::OperationHeaders headers;
    std::string body;
    int status;
    // The token expected in the answer's cim_error. It is needed besides the HTTP status because
    // several refusals share 400 or 501.
    std::string cim_error;
  } cases[] = {
      {"no CIMOperation", with([](auto& h) { h.operation.reset(); }), good, 400,
       "unsupported-operation"},
      {"CIMOperation MethodResponse", with([](auto& h) { h.operation = "MethodResponse"; }), good,
       400, "unsupported-operation"},
      {"protocol 2.0", with([](auto& h) { h.protocol_version = "2.0"; }), good, 501,
       "unsupported-protocol-version"},
      {"CIMBatch", with([](auto& h) { h.batch = true; }), good, 501,
       "multiple-requests-unsupported"},
      {"not XML", with([](auto&) {}), "<CIM><MESSAGE>", 400, "request-not-well-formed"},
      {"empty body", with([](auto&) {}), "", 400, "request-not-well-formed"},
      {"not a CIM element", with([](auto&) {}), "<?xml version=\"1.0\"?><HTML/>", 400,
       "request-not-valid"},
      {"no MESSAGE", with([](auto&) {}), "<CIM CIMVERSION=\"2.0\" DTDVERSION=\"2.0\"/>", 400,
       "request-not-valid"},
      {"no namespace", with([](auto&) {}), replaced(cimxml_test::namespace_path("root/cimv2"), ""),
       400, "request-not-valid"},
      {"CIM version 3", with([](auto&) {}), replaced("CIMVERSION=\"2.0\"", "CIMVERSION=\"3.0\""),
       501, "unsupported-cim-version"},
      {"DTD version 3", with([](auto&) {}), replaced("DTDVERSION=\"2.0\"", "DTDVERSION=\"3.1\""),
       501, "unsupported-dtd-version"},
      {"MULTIREQ", with([](auto&) {}), replaced("SIMPLEREQ", "MULTIREQ"), 501,
       "multiple-requests-unsupported"},
      {"CIMMethod missing", with([](auto& h) { h.method.reset(); }), good, 400, "header-mismatch"},
      {"CIMMethod other", with([](auto& h) { h.method = "GetInstance"; }), good, 400,
       "header-mismatch"},
      {"CIMObject other", with([](auto& h) { h.object = "root/interop"; }), good, 400,
       "header-mismatch"},
      {"CIMObject missing", with([](auto& h) { h.object.reset(); }), good, 400, "header-mismatch"},
  };
  for (const Case& c : cases) {
    // Goes to the front directly, because these cases need headers and a body that do not match or
    // are broken.
    cimxml::Answer a = front_->handle(c.headers, c.body, cimxml::Caller{"tester"});
    EXPECT_EQ(a.http_status, c.status) << c.what;
    EXPECT_EQ(a.cim_error, c.cim_error) << c.what;
    // At this level the status and cim_error say everything. The CIM errors of the other tests are
    // the opposite: status 200 and an ERROR element in the body.
    EXPECT_TRUE(a.body.empty()) << c.what;
  }
  // Method names and namespaces in headers compare in any case.
  cimxml::Answer a = front_->handle(with([](auto& h) {
                                      // The body still holds the usual spelling, so the two sides
                                      // differ in case only and have to count as equal.
                                      h.method = "enumerateinstancenames";
                                      h.object = "ROOT/CIMV2";
                                    }),
                                    good, cimxml::Caller{"tester"});
  EXPECT_EQ(a.http_status, 200);
  // Takes the headers of an intrinsic call and replaces the object: for an extrinsic method
  // CIMObject names the target instance after the namespace, not just the namespace.
  cimxml::OperationHeaders extrinsic = intrinsic_headers("Exchange");
  // The namespace and the key w1 agree with the body, so only the class name, CimTest_Other
  // against CimTest_Widget, can cause the mismatch.
  extrinsic.object = "root/cimv2:CimTest_Other.Name=\"w1\"";
  a = front_->handle(
      extrinsic,
      cimxml_test::method_call("Exchange", instance_name("CimTest_Widget", "Name", "w1"), ""),
      cimxml::Caller{"tester"});
  EXPECT_EQ(a.cim_error, "header-mismatch") << "CIMObject names another class";
}

// wbemcli cannot read self-closed elements such as <IRETURNVALUE/>.
TEST_F(CimxmlFrontTest, EmptyElementsHaveEndTags) {
  // Creates an instance of its own, so that the deletion below has something to remove and
  // succeeds with an empty response.
  cimxml::Answer created = call(
      "CreateInstance", iparam("NewInstance",
                               "<INSTANCE CLASSNAME=\"CimTest_Widget\"><PROPERTY NAME=\"Name\" "
                               "TYPE=\"string\"><VALUE>e</VALUE></PROPERTY></INSTANCE>"));
  ASSERT_EQ(error_code(created), "<none>") << created.body;
  cimxml::Answer deleted =
      call("DeleteInstance", iparam("InstanceName", instance_name("CimTest_Widget", "Name", "e")));
  // Searches the text of the answer instead of using XPath, since a parser sees no difference
  // between a self-closed element and one with an end tag.
  EXPECT_NE(deleted.body.find("<IMETHODRESPONSE NAME=\"DeleteInstance\"></IMETHODRESPONSE>"),
            std::string::npos)
      << deleted.body;
  // The empty property list yields instances without any properties, so the answer has empty
  // elements further inside as well.
  cimxml::Answer empty =
      call("EnumerateInstances", iparam("ClassName", class_name("CimTest_Widget")) +
                                     iparam("PropertyList", "<VALUE.ARRAY/>"));
  EXPECT_EQ(empty.body.find("/>"), std::string::npos) << empty.body;
}

TEST_F(CimxmlFrontTest, RequestsLeaveNoBrokerObjectsBehind) {
  // Warm up: the first request loads the provider, whose objects stay.
  get("w1");
  // The baseline is taken after the warm-up; before it, the objects that stay with the loaded
  // provider would look like a leak.
  const std::size_t objects = om::live_object_count();
  const std::size_t blocks = om::live_block_count();
  // The rounds mix a found instance, an enumeration across subclasses, a method with an array and
  // a failed request, because each takes a different path on which objects have to be released.
  // Repeating them lets even a small leak add up.
  for (int i = 0; i < 3; ++i) {
    get("w1");
    call("EnumerateInstances", iparam("ClassName", class_name("CimTest_Base")));
    invoke("Exchange",
           "<PARAMVALUE NAME=\"Numbers\"><VALUE.ARRAY><VALUE>1</VALUE></VALUE.ARRAY>"
           "</PARAMVALUE>");
    get("nosuch");
  }
  // Equality catches both directions: a higher count means something was not released, a lower one
  // that something of the provider's was released too.
  EXPECT_EQ(om::live_object_count(), objects);
  EXPECT_EQ(om::live_block_count(), blocks);
}

}  // namespace
