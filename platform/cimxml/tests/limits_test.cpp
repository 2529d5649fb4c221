// What keeps every request's cost linear in its size: the parser's shape
// check before any tree is built, the caps on named values, and the
// answer a request gets when its deadline passes.

#include <gtest/gtest.h>

#include "support.h"

namespace {

using cimxml_test::class_name;
using cimxml_test::instance_name;
using cimxml_test::iparam;
using cimxml_test::xpath1;

class CimxmlLimitsTest : public cimxml_test::FrontFixture {
 protected:
  static std::string attributes(int n, const std::string& value = "") {
    std::string out;
    for (int i = 0; i < n; ++i) out += " x" + std::to_string(i) + "=\"" + value + "\"";
    return out;
  }
  const std::string names_ = cimxml_test::imethod(
      "EnumerateInstanceNames", iparam("ClassName", class_name("CimTest_Widget")));
};

// Elements may carry as many attributes as CIM-XML could use and no more;
// what stands in quoted values, comments and CDATA is not markup.
TEST_F(CimxmlLimitsTest, TheParserRefusesShapesThatCostMoreThanTheirSize) {
  const std::string message = "<MESSAGE ID=\"1001\" PROTOCOLVERSION=\"1.0\"";
  auto with = [&](const std::string& from, const std::string& to) {
    std::string body = names_;
    body.replace(body.find(from), from.size(), to);
    return body;
  };
  // MESSAGE has two attributes of its own.
  struct Case {
    const char* what;
    std::string body;
    int status;
  } cases[] = {
      {"64 attributes", with(message, message + attributes(62)), 200},
      {"65 attributes", with(message, message + attributes(63)), 400},
      {"'=' inside values", with(message, message + attributes(10, "a=b=c=d=e=f=g=h=i=j")), 200},
      {"'=' in comments and CDATA",
       with("<SIMPLEREQ>", "<!--" + std::string(500, '=') + "--><SIMPLEREQ><![CDATA[" +
                               std::string(500, '=') + "]]>"),
       200},
      {"a document type", with("<CIM ", "<!DOCTYPE CIM SYSTEM \"cim.dtd\"><CIM "), 200},
      {"an internal subset",
       with("<CIM ", "<!DOCTYPE CIM [<!ENTITY e \"" + std::string(100, 'e') + "\">]><CIM "), 400},
  };
  for (const Case& c : cases) {
    cimxml::Answer a = front_->handle(intrinsic_headers("EnumerateInstanceNames"), c.body,
                                      cimxml::Caller{"tester"});
    EXPECT_EQ(a.http_status, c.status) << c.what;
    if (c.status == 400) {
      EXPECT_EQ(a.cim_error, "request-not-valid") << c.what;
    }
  }
}

// More named values than any class has are refused before the broker,
// which finds each one among the others, has to hold them.
TEST_F(CimxmlLimitsTest, NamedValuesAreCapped) {
  auto properties = [](int n) {
    std::string out = "<INSTANCE CLASSNAME=\"CimTest_Widget\">";
    for (int i = 0; i < n; ++i)
      out += "<PROPERTY NAME=\"P" + std::to_string(i) + "\" TYPE=\"string\"><VALUE>v</VALUE>" +
             "</PROPERTY>";
    return out + "</INSTANCE>";
  };
  auto keys = [](int n) {
    std::string out = "<INSTANCENAME CLASSNAME=\"CimTest_Widget\">";
    for (int i = 0; i < n; ++i)
      out += "<KEYBINDING NAME=\"K" + std::to_string(i) +
             "\"><KEYVALUE VALUETYPE=\"string\">v</KEYVALUE></KEYBINDING>";
    return out + "</INSTANCENAME>";
  };
  auto names = [](int n) {
    std::string out = "<VALUE.ARRAY>";
    for (int i = 0; i < n; ++i) out += "<VALUE>P" + std::to_string(i) + "</VALUE>";
    return out + "</VALUE.ARRAY>";
  };
  std::string parameters;
  for (int i = 0; i < 257; ++i)
    parameters += "<PARAMVALUE NAME=\"A" + std::to_string(i) + "\"><VALUE>1</VALUE></PARAMVALUE>";
  struct Case {
    const char* what;
    cimxml::Answer answer;
  } cases[] = {
      {"513 properties", call("CreateInstance", iparam("NewInstance", properties(513)))},
      {"65 key bindings", call("GetInstance", iparam("InstanceName", keys(65)))},
      {"513 names in a property list",
       call("EnumerateInstances", iparam("ClassName", class_name("CimTest_Widget")) +
                                      iparam("PropertyList", names(513)))},
      {"257 method parameters", invoke("Exchange", parameters)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.answer.http_status, 200) << c.what;
    EXPECT_EQ(xpath1(c.answer.body, "//ERROR/@CODE"), "4") << c.what;
    EXPECT_NE(xpath1(c.answer.body, "//ERROR/@DESCRIPTION").find("more than"), std::string::npos)
        << c.what;
  }
  // At the caps, requests go through.
  cimxml::Answer listed =
      call("EnumerateInstances",
           iparam("ClassName", class_name("CimTest_Widget")) + iparam("PropertyList", names(512)));
  EXPECT_EQ(xpath1(listed.body, "//ERROR/@CODE"), "<none>") << listed.body.substr(0, 300);
}

TEST_F(CimxmlLimitsTest, ARequestPastItsDeadlineIsAnsweredWithACimError) {
  cimxml::Answer a =
      front_->deadline_passed(intrinsic_headers("EnumerateInstanceNames"), names_, 60);
  EXPECT_EQ(a.http_status, 200);
  EXPECT_EQ(xpath1(a.body, "//IMETHODRESPONSE/@NAME"), "EnumerateInstanceNames");
  EXPECT_EQ(xpath1(a.body, "//MESSAGE/@ID"), "1001");
  EXPECT_EQ(xpath1(a.body, "//ERROR/@CODE"), "1");
  EXPECT_EQ(xpath1(a.body, "//ERROR/@DESCRIPTION"),
            "the request was not carried out within its deadline of 60 s");

  // Only the head of the body is parsed (up to the method call's start
  // tag, give or take the parser's reading piece of 512 bytes), after the
  // same linear shape check as every parse.
  const std::string call = "<IMETHODCALL NAME=\"EnumerateInstanceNames\">";
  const std::string head = names_.substr(0, names_.find(call) + call.size());
  struct Case {
    const char* what;
    std::string body;
    std::string method;  // the CIMMethod header
    int status;
    const char* cim_error;
  } cases[] = {
      {"a body broken far past the head",
       head + "<!--" + std::string(4096, '.') + "--><LOCALNAMESPACEPATH></IMETHODCALL>",
       "EnumerateInstanceNames", 200, ""},
      {"no document", "<CIM", "EnumerateInstanceNames", 400, "request-not-well-formed"},
      {"no method call", "<CIM CIMVERSION=\"2.0\" DTDVERSION=\"2.0\"/>", "EnumerateInstanceNames",
       400, "request-not-valid"},
      {"CIMMethod naming another method", names_, "GetInstance", 400, "header-mismatch"},
      {"an element with too many attributes past the head", head + "<X" + attributes(65) + "/>",
       "EnumerateInstanceNames", 400, "request-not-valid"},
  };
  for (const Case& c : cases) {
    a = front_->deadline_passed(intrinsic_headers(c.method), c.body, 60);
    EXPECT_EQ(a.http_status, c.status) << c.what;
    EXPECT_EQ(a.cim_error, c.cim_error) << c.what;
    if (c.status == 200) {
      EXPECT_EQ(xpath1(a.body, "//ERROR/@CODE"), "1") << c.what;
    }
  }
}

}  // namespace
