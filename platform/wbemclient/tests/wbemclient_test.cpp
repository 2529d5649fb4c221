// The CIM-XML client's records and failures, and libxmltree's reading of
// export messages.  The operations' successful exchanges with a real CIM
// server are tested against cimomd by the mail alert daemon's tests.

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "http_listener.h"
#include "test_time.h"
#include "wbemclient.h"
#include "xmltree.h"

namespace {

using testing_support::HttpListener;

// Checks parsing and copying against one fixed export message, then the client against unusable
// settings and failing exchanges. kExport packs in the cases the reader must tell apart: an
// unknown QUALIFIER, escaped text, a property without type or value, an array with a null in the
// middle, and a reference with a namespace path. Tree owns each parse result, while property and
// first walk the records for the assertions. The client tests use local listeners, each set to
// fail in its own way.
const char *kExport = R"(<?xml version="1.0" encoding="utf-8"?>
<CIM CIMVERSION="2.0" DTDVERSION="2.0"><MESSAGE ID="77" PROTOCOLVERSION="1.0"><SIMPLEEXPREQ>
<EXPMETHODCALL NAME="ExportIndication"><EXPPARAMVALUE NAME="NewIndication">
<INSTANCE CLASSNAME="CIM_AlertIndication">
<QUALIFIER NAME="Indication" TYPE="boolean"><VALUE>TRUE</VALUE></QUALIFIER>
<PROPERTY NAME="Description" TYPE="string"><VALUE>Fan &lt;1&gt; failed</VALUE></PROPERTY>
<PROPERTY NAME="PerceivedSeverity" TYPE="uint16"><VALUE>6</VALUE></PROPERTY>
<PROPERTY NAME="OtherSeverity"></PROPERTY>
<PROPERTY.ARRAY NAME="MessageArguments" TYPE="string"><VALUE.ARRAY><VALUE>Fan 1</VALUE><VALUE.NULL/><VALUE>x</VALUE></VALUE.ARRAY></PROPERTY.ARRAY>
<PROPERTY.REFERENCE NAME="Source"><VALUE.REFERENCE><LOCALINSTANCEPATH><LOCALNAMESPACEPATH><NAMESPACE NAME="root"/><NAMESPACE NAME="cimv2"/></LOCALNAMESPACEPATH>
<INSTANCENAME CLASSNAME="CIM_Fan"><KEYBINDING NAME="DeviceID"><KEYVALUE VALUETYPE="string">1</KEYVALUE></KEYBINDING></INSTANCENAME></LOCALINSTANCEPATH></VALUE.REFERENCE></PROPERTY.REFERENCE>
</INSTANCE></EXPPARAMVALUE></EXPMETHODCALL></SIMPLEEXPREQ></MESSAGE></CIM>)";

// Owns the parse result for a scope, so it is freed even when a failing ASSERT_ returns early from
// the test.
struct Tree {
  explicit Tree(const std::string &text) : tree(parseXML(text.c_str())) {}
  ~Tree() { freeXML(tree); }
  // Null when any level is missing, so a null here does not tell whether the tree, the message,
  // the indication or its instance was absent.
  const CIMInstance *first() const {
    return tree && tree->message && tree->message->indications
               ? tree->message->indications->instance
               : nullptr;
  }
  XmlTree *tree;
};

// Returns null for a null instance or an unknown name.
const CIMProperty *property(const CIMInstance *i, const std::string &name) {
  for (const CIMProperty *p = i ? i->properties : nullptr; p; p = p->next)
    if (name == p->name) return p;
  return nullptr;
}

