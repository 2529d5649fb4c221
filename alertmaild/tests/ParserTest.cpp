// The indication parser and the instance helpers: the alert text of a DMTF
// indication and of an alert record, indications it refuses or reads only
// in part, texts that would overrun 1024 bytes, and the records the
// subscription client builds.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "Indication.h"
#include "alertmaild.h"

namespace {

using alertmaild_test::Indication;

struct Parsed {
  int rc;
  std::string text, printed;
  int first = -1, second = -1;
};

Parsed parse(const std::string &xml) {
  Parsed p{};
  char *text = nullptr;
  testing::internal::CaptureStdout();
  p.rc = ParseIndication(xml.c_str(), &text, &p.first, &p.second);
  p.printed = testing::internal::GetCapturedStdout();
  p.text = text ? text : "(none)";
  std::free(text);
  return p;
}

TEST(Parser, DmtfIndicationBecomesAnAlertText) {
  const Parsed p = parse(alertmaild_test::fan_failure().body());
  ASSERT_EQ(p.rc, 0);
  EXPECT_EQ(p.text,
            "\r\n\tSensor Type  :  Fan\r\n\tSeverity  :  Critical\r\n\tDescription  :  Fan 3 "
            "stopped\r\n\tEvent Type  :  Lower Critical going low");
  EXPECT_EQ(p.first, 1);
  EXPECT_EQ(p.second, 7);
  EXPECT_EQ(p.printed, "Parsed values : " + p.text + "\n");
}

TEST(Parser, IndicationsThatAreNotParsed) {
  Indication other = alertmaild_test::fan_failure();
  other.properties[0].second = "ZOQ";
  Indication no_owner = alertmaild_test::fan_failure();
  no_owner.properties.erase(no_owner.properties.begin());
  const std::string good = alertmaild_test::fan_failure().body();
  for (const std::string &xml : {other.body(), no_owner.body(), good.substr(0, good.size() - 40),
                                 std::string("<CIM/>"), std::string("garbage"), std::string()}) {
    const Parsed p = parse(xml);
    EXPECT_EQ(p.rc, -1) << xml;
    EXPECT_EQ(p.text, "") << "the text stays allocated and empty";
    EXPECT_EQ(p.printed, "Parsed values : \n");
    EXPECT_EQ(p.first, -1);
  }
}

// Missing properties leave their lines out; long values are cut to their
// fields and the text to 1023 characters.
TEST(Parser, PartialAndOversizedIndicationsStayInBounds) {
  Indication partial{{{"OwningEntity", "DMTF"}}, {}, false};
  Parsed p = parse(partial.body());
  EXPECT_EQ(p.rc, 0);
  EXPECT_EQ(p.text, "\r\n\tSeverity  :  Unknown") << "no severity reads as 0";
  EXPECT_EQ(p.first, 0);

  Indication unknown_severity{{{"OwningEntity", "DMTF"}, {"PerceivedSeverity", "99x"}},
                              {"Temperature", "", "-5", "99999999999999"}};
  p = parse(unknown_severity.body());
  EXPECT_EQ(p.text, "\r\n\tSensor Type  :  Temperature");
  EXPECT_EQ(p.first, -5);
  EXPECT_EQ(p.second, INT32_MAX);

  Indication huge{{{"OwningEntity", "DMTF"},
                   {"PerceivedSeverity", "2"},
                   {"Description", std::string(3000, 'd')}},
                  {std::string(600, 's'), std::string(600, 'e'), "1", "2", "5th", "6th"}};
  IndicationValues v;
  ASSERT_EQ(GetIndicationValues(huge.body().c_str(), &v), 0);
  EXPECT_EQ(std::strlen(v.Description), 511u);
  EXPECT_EQ(std::strlen(v.MessageArguments[0]), 255u);
  EXPECT_EQ(v.MessageArgumentCount, 4);
  p = parse(huge.body());
  EXPECT_EQ(p.rc, 0);
  EXPECT_EQ(p.text.size(), 1023u);
  EXPECT_EQ(p.text.rfind("\r\n\tSensor Type  :  sss", 0), 0u);
}

TEST(Parser, AlertRecordBecomesAnAlertText) {
  static_assert(sizeof(IndicationAlertRecord) == 3180);
  IndicationAlertRecord r{};
  std::strcpy(r.SensorType, "Voltage");
  r.PerceivedSeverity = 3;
  std::strcpy(r.Description, "12V above upper limit");
  std::strcpy(r.EventType, "Upper Non-critical going high");
  char *text = nullptr;
  int first = 0, second = 0;
  ASSERT_EQ(ReadAlert(r, &text, &first, &second), 0);
  EXPECT_STREQ(text,
               "\r\n\tSensor Type  :  Voltage\r\n\tSeverity  :  Warning\r\n\tDescription  :  12V "
               "above upper limit\r\n\tEvent Type  :  Upper Non-critical going high");
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 1);
  std::free(text);

  // Fields without a terminator are read within their bounds only.
  std::memset(&r, 'x', sizeof r);
  r.PerceivedSeverity = 7;
  ASSERT_EQ(ReadAlert(r, &text, &first, &second), 0);
  EXPECT_EQ(std::strlen(text), 1023u);
  EXPECT_NE(std::string(text).find("Sensor Type  :  " + std::string(128, 'x') +
                                   "\r\n\tSeverity  :  Non Recoverable\r\n"),
            std::string::npos);
  std::free(text);
}

