// cimomd end to end over the product's own classes (the staged
// classes.mof and registration): what GetClass and EnumerateClasses answer
// of qualifiers and of inherited features, seen through wbemcli and on the
// wire, and key and property names given in another case than the classes
// declare.

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "messages.h"
#include "testkit.h"
#include "wbem_suite.h"

namespace {

using cimom_test::cim_post;
using cimom_test::http_body;
using cimom_test::http_exchange;
using cimxml_test::class_name;
using cimxml_test::imethod;
using cimxml_test::iparam;
using cimxml_test::xpath;
using cimxml_test::xpath1;
using Names = std::vector<std::string>;

std::string cim_headers(const std::string& method) {
  return "CIMOperation: MethodCall\r\nCIMMethod: " + method + "\r\nCIMObject: root%2Fcimv2\r\n";
}

std::string flag(const char* name, bool value) {
  return iparam(name, value ? "<VALUE>TRUE</VALUE>" : "<VALUE>FALSE</VALUE>");
}

class CimomdClassesTest : public cimom_test::WbemSuite<CimomdClassesTest> {
 protected:
  // The body of an intrinsic call's answer.
  static std::string call(const std::string& method, const std::string& params) {
    return http_body(
        http_exchange(daemon_->port(), cim_post(cim_headers(method), imethod(method, params))));
  }