TEST(XmlTree, ReadsTheIndicationOfAnExportRequest) {
  // The same message bare and behind an HTTP head; both must give the same records, which
  // exercises both branches of the document selection.
  for (const std::string &text :
       {std::string(kExport),
        "POST /listener HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Basic eDp5\r\n\r\n" +
            std::string(kExport)}) {
    Tree t(text);
    ASSERT_NE(t.first(), nullptr) << text;
    EXPECT_STREQ(t.tree->message->id, "77");
    const CIMInstance *i = t.first();
    EXPECT_STREQ(i->className, "CIM_AlertIndication");
    // The escaped brackets of the source come back as plain characters.
    EXPECT_STREQ(property(i, "Description")->value->value, "Fan <1> failed");
    EXPECT_STREQ(property(i, "PerceivedSeverity")->type, "uint16");
    // Without a VALUE element the property itself is still listed, but its value chain is empty.
    EXPECT_EQ(property(i, "OtherSeverity")->value, nullptr) << "a null value";
    const CIMProperty *args = property(i, "MessageArguments");
    ASSERT_TRUE(args && args->isArray);
    ASSERT_TRUE(args->value && args->value->next && args->value->next->next);
    EXPECT_STREQ(args->value->value, "Fan 1");
    // VALUE.NULL inside an array keeps its place as a record whose text is null, so the third
    // element stays third.
    EXPECT_EQ(args->value->next->value, nullptr);
    ASSERT_NE(i->propertyRefs, nullptr);
    const CIMInstanceName *source = i->propertyRefs->instanceName;
    // Two NAMESPACE elements, "root" and "cimv2", joined by a slash.
    EXPECT_STREQ(source->nameSpace, "root/cimv2");
    EXPECT_STREQ(source->keyBindings->name, "DeviceID");
    EXPECT_STREQ(source->keyBindings->value, "1");

    CIMInstance *copy = Clone_Instance(i);
    ASSERT_NE(copy, nullptr);
    // A different pointer shows that the properties were copied rather than shared, which is what
    // allows the copy and the original to be freed separately.
    EXPECT_NE(copy->properties, i->properties);
    // Reaching "x" means the copy carried the null element across instead of stopping at it.
    EXPECT_STREQ(property(copy, "MessageArguments")->value->next->next->value, "x");
    EXPECT_STREQ(copy->propertyRefs->instanceName->keyBindings->value, "1");
    Free_Instance(copy);
  }
}

TEST(XmlTree, MissingLevelsAndBadDocuments) {
  const std::string cim = "<CIM CIMVERSION=\"2.0\" DTDVERSION=\"2.0\">";
  // A tree with the levels the document has.
  Tree no_message(cim + "</CIM>");
  ASSERT_NE(no_message.tree, nullptr);
  EXPECT_EQ(no_message.tree->message, nullptr);
  // The request holds no EXPMETHODCALL, so it adds nothing to the list, while the message itself
  // is kept.
  Tree no_indication(cim + "<MESSAGE ID=\"1\"><SIMPLEEXPREQ/></MESSAGE></CIM>");
  ASSERT_NE(no_indication.tree, nullptr);
  EXPECT_EQ(no_indication.tree->message->indications, nullptr);
  Tree no_instance(cim +
                   "<MESSAGE ID=\"1\"><SIMPLEEXPREQ><EXPMETHODCALL NAME=\"ExportIndication\">"
                   "<EXPPARAMVALUE NAME=\"NewIndication\"><INSTANCE/></EXPPARAMVALUE>"
                   "</EXPMETHODCALL></SIMPLEEXPREQ></MESSAGE></CIM>");
  ASSERT_NE(no_instance.tree, nullptr);
  EXPECT_EQ(no_instance.first(), nullptr) << "an INSTANCE without CLASSNAME is none";

  const std::string body(kExport);
  // In order: empty text, an HTTP head without its blank line, text that is neither form, a
  // document cut in half, a wrong root element, and unclosed elements.
  for (const std::string &bad :
       {std::string(""), std::string("POST / HTTP/1.1\r\nHost: x\r\n"), std::string("not xml"),
        body.substr(0, body.size() / 2), std::string("<OTHER/>"), cim + "<MESSAGE>"})
    EXPECT_EQ(Tree(bad).tree, nullptr) << bad;
  EXPECT_EQ(parseXML(nullptr), nullptr);

  // Entities are not expanded and nothing outside the text is read.
  Tree entity(
      R"(<?xml version="1.0"?><!DOCTYPE CIM [<!ENTITY secret SYSTEM "file:///etc/passwd">]>)" +
      cim +
      "<MESSAGE ID=\"1\"><SIMPLEEXPREQ><EXPMETHODCALL NAME=\"ExportIndication\">"
      "<EXPPARAMVALUE NAME=\"NewIndication\"><INSTANCE CLASSNAME=\"C\">"
      "<PROPERTY NAME=\"P\"><VALUE>&secret;</VALUE></PROPERTY></INSTANCE>"
      "</EXPPARAMVALUE></EXPMETHODCALL></SIMPLEEXPREQ></MESSAGE></CIM>");
  // Either outcome is accepted, refusing the document or reading it without the entity; what
  // matters is that no file content shows up in the value.
  if (entity.first()) {
    const CIMProperty *p = property(entity.first(), "P");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(std::string(p->value ? p->value->value : "").find("root:"), std::string::npos);
  }
}