TEST(Parser, SeverityLinesAndTheTextBound) {
  const std::pair<int, const char *> severities[] = {
      {0, "Unknown"},         {2, "Ok"},    {3, "Warning"}, {6, "Critical"},
      {7, "Non Recoverable"}, {1, nullptr}, {4, nullptr},   {-1, nullptr}};
  for (auto [code, text] : severities) {
    char buffer[ALERT_TEXT_SIZE] = {};
    EXPECT_EQ(GetEventSev(code, buffer), 0);
    EXPECT_EQ(std::string(buffer), text ? std::string("\r\n\tSeverity  :  ") + text : "") << code;
  }
  char buffer[ALERT_TEXT_SIZE + 8];
  std::memset(buffer, '#', sizeof buffer);
  buffer[0] = '\0';
  EXPECT_EQ(AddPropertyValToBuffer(buffer, "Name", ""), -1);
  EXPECT_EQ(buffer[0], '\0');
  for (int i = 0; i < 100; ++i)
    AddPropertyValToBuffer(buffer, "Description", "a long enough value");
  EXPECT_EQ(std::strlen(buffer), ALERT_TEXT_SIZE - 1u);
  EXPECT_EQ(buffer[ALERT_TEXT_SIZE], '#') << "nothing written past the text";
}

TEST(Instances, ReadAndBuild) {
  CIMInstance *i = static_cast<CIMInstance *>(std::calloc(1, sizeof(CIMInstance)));
  i->className = createClassName("CIM_IndicationFilter");
  AppendProperty(&i->properties, "Query", "string", nullptr);  // no value
  AppendProperty(&i->properties, "query", "string", "select * from CIM_AlertIndication");
  AppendProperty(&i->properties, "Severity", "uint16", "6");
  AppendProperty(&i->properties, "Bad", "uint16", "six");

  EXPECT_EQ(GetPropertyFromInstance(i, "QUERY"), i->properties->next)
      << "the first of that name with a value";
  EXPECT_EQ(GetPropertyThrInstance(i, "Query"), i->properties->next);
  EXPECT_EQ(GetPropertyFromInstance(i, "None"), nullptr);
  char out[8] = "stale";
  EXPECT_EQ(GetStringPropertyFromInstance(i, "Query", out, sizeof out), 0);
  EXPECT_STREQ(out, "select ");
  EXPECT_EQ(GetStringPropertyFromInstance(i, "None", out, sizeof out), -1);
  EXPECT_STREQ(out, "");
  int n = 9;
  EXPECT_EQ(GetIntegerPropertyFromInstance(i, "Severity", &n), 0);
  EXPECT_EQ(n, 6);
  EXPECT_EQ(GetIntegerPropertyFromInstance(i, "Bad", &n), -1);
  EXPECT_EQ(n, 0);
  EXPECT_EQ(PropertyHasValue(i, "Query", "select * from CIM_AlertIndication"), 0);
  EXPECT_EQ(PropertyHasValue(i, "Query", "select *"), -1);

  EXPECT_EQ(IsPropertyArrayPresent(i, "Args"), -1);
  EXPECT_EQ(CIMCWL_CreateValueArrayValue(i, "Args", "one"), 0);
  EXPECT_EQ(IsPropertyArrayPresent(i, "Args"), 0);
  EXPECT_EQ(CIMCWL_CreateValueArrayValue(i, "Args", "two"), 0);
  const CIMProperty *args = i->properties;
  while (args && std::strcmp(args->name, "Args") != 0) args = args->next;
  ASSERT_NE(args, nullptr);
  EXPECT_STREQ(args->type, "string");
  ASSERT_NE(args->value, nullptr);
  EXPECT_STREQ(args->value->value, "two");
  EXPECT_EQ(args->value->next, nullptr) << "the values are replaced";
  char extracted[4][256];
  EXPECT_EQ(ExtractMsgArgs(args, extracted), 1);
  EXPECT_STREQ(extracted[0], "two");
  EXPECT_EQ(CIMCWL_CreatePropertyArray(i, "Empty", "uint16"), 0);
  EXPECT_EQ(IsPropertyArrayPresent(i, "Empty"), 0);

  CIMKeyBinding key{const_cast<char *>("Name"), nullptr, const_cast<char *>("CIMXML-4"), nullptr,
                    nullptr};
  CIMInstanceName name{nullptr, const_cast<char *>("CIM_ListenerDestinationCIMXML"), &key};
  CIMPropertyRef *ref = createPropertyRef("Handler", &name);
  ASSERT_NE(ref, nullptr);
  char value[6];
  EXPECT_EQ(GetKeyBindingValue(ref->instanceName->keyBindings, "name", value, sizeof value), 0);
  EXPECT_STREQ(value, "CIMXM");
  EXPECT_EQ(GetKeyBindingValue(ref->instanceName->keyBindings, "Other", value, sizeof value), -1);
  freePropertyRef(ref);
  freeValue(createValue("v"));
  freeProperty(createProperty("p", "string", "v"));
  freeClassName(createClassName("C"));
  Free_Instance(i);
}

}  // namespace
