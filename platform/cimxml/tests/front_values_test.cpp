// Values through the front: every CMPI type a provider returns, rendered in
// its DSP0201 form, and every value element a client sends, read into the
// CMPI type it stands for.

#include <cmpimacs.h>
#include <gtest/gtest.h>

#include "cimxml/xml_doc.h"
#include "decode.h"
#include "errors.h"
#include "om/broker.h"
#include "om/scope.h"
#include "support.h"

namespace {

using cimxml_test::class_name;
using cimxml_test::iparam;
using cimxml_test::xpath;
using cimxml_test::xpath1;

// Two tests cover the two directions of value conversion. The first makes one EnumerateInstances
// call through the fixture and checks the response body with XPath, so it covers the provider call
// and the encoder together. The second skips the request layer: it parses small XML fragments,
// hands their root element to cimxml::read_value and inspects the CMPI data that comes back, or
// the CimError thrown. It takes the class registry from the fixture's manager_, because some
// references can be decoded only with the registered key names.
class CimxmlValuesTest : public cimxml_test::FrontFixture {};

TEST_F(CimxmlValuesTest, EveryProviderValueHasItsTextForm) {
  cimxml::Answer a =
      call("EnumerateInstances", iparam("ClassName", class_name("CimTest_AllTypes")));
  // This is an assertion rather than an expectation because an error response has no instance, and
  // every later check would then fail without saying why.
  ASSERT_EQ(xpath1(a.body, "//ERROR/@CODE"), "<none>") << a.body;
  // The integers sit at a limit of their type, where a wrong width or sign shows: 255 read as
  // signed 8-bit would come out as -1. Expected strings are compared after XML unescaping, so Text
  // holds a plain < and &; its \xEF\xBF\xBD is U+FFFD, the replacement character. When ends in a
  // UTC offset of +60 minutes, and Span is an interval of 1 day, 02:03:04 and 5 microseconds,
  // marked by the colon.
  struct Case {
    const char* property;
    const char* type;
    const char* value;
  } cases[] = {
      {"Bool", "boolean", "TRUE"},
      {"Char", "char16", "\xC3\xA9"},
      {"U8", "uint8", "255"},
      {"S8", "sint8", "-128"},
      {"U16", "uint16", "65535"},
      {"S16", "sint16", "-32768"},
      {"U32", "uint32", "4294967295"},
      {"S32", "sint32", "-2147483648"},
      {"U64", "uint64", "18446744073709551615"},
      {"S64", "sint64", "-9223372036854775808"},
      {"R32", "real32", "1.5"},
      {"R64", "real64", "-2.25e-10"},
      {"Text", "string", "a <b> & \"c\" \xEF\xBF\xBD \xEF\xBF\xBD end"},
      {"When", "datetime", "20240102030405.123456+060"},
      {"Span", "datetime", "00000001020304.000005:000"},
  };
  for (const Case& c : cases) {
    const std::string at = std::string("//INSTANCE/PROPERTY[@NAME='") + c.property + "']";
    EXPECT_EQ(xpath1(a.body, at + "/@TYPE"), c.type) << c.property;
    EXPECT_EQ(xpath1(a.body, at + "/VALUE"), c.value) << c.property;
  }
  // A null property still has to be present with its type; only its child element is absent.
  EXPECT_EQ(xpath1(a.body, "//PROPERTY[@NAME='Nothing']/@TYPE"), "string");
  EXPECT_TRUE(xpath(a.body, "//PROPERTY[@NAME='Nothing']/*").empty()) << "null: no VALUE";

  EXPECT_EQ(xpath(a.body, "//PROPERTY.ARRAY[@NAME='U16s']/VALUE.ARRAY/VALUE"),
            (std::vector<std::string>{"1", "2", "3"}));
  EXPECT_EQ(xpath(a.body, "//PROPERTY.ARRAY[@NAME='Strings']/VALUE.ARRAY/*"),
            (std::vector<std::string>{"one", "", "three"}));
  EXPECT_EQ(xpath1(a.body, "//PROPERTY.ARRAY[@NAME='Strings']/VALUE.ARRAY/*[2][self::VALUE.NULL]"),
            "");
  EXPECT_EQ(xpath(a.body, "//PROPERTY.ARRAY[@NAME='Bools']/VALUE.ARRAY/VALUE"),
            (std::vector<std::string>{"TRUE", "FALSE"}));

  const std::string ref = "//PROPERTY.REFERENCE[@NAME='Ref']";
  EXPECT_EQ(xpath1(a.body, ref + "/@REFERENCECLASS"), "CimTest_Widget");
  // The namespace root/cimv2 is split into one NAMESPACE element per component, outermost first.
  EXPECT_EQ(
      xpath(a.body, ref + "/VALUE.REFERENCE/LOCALINSTANCEPATH/LOCALNAMESPACEPATH/NAMESPACE/@NAME"),
      (std::vector<std::string>{"root", "cimv2"}));
  EXPECT_EQ(xpath1(a.body, ref + "/VALUE.REFERENCE/LOCALINSTANCEPATH/INSTANCENAME"
                                 "[@CLASSNAME='CimTest_Widget']/KEYBINDING[@NAME='Name']/KEYVALUE"),
            "w1");

  // An embedded instance is a string holding the INSTANCE element.
  const std::string embedded = "//PROPERTY[@NAME='Embedded']";
  EXPECT_EQ(xpath1(a.body, embedded + "/@TYPE"), "string");
  EXPECT_EQ(xpath1(a.body, embedded + "/@EmbeddedObject"), "instance");
  // Reading the text removes one level of escaping, and what remains must parse as a document of
  // its own. The < in x<y therefore has to be still escaped at this point, and only the second
  // parse turns it back.
  const std::string inner = xpath1(a.body, embedded + "/VALUE");
  EXPECT_EQ(xpath1(inner, "/INSTANCE[@CLASSNAME='CimTest_Embedded']/PROPERTY[@NAME='Inner']/VALUE"),
            "x<y")
      << inner;

  // The instance's name comes from its Id property.
  EXPECT_EQ(xpath1(a.body, "//VALUE.NAMEDINSTANCE/INSTANCENAME/KEYBINDING[@NAME='Id']/KEYVALUE"),
            "all");
}

// Request value elements read as the CMPI type asked for.
TEST_F(CimxmlValuesTest, ValueElementsReadAsTheirTypes) {
  // Declared first, so it is destroyed after all the values decoded below; the test releases none
  // of them itself.
  om::RequestScope scope;
  const om::Registry& registry = manager_->registry();
  // The parsed document is gone once this returns, so a Decoded must not point into the XML tree.
  // The "root/cimv2" argument is the namespace given to references that name none.
  auto read = [&](const std::string& element, CMPIType type) {
    cimxml::xml::Doc doc = cimxml::xml::parse(element);  // freed when read_value throws too
    return cimxml::read_value(xmlDocGetRootElement(doc.get()), type, "root/cimv2", registry, "v");
  };
  // Turns an object path into its string form, so that namespace, class and keys are compared in
  // one step.
  auto text_of = [](const CMPIObjectPath* p) {
    CMPIString* s = CDToString(om::broker(), p, nullptr);
    return std::string(CMGetCharPtr(s));
  };

  cimxml::Decoded u = read("<VALUE>0x10</VALUE>", CMPI_uint16);
  EXPECT_EQ(u.type, CMPI_uint16);
  EXPECT_EQ(u.value.uint16, 16);
  EXPECT_FALSE(u.null);

  // The null counts as an element and keeps its index: three elements, with 3 at index 2 rather
  // than 1.
  cimxml::Decoded arr = read(
      "<VALUE.ARRAY><VALUE>-1</VALUE><VALUE.NULL/><VALUE>3</VALUE></VALUE.ARRAY>", CMPI_sint32A);
  ASSERT_EQ(CMGetArrayCount(arr.value.array, nullptr), 3u);
  EXPECT_EQ(CMGetArrayElementAt(arr.value.array, 0, nullptr).value.sint32, -1);
  // The state is a set of flags, so the null bit is tested with a mask.
  EXPECT_TRUE(CMGetArrayElementAt(arr.value.array, 1, nullptr).state & CMPI_nullValue);
  EXPECT_EQ(CMGetArrayElementAt(arr.value.array, 2, nullptr).value.sint32, 3);

  // The cases go from no namespace (the default is used), to a local path that replaces it with
  // root/interop, to a full path whose host appears as //bmc/. String keys come out quoted, while
  // numeric and boolean ones do not. A KEYVALUE without a KEYBINDING gets its key name from the
  // registry, and a bare CLASSNAME gives a path without keys.
  struct RefCase {
    std::string element, text;
  } refs[] = {
      {"<VALUE.REFERENCE><INSTANCENAME CLASSNAME=\"CimTest_Widget\"><KEYBINDING NAME=\"Name\">"
       "<KEYVALUE>w1</KEYVALUE></KEYBINDING></INSTANCENAME></VALUE.REFERENCE>",
       "root/cimv2:CimTest_Widget.Name=\"w1\""},
      {"<VALUE.REFERENCE><LOCALINSTANCEPATH><LOCALNAMESPACEPATH><NAMESPACE NAME=\"root\"/>"
       "<NAMESPACE NAME=\"interop\"/></LOCALNAMESPACEPATH><INSTANCENAME CLASSNAME=\"X\">"
       "<KEYBINDING NAME=\"N\"><KEYVALUE VALUETYPE=\"numeric\">-5</KEYVALUE></KEYBINDING>"
       "<KEYBINDING NAME=\"B\"><KEYVALUE VALUETYPE=\"boolean\">TRUE</KEYVALUE></KEYBINDING>"
       "</INSTANCENAME></LOCALINSTANCEPATH></VALUE.REFERENCE>",
       "root/interop:X.N=-5,B=true"},
      {"<VALUE.REFERENCE><INSTANCEPATH><NAMESPACEPATH><HOST>bmc</HOST><LOCALNAMESPACEPATH>"
       "<NAMESPACE NAME=\"root\"/></LOCALNAMESPACEPATH></NAMESPACEPATH><INSTANCENAME "
       "CLASSNAME=\"X\"><KEYBINDING NAME=\"K\"><KEYVALUE VALUETYPE=\"numeric\" TYPE=\"uint8\">7"
       "</KEYVALUE></KEYBINDING></INSTANCENAME></INSTANCEPATH></VALUE.REFERENCE>",
       "//bmc/root:X.K=7"},
      {"<VALUE.REFERENCE><INSTANCENAME CLASSNAME=\"CimTest_Widget\"><KEYVALUE>w9</KEYVALUE>"
       "</INSTANCENAME></VALUE.REFERENCE>",
       "root/cimv2:CimTest_Widget.Name=\"w9\""},  // the single registered key
      {"<VALUE.REFERENCE><CLASSNAME NAME=\"CimTest_Widget\"/></VALUE.REFERENCE>",
       "root/cimv2:CimTest_Widget"},
  };
  for (const RefCase& c : refs) {
    cimxml::Decoded r = read(c.element, CMPI_ref);
    ASSERT_EQ(r.type, CMPI_ref);
    EXPECT_EQ(text_of(r.value.ref), c.text) << c.element;
  }

  // An embedded instance as an INSTANCE element, or in a VALUE: escaped
  // text, or an unescaped element as some clients send it.
  for (const std::string element :
       {"<INSTANCE CLASSNAME=\"CimTest_Widget\"><PROPERTY NAME=\"Name\"><VALUE>e</VALUE>"
        "</PROPERTY></INSTANCE>",
        "<VALUE>&lt;INSTANCE CLASSNAME=\"CimTest_Widget\"&gt;&lt;PROPERTY NAME=\"Name\"&gt;"
        "&lt;VALUE&gt;e&lt;/VALUE&gt;&lt;/PROPERTY&gt;&lt;/INSTANCE&gt;</VALUE>",
        "<VALUE><INSTANCE CLASSNAME='CimTest_Widget'><PROPERTY NAME='Name'><VALUE>e</VALUE>"
        "</PROPERTY></INSTANCE></VALUE>"}) {
    // All three forms must give the same instance. None of them puts a TYPE on the property, yet
    // its value must come back as a string.
    cimxml::Decoded e = read(element, CMPI_instance);
    ASSERT_EQ(e.type, CMPI_instance) << element;
    CMPIData name = CMGetProperty(e.value.inst, "Name", nullptr);
    EXPECT_STREQ(CMGetCharPtr(name.value.string), "e") << element;
  }

  // Each element is well-formed XML that cannot give the type asked for: an array for a scalar and
  // the reverse, escaped text whose root is not INSTANCE, a non-number inside a numeric array, or
  // a reference with no target or class name.
  struct BadCase {
    std::string element;
    CMPIType type;
  } bad[] = {
      {"<VALUE>not an instance</VALUE>", CMPI_instance},
      {"<VALUE>&lt;VALUE&gt;1&lt;/VALUE&gt;</VALUE>", CMPI_instance},
      {"<VALUE.ARRAY><VALUE>x</VALUE></VALUE.ARRAY>", CMPI_instance},
      {"<VALUE.ARRAY><VALUE>1</VALUE></VALUE.ARRAY>", CMPI_uint8},
      {"<VALUE>1</VALUE>", CMPI_uint8A},
      {"<VALUE.ARRAY><VALUE>x</VALUE></VALUE.ARRAY>", CMPI_uint8A},
      {"<VALUE>x</VALUE>", CMPI_ref},
      {"<VALUE.REFERENCE/>", CMPI_ref},
      {"<VALUE.REFERENCE><INSTANCENAME/></VALUE.REFERENCE>", CMPI_ref},
      {"<VALUE.REFERENCE><INSTANCENAME CLASSNAME=\"CimTest_Base\"><KEYVALUE>x</KEYVALUE>"
       "</INSTANCENAME></VALUE.REFERENCE>",
       CMPI_ref},  // no registered key to name it
      {"<VALUE.REFERENCE><INSTANCENAME CLASSNAME=\"X\"><KEYBINDING NAME=\"K\"><KEYVALUE "
       "TYPE=\"reference\">x</KEYVALUE></KEYBINDING></INSTANCENAME></VALUE.REFERENCE>",
       CMPI_ref},
      {"<VALUE.REFARRAY><VALUE>x</VALUE></VALUE.REFARRAY>", CMPI_refA},
  };
  for (const BadCase& c : bad) {
    try {
      read(c.element, c.type);
      // Reached only when read returns normally. The failure is not fatal, so the remaining cases
      // still run.
      ADD_FAILURE() << "accepted " << c.element;
    } catch (const cimxml::CimError& e) {
      // Every kind of bad value must give the same status code. An exception of another type is
      // not caught here and fails the test.
      EXPECT_EQ(e.rc, CMPI_RC_ERR_INVALID_PARAMETER) << c.element;
    }
  }
}

}  // namespace