TEST(WbemClient, UnusableSettingsAreRefused) {
  // Each call spoils one argument of an otherwise usable set: a null, empty or malformed host, a
  // port of 0, a port above 65535, and an empty namespace.
  EXPECT_EQ(client_Configuration(nullptr, 5988, "root/interop", 0, "u", "p"), nullptr);
  EXPECT_EQ(client_Configuration("", 5988, "root/interop", 0, "u", "p"), nullptr);
  EXPECT_EQ(client_Configuration("host/evil@x", 5988, "root/interop", 0, "u", "p"), nullptr);
  EXPECT_EQ(client_Configuration("127.0.0.1", 0, "root/interop", 0, "u", "p"), nullptr);
  EXPECT_EQ(client_Configuration("127.0.0.1", 70000, "root/interop", 0, "u", "p"), nullptr);
  EXPECT_EQ(client_Configuration("127.0.0.1", 5988, "", 0, "u", "p"), nullptr);
  // An IPv4 address, an IPv6 address without brackets and a host name are all accepted, and so are
  // a null user and password.
  for (const char *host : {"127.0.0.1", "::1", "bmc.example.com"}) {
    CIMClient *c = client_Configuration(host, 5988, "root/interop", 0, nullptr, nullptr);
    EXPECT_NE(c, nullptr) << host;
    Free_client_Configuration(c);
  }
}

// Every failed exchange answers NULL with an error that says why, and none
// takes longer than the client's time-out.
TEST(WbemClient, FailedExchangesAreReportedAsErrors) {
  HttpListener failing(HttpListener::Mode::kFail500), other(HttpListener::Mode::kAnswer),
      silent(HttpListener::Mode::kHang);
  struct Case {
    uint16_t port;
    const char *says;
  };
  // One case per point of failure: an HTTP error status, an answer without the expected content,
  // no answer at all, and a port where no listener is expected. The text is the part of the
  // description that identifies the cause.
  const Case cases[] = {
      {failing.port(), "HTTP 500"},
      {other.port(), "holds no EnumerateInstances response"},
      {silent.port(), "timed out"},
      {1, "127.0.0.1 port 1"},
  };
  for (const Case &c : cases) {
    CIMClient *client = client_Configuration("127.0.0.1", c.port, "root/interop", 1, "admin", "pw");
    ASSERT_NE(client, nullptr);
    // Starts null so that the later check proves the call itself set it.
    CIMError *error = nullptr;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(CIM_EnumerateInstances(client, "CIM_IndicationFilter", &error), nullptr);
    // A loose upper bound, scaled for slow machines; it catches a call that hangs, not one that is
    // slightly late. The steady clock keeps changes of the system time out of the measurement.
    EXPECT_LT(std::chrono::steady_clock::now() - start,
              testing_support::scaled(std::chrono::seconds(10)));
    ASSERT_NE(error, nullptr) << c.says;
    EXPECT_STREQ(error->code, "1");
    EXPECT_NE(std::string(error->description).find(c.says), std::string::npos)
        << error->description;
    // The password given to the client must not leak into the error text.
    EXPECT_EQ(std::string(error->description).find("pw"), std::string::npos);
    Free_Error(error);
    // Repeats the failing call without a place for the error, which must still answer null. Each
    // listener therefore may see more than one request.
    EXPECT_EQ(CIM_EnumerateInstances(client, "CIM_IndicationFilter", nullptr), nullptr)
        << "no error wanted";
    Free_client_Configuration(client);
  }
  // The request the listener saw is a CIM-XML operation with the login.
  auto seen = other.requests();
  // Stops the test here if nothing was recorded, since the lines below index the first request.
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen[0].target, "/cimom");
  EXPECT_EQ(seen[0].headers["cimmethod"], "EnumerateInstances");
  // The slash of "root/interop" has to arrive percent-encoded in this header.
  EXPECT_EQ(seen[0].headers["cimobject"], "root%2Finterop");
  EXPECT_EQ(seen[0].headers["authorization"], "Basic YWRtaW46cHc=");
  EXPECT_NE(seen[0].body.find("<CLASSNAME NAME=\"CIM_IndicationFilter\">"), std::string::npos);
}

}  // namespace
