// What keeps every request's cost linear in its size and bounded: the
// parser's shape check and caps before any tree is built, the caps on
// named values, and the answer a request gets when its deadline passes.

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "cimxml/xml_doc.h"
#include "errors.h"
#include "support.h"
#include "test_time.h"

namespace {

using cimxml_test::class_name;
using cimxml_test::instance_name;
using cimxml_test::iparam;
using cimxml_test::xpath1;
namespace xml = cimxml::xml;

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

// libxml2 reports each "--" inside a comment with a copy of the comment so
// far, which costs time that grows with the square of its length (25 s
// for a body of 400 KB): such a comment is refused before the parser sees
// it.  Comments without "--" stay as XML has them.
TEST_F(CimxmlLimitsTest, ACommentHoldingDoubleHyphensIsRefusedBeforeTheParser) {
  struct Case {
    const char* what;
    std::string document;
    const char* detail;  // of the ProtocolError; "" for none
  } cases[] = {
      {"dashes inside", "<CIM><!-- a -- b --></CIM>", "\"--\" within a comment"},
      {"three dashes closing", "<CIM><!-- a ---></CIM>", "\"--\" within a comment"},
      {"an empty comment", "<CIM><!----></CIM>", ""},
      {"single dashes", "<CIM><!-- a - b - --></CIM>", ""},
  };
  for (const Case& c : cases) {
    std::string detail;
    try {
      xml::parse(c.document);
    } catch (const cimxml::ProtocolError& error) {
      EXPECT_EQ(error.cim_error, "request-not-well-formed") << c.what;
      detail = error.detail;
    }
    EXPECT_EQ(detail, c.detail) << c.what;
  }

  std::string body = names_;
  body.insert(body.find("<SIMPLEREQ>"), "<!--" + std::string(400 * 1024, '-') + "-->");
  const auto start = std::chrono::steady_clock::now();
  cimxml::Answer a =
      front_->handle(intrinsic_headers("EnumerateInstanceNames"), body, cimxml::Caller{"tester"});
  EXPECT_LT(std::chrono::steady_clock::now() - start,
            testing_support::scaled(std::chrono::seconds(2)));
  EXPECT_EQ(a.http_status, 400);
  EXPECT_EQ(a.cim_error, "request-not-well-formed");
}

// What the tree of one request may take is bounded before it is built: a
// body of small elements with a few attributes each costs libxml2 some
// forty times its size.  A request past the caps is answered 413; the
// largest real requests stay well within them.
TEST_F(CimxmlLimitsTest, ARequestPastTheCapsOnItsTreeIsRefused) {
  const xml::Limits& caps = xml::kRequestLimits;
  auto values = [](std::size_t n, const std::string& value) {
    std::string out = "<VALUE.ARRAY>";
    for (std::size_t i = 0; i < n; ++i) out += value;
    return out + "</VALUE.ARRAY>";
  };
  auto listing = [&](const std::string& property_list) {
    return cimxml_test::imethod(
        "EnumerateInstances",
        iparam("ClassName", class_name("CimTest_Widget")) + iparam("PropertyList", property_list));
  };
  auto nested = [](std::size_t depth) {
    std::string out;
    for (std::size_t i = 0; i < depth; ++i) out += "<X>";
    for (std::size_t i = 0; i < depth; ++i) out += "</X>";
    return out;
  };
  // CIM, MESSAGE, SIMPLEREQ, IMETHODCALL, IPARAMVALUE and VALUE.ARRAY.
  const std::size_t envelope_depth = 6;
  struct Case {
    const char* what;
    std::string body;
    int status;
  } cases[] = {
      {"a body over the cap",
       listing(values(1, "<VALUE>" + std::string(caps.bytes, 'a') + "</VALUE>")), 413},
      {"more elements than nodes allowed", listing(values(caps.nodes, "<VALUE/>")), 413},
      {"small elements with a few attributes each",
       listing(values(caps.nodes / 6, "<VALUE a=\"1\" b=\"2\" c=\"3\" d=\"4\" e=\"5\"/>")), 413},
      {"text runs between elements", listing(values(caps.nodes / 2 + 1, "<VALUE/> ")), 413},
      {"references to undeclared entities",
       "<!DOCTYPE CIM SYSTEM \"cim.dtd\">" + listing(values(
                                                 1, "<VALUE>" +
                                                        [&] {
                                                          std::string refs;
                                                          for (std::size_t i = 0; i < caps.nodes;
                                                               ++i)
                                                            refs += "&x;";
                                                          return refs;
                                                        }() +
                                                        "</VALUE>")),
       413},
      {"elements nested too deep",
       listing("<VALUE.ARRAY>" + nested(caps.depth - envelope_depth + 1) + "</VALUE.ARRAY>"), 413},
      {"a long attribute value",
       listing(values(1, "<VALUE a=\"" + std::string(caps.attribute_bytes + 1, 'a') + "\"/>")),
       413},
      {"long text between two tags",
       listing(values(1, "<VALUE>" + std::string(caps.content_bytes / 2, 'a') + "<![CDATA[" +
                             std::string(caps.content_bytes / 2 + 1, 'a') + "]]></VALUE>")),
       413},
      // Within the caps: a listing of 512 names (its cap), nesting at the
      // cap, values at their caps.
      {"512 names", listing(values(512, "<VALUE>Name</VALUE>")), 200},
      {"nesting at the cap",
       listing("<VALUE.ARRAY>" + nested(caps.depth - envelope_depth) + "</VALUE.ARRAY>"), 200},
      {"a value at the cap",
       listing(values(1, "<VALUE a=\"" + std::string(caps.attribute_bytes, 'a') + "\">" +
                             std::string(caps.content_bytes, 'a') + "</VALUE>")),
       200},
  };
  for (const Case& c : cases) {
    cimxml::Answer a =
        front_->handle(intrinsic_headers("EnumerateInstances"), c.body, cimxml::Caller{"tester"});
    EXPECT_EQ(a.http_status, c.status) << c.what;
    EXPECT_EQ(a.cim_error, "") << c.what;
    // The late answer reads the body under the same caps.
    a = front_->deadline_passed(intrinsic_headers("EnumerateInstances"), c.body, 60);
    EXPECT_EQ(a.http_status, c.status) << c.what;
  }
}

// A large real request goes through: a method call with an array of 4,000
// values and an embedded instance; an embedded instance past the caps is
// a CIM error that says so.
TEST_F(CimxmlLimitsTest, LargeRealRequestsStayWithinTheCaps) {
  std::string numbers = "<PARAMVALUE NAME=\"Numbers\"><VALUE.ARRAY>";
  for (int i = 0; i < 4000; ++i) numbers += "<VALUE>" + std::to_string(i) + "</VALUE>";
  numbers += "</VALUE.ARRAY></PARAMVALUE>";
  auto embedded = [](const std::string& inside) {
    return "<PARAMVALUE NAME=\"Extra\" PARAMTYPE=\"string\" EmbeddedObject=\"instance\"><VALUE>"
           "&lt;INSTANCE CLASSNAME=\"CimTest_Widget\"&gt;&lt;PROPERTY NAME=\"Name\"&gt;" +
           inside + "&lt;/PROPERTY&gt;&lt;/INSTANCE&gt;</VALUE></PARAMVALUE>";
  };
  cimxml::Answer a = invoke("Exchange", numbers + embedded("&lt;VALUE&gt;e&lt;/VALUE&gt;"));
  EXPECT_EQ(xpath1(a.body, "//ERROR/@CODE"), "<none>") << a.body.substr(0, 400);
  EXPECT_EQ(xpath1(a.body, "//PARAMVALUE[@NAME='Doubled']/VALUE.ARRAY/VALUE[4000]"), "7998");

  std::string deep;
  for (std::size_t i = 0; i < xml::kRequestLimits.depth; ++i) deep += "&lt;X&gt;";
  a = invoke("Exchange", embedded(deep));
  EXPECT_EQ(xpath1(a.body, "//ERROR/@CODE"), "4");
  EXPECT_NE(xpath1(a.body, "//ERROR/@DESCRIPTION").find("past the request's limits"),
            std::string::npos)
      << a.body;
}

// libxml2 prints what it does not tie to a parser, such as a failed
// conversion from the encoding a document declares, to standard error: a
// client sending such bodies would fill the log past its cap.  The request
// is answered as not well-formed and nothing is printed, on any thread.
TEST_F(CimxmlLimitsTest, TheParserPrintsNothingOfABodysEncodingErrors) {
  std::string body = names_;
  body.replace(body.find("utf-8"), 5, "SHIFT_JIS");
  body.insert(body.find("<SIMPLEREQ>"), "\xFF\xFE\x81\x81\x80\x80");
  std::vector<cimxml::Answer> answers(2);
  testing::internal::CaptureStderr();
  answers[0] =
      front_->handle(intrinsic_headers("EnumerateInstanceNames"), body, cimxml::Caller{"tester"});
  std::thread([&] {
    answers[1] = front_->deadline_passed(intrinsic_headers("EnumerateInstanceNames"), body, 60);
  }).join();
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  for (const cimxml::Answer& a : answers) {
    EXPECT_EQ(a.http_status, 400);
    EXPECT_EQ(a.cim_error, "request-not-well-formed");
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