  // The CIM-XML answer that `wbemcli -dx` shows it received.
  static std::string received_xml(const std::vector<std::string>& args) {
    std::vector<std::string> with_dump = {args.front(), "-dx"};
    with_dump.insert(with_dump.end(), args.begin() + 1, args.end());
    const std::string out = wbemcli(with_dump).output;
    const std::size_t from = out.rfind("From server: <?xml");
    if (from == std::string::npos) return "";
    const std::size_t start = from + std::string("From server: ").size();
    const std::size_t end = out.find("</CIM>", start);
    return end == std::string::npos ? "" : out.substr(start, end + 6 - start);
  }
};

// wbemcli gc asks for everything (LocalOnly false, qualifiers and class
// origins): the qualifiers classes.mof declares come back with their
// flavor, inherited features with the class that declares them.
TEST_F(CimomdClassesTest, GetClassCarriesQualifiersAndOrigins) {
  struct Qualifier {
    const char* cls;
    std::string element;  // the path below CLASS
    const char* name;
    const char* value;
    const char* overridable;
    const char* to_subclass;
  } qualifiers[] = {
      {"CIM_ConcreteJob", "METHOD[@NAME='GetErrors']/PARAMETER.ARRAY[@NAME='Errors']",
       "EmbeddedInstance", "CIM_Error", "true", "true"},
      {"CIM_ConcreteJob", "METHOD[@NAME='GetErrors']/PARAMETER.ARRAY[@NAME='Errors']", "Out",
       "TRUE", "false", "true"},
      {"CIM_ConcreteJob", "PROPERTY[@NAME='InstanceID']", "Key", "TRUE", "false", "true"},
      {"CIM_Account", "PROPERTY.ARRAY[@NAME='UserPassword']", "OctetString", "TRUE", "false",
       "true"},
      {"CIM_ManagedElement", "", "Abstract", "TRUE", "true", "false"},
      {"CIM_AlertIndication", "", "Indication", "TRUE", "false", "true"},
      {"CIM_ServiceAffectsElement", "", "Association", "TRUE", "false", "true"},
  };
  for (const Qualifier& q : qualifiers) {
    SCOPED_TRACE(std::string(q.cls) + " " + q.element + " " + q.name);
    const std::string xml = received_xml({"gc", url(q.cls)});
    ASSERT_NE(xml, "") << "no answer";
    const std::string at = "//CLASS/" + (q.element.empty() ? "" : q.element + "/") +
                           "QUALIFIER[@NAME='" + q.name + "']";
    EXPECT_EQ(xpath1(xml, at + "/VALUE"), q.value) << xml.substr(0, 2000);
    EXPECT_EQ(xpath1(xml, at + "/@OVERRIDABLE"), q.overridable);
    EXPECT_EQ(xpath1(xml, at + "/@TOSUBCLASS"), q.to_subclass);
    EXPECT_EQ(xpath1(xml, at + "/@TRANSLATABLE"), "false");
  }

  // Caption is declared again by the sensor classes, without Override: it
  // is CIM_ManagedElement's, propagated.
  const std::string sensor = received_xml({"gc", url("CIM_NumericSensor")});
  EXPECT_EQ(xpath1(sensor, "//PROPERTY[@NAME='Caption']/@CLASSORIGIN"), "CIM_ManagedElement");
  EXPECT_EQ(xpath1(sensor, "//PROPERTY[@NAME='Caption']/@PROPAGATED"), "true");
  EXPECT_EQ(xpath1(sensor, "//PROPERTY[@NAME='DeviceID']/@CLASSORIGIN"), "CIM_LogicalDevice");
  EXPECT_EQ(xpath1(sensor, "//PROPERTY[@NAME='DeviceID']/QUALIFIER[@NAME='Key']/VALUE"), "TRUE");
  EXPECT_EQ(xpath(sensor, "//CLASS/QUALIFIER[@NAME='Abstract']").size(), 0u)
      << "Abstract stays with the class that declares it";

  // What wbemcli makes of it: the Key qualifier marks the keys.
  expect({"gc", "-t", url("CIM_ConcreteJob")}, 0, {"InstanceID#="});
}

// LocalOnly (DSP0200's default) leaves out every feature a class inherits,
// however often the declarations name it again: no class answers a
// property or method that one of its ancestors declares, unless it
// overrides it (as one test class does).
TEST_F(CimomdClassesTest, LocalOnlyAnswersWhatEachClassDefines) {
  const std::string every =
      call("EnumerateClasses", flag("DeepInheritance", true) + flag("IncludeClassOrigin", true));
  const Names classes = xpath(every, "//IRETURNVALUE/CLASS/@NAME");
  ASSERT_GT(classes.size(), 100u) << every.substr(0, 2000);
  std::map<std::string, std::string> superclass;
  std::map<std::string, std::set<std::string>> features;  // lower-case names, local
  for (const std::string& cls : classes) {
    const std::string at = "//IRETURNVALUE/CLASS[@NAME='" + cls + "']";
    superclass[cls] = xpath1(every, at + "/@SUPERCLASS");
    for (const char* kind : {"/PROPERTY", "/PROPERTY.ARRAY", "/PROPERTY.REFERENCE", "/METHOD"}) {
      for (const std::string& origin : xpath(every, at + kind + "/@CLASSORIGIN"))
        EXPECT_EQ(origin, cls) << "LocalOnly answers only the class's own";
      for (std::string name : xpath(every, at + kind + "[not(QUALIFIER/@NAME='Override')]/@NAME")) {
        for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        features[cls].insert(name);
      }
    }
  }
  int inherited = 0;
  for (const std::string& cls : classes)
    for (std::string up = superclass[cls]; up != "<none>" && superclass.count(up);
         up = superclass[up])
      for (const std::string& name : features[cls])
        if (features[up].count(name)) {
          ++inherited;
          ADD_FAILURE() << cls << " answers " << name << ", which " << up << " declares";
        }
  EXPECT_EQ(inherited, 0);

  const std::string one = call("GetClass", iparam("ClassName", class_name("CIM_NumericSensor")));
  EXPECT_EQ(xpath1(one, "//PROPERTY[@NAME='Caption']/@NAME"), "<none>");
  EXPECT_NE(xpath1(one, "//PROPERTY[@NAME='CurrentReading']/@NAME"), "<none>") << one;
}

// Key and property names match without regard to case, whoever's provider
// serves the class.
TEST_F(CimomdClassesTest, NamesInAnotherCaseFindTheirProperties) {
  const std::string capabilities = "CIM_BootServiceCapabilities";
  expect({"gi", url(capabilities + ".instanceid=\"HostBootServiceCapabilities\"")}, 0,
         {"ElementName=\"Host boot service capabilities\""});
  expect({"gi", url(capabilities + ".InstanceID=\"HostBootServiceCapabilities\""), "elementname"},
         0, {"ElementName=\"Host boot service capabilities\""}, {"BootConfigCapabilities"});
  expect({"ei", url(capabilities), "ELEMENTNAME"}, 0,
         {"ElementName=\"Host boot service capabilities\"",
          "ElementName=\"BMC boot service capabilities\""},
         {"BootConfigCapabilities"});

  // A password changed with the property named in another case, in the
  // property list as in the instance.
  const std::string account =
      "<INSTANCENAME CLASSNAME=\"CIM_Account\">"
      "<KEYBINDING NAME=\"name\"><KEYVALUE>IPMI User-3</KEYVALUE></KEYBINDING>"
      "<KEYBINDING NAME=\"SYSTEMCREATIONCLASSNAME\"><KEYVALUE>CIM_SPComputerSystem</KEYVALUE>"
      "</KEYBINDING><KEYBINDING NAME=\"CreationClassName\"><KEYVALUE>CIM_Account</KEYVALUE>"
      "</KEYBINDING><KEYBINDING NAME=\"systemName\"><KEYVALUE>" +
      xpath1(call("EnumerateInstanceNames", iparam("ClassName", class_name("CIM_Account"))),
             "(//KEYBINDING[@NAME='SystemName']/KEYVALUE)[1]") +
      "</KEYVALUE></KEYBINDING></INSTANCENAME>";
  const std::string modified =
      call("ModifyInstance",
           iparam("ModifiedInstance",
                  "<VALUE.NAMEDINSTANCE>" + account +
                      "<INSTANCE CLASSNAME=\"CIM_Account\"><PROPERTY.ARRAY NAME=\"userpassword\" "
                      "TYPE=\"string\"><VALUE.ARRAY><VALUE>Fresh-pass1</VALUE></VALUE.ARRAY>"
                      "</PROPERTY.ARRAY></INSTANCE></VALUE.NAMEDINSTANCE>") +
               iparam("PropertyList", "<VALUE.ARRAY><VALUE>userPASSWORD</VALUE></VALUE.ARRAY>"));
  EXPECT_EQ(xpath1(modified, "//ERROR/@DESCRIPTION"), "<none>") << modified;
  expect({"ein", url("CIM_JobQueue", "operator", "Fresh-pass1")}, 0, {"CIM_JobQueue."});
}

}  // namespace
