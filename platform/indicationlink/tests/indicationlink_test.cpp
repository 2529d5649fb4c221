// The interop library with the object manager's broker: an alert
// indication rendered as an export request and read back property by
// property, and export requests posted to listeners that take them,
// refuse them, send them elsewhere (not followed) or never answer.

#include <cmpimacs.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>

#include "cimxml/export.h"
#include "export_request.h"
#include "http_listener.h"
#include "indicationlink.h"
#include "om/broker.h"
#include "om/scope.h"
#include "test_time.h"

namespace {

using testing_support::HttpListener;

// Builds the sample alert with values that are easy to lose on the way: markup characters, an
// empty array element and a date.
CMPIInstance *alert() {
  const CMPIBroker *b = om::broker();
  CMPIObjectPath *op = CMNewObjectPath(b, "root/interop", "CIM_AlertIndication", nullptr);
  CMPIInstance *i = CMNewInstance(b, op, nullptr);
  CMPIValue v;
  // The time is in microseconds since 1970, hence the factor of one million; the 0 makes it a
  // point in time, not an interval. 1700000000 seconds is 2023-11-14 22:13:20 UTC.
  v.dateTime = CMNewDateTimeFromBinary(b, 1700000000ULL * 1000000ULL, 0, nullptr);
  CMSetProperty(i, "IndicationTime", &v, CMPI_dateTime);
  CMSetProperty(i, "Description", "Upper Critical - going high <&>", CMPI_chars);
  // CMPIValue is a union, so this overwrites the date; each value must be set on the instance
  // before the next one is stored in v.
  v.uint16 = 6;
  CMSetProperty(i, "PerceivedSeverity", &v, CMPI_uint16);
  CMSetProperty(i, "AlertingManagedElement", "01:01", CMPI_chars);
  CMPIArray *args = CMNewArray(b, 3, CMPI_string, nullptr);
  for (CMPICount k = 0; k < 3; ++k) {
    const char *texts[] = {"CPU0 Temp(1.0.0)", "", "Asserted"};
    CMSetArrayElementAt(args, k, texts[k], CMPI_chars);
  }
  v.array = args;
  CMSetProperty(i, "MessageArguments", &v, CMPI_stringA);
  return i;
}

TEST(IndicationLink, AlertBecomesAnExportRequest) {
  om::RequestScope scope;
  char *text = nullptr;
  ASSERT_EQ(vyr_generate_indication_response(alert(), &text), 0);
  ASSERT_NE(text, nullptr);
  auto read = testing_support::read_export_request(text);
  std::free(text);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->method, "ExportIndication");
  EXPECT_EQ(read->parameter, "NewIndication");
  EXPECT_EQ(read->class_name, "CIM_AlertIndication");
  EXPECT_EQ(read->properties.at("PerceivedSeverity").type, "uint16");
  EXPECT_EQ(read->value("PerceivedSeverity"), "6");
  EXPECT_EQ(read->properties.at("IndicationTime").type, "datetime");
  // A CIM datetime starts with yyyymmddhhmmss; the microseconds and the UTC offset after these 14
  // digits are not compared.
  EXPECT_EQ(read->value("IndicationTime").substr(0, 14), "20231114221320");
  EXPECT_EQ(read->value("Description"), "Upper Critical - going high <&>");
  const auto &args = read->properties.at("MessageArguments");
  EXPECT_TRUE(args.array);
  EXPECT_EQ(args.values, (std::vector<std::string>{"CPU0 Temp(1.0.0)", "", "Asserted"}));

  // A non-null dummy that is never dereferenced: only a function that resets the pointer on
  // failure can leave it null.
  text = reinterpret_cast<char *>(1);
  EXPECT_EQ(vyr_generate_indication_response(nullptr, &text), -1);
  EXPECT_EQ(text, nullptr);
}

TEST(IndicationLink, PostedToTheListenerWithTheExportHeaders) {
  HttpListener listener;
  ASSERT_EQ(vyr_send_indications(listener.url().c_str(), "<CIM/>"), 0);
  auto got = listener.wait_for(1, std::chrono::seconds(5));
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].method, "POST");
  EXPECT_EQ(got[0].target, "/cimlistener");
  EXPECT_EQ(got[0].headers["cimexport"], "MethodRequest");
  EXPECT_EQ(got[0].headers["cimexportmethod"], "ExportIndication");
  EXPECT_EQ(got[0].headers["content-type"], "application/xml; charset=\"utf-8\"");
  EXPECT_EQ(got[0].body, "<CIM/>");
}

TEST(IndicationLink, ListenersThatDoNotTakeTheRequestFail) {
  HttpListener failing(HttpListener::Mode::kFail500);
  EXPECT_EQ(vyr_send_indications(failing.url().c_str(), "<CIM/>"), -1);
  HttpListener refusing(HttpListener::Mode::kCimError);
  EXPECT_EQ(vyr_send_indications(refusing.url().c_str(), "<CIM/>"), -1);
  // The request did arrive, so the -1 comes from the listener's CIM error reply: being received is
  // not enough to count as delivered.
  EXPECT_EQ(refusing.requests().size(), 1u);
  // A redirection is not followed: the listener named is the only one
  // that hears of the alert.
  HttpListener elsewhere;
  // The target listener is created first because its URL is what the redirection points to.
  HttpListener redirecting(HttpListener::Mode::kRedirect, elsewhere.url());
  EXPECT_EQ(vyr_send_indications(redirecting.url().c_str(), "<CIM/>"), -1);
  EXPECT_EQ(redirecting.requests().size(), 1u);
  EXPECT_TRUE(elsewhere.requests().empty());
  // Two URLs with schemes other than http and one text that is no URL; all must fail.
  for (const char *url : {"file:///etc/passwd", "gopher://127.0.0.1:70/", "not a url"})
    EXPECT_EQ(vyr_send_indications(url, "<CIM/>"), -1) << url;

  HttpListener silent(HttpListener::Mode::kHang);
  const auto start = std::chrono::steady_clock::now();
  // Calls the renderer's post function directly, since vyr_send_indications has no parameter for
  // the limits and the test would have to sit through its longer waits.
  cimxml::PostResult r = cimxml::post_export_request(silent.url(), "<CIM/>", {1, 1});
  EXPECT_FALSE(r.delivered);
  // Measured on the steady clock, so a change of the system time cannot upset the result.
  EXPECT_LT(std::chrono::steady_clock::now() - start,
            testing_support::scaled(std::chrono::seconds(10)));
}

}  // namespace
