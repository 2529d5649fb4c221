// Value texts, CIM type names and the XML-safe text filter.

#include "value_text.h"

#include <cmpimacs.h>
#include <gtest/gtest.h>

#include "cimxml/xml_writer.h"
#include "errors.h"
#include "om/broker.h"
#include "om/scope.h"

namespace {

using cimxml::parse_scalar;
using cimxml::scalar_text;

// Tables pin down how CIM type names, CMPI types, texts and values convert into each other, and
// how text is made fit for XML. A scalar row goes through parse_scalar and then scalar_text, so
// one row checks reading and rendering together. The last two tests split the XML work: xml_safe
// replaces characters but leaves markup alone, while Writer also escapes markup.
TEST(CimxmlValueTextTest, TypeNamesMapBothWays) {
  struct Case {
    const char* name;
    CMPIType type;
  } cases[] = {
      {"boolean", CMPI_boolean}, {"char16", CMPI_char16},     {"string", CMPI_string},
      {"uint8", CMPI_uint8},     {"sint8", CMPI_sint8},       {"uint16", CMPI_uint16},
      {"sint16", CMPI_sint16},   {"uint32", CMPI_uint32},     {"sint32", CMPI_sint32},
      {"uint64", CMPI_uint64},   {"sint64", CMPI_sint64},     {"real32", CMPI_real32},
      {"real64", CMPI_real64},   {"datetime", CMPI_dateTime}, {"reference", CMPI_ref},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(cimxml::type_from_name(c.name), c.type) << c.name;
    EXPECT_STREQ(cimxml::type_name(c.type), c.name);
    EXPECT_STREQ(cimxml::type_name(c.type | CMPI_ARRAY), c.name) << "arrays name their elements";
  }
  EXPECT_EQ(cimxml::type_from_name("UINT16"), CMPI_uint16) << "names are read in any case";
  EXPECT_FALSE(cimxml::type_from_name("object"));
  // Several types share the name "string", so these do not map back: reading "string" gives
  // CMPI_string, as the table shows.
  EXPECT_STREQ(cimxml::type_name(CMPI_chars), "string");
  EXPECT_STREQ(cimxml::type_name(CMPI_instance), "string") << "embedded instances are text";
  // A type with no CIM name gives nullptr, which must be tested for before the result is used as a
  // text.
  for (CMPIType none : {CMPI_ptr, CMPI_args, CMPI_enumeration, CMPI_filter, CMPI_class, CMPI_null})
    EXPECT_EQ(cimxml::type_name(none), nullptr) << none;
}

// Parsing then rendering gives the canonical text; refused texts throw
// CMPI_RC_ERR_INVALID_PARAMETER.
TEST(CimxmlValueTextTest, ScalarsReadAndRenderInTheirTextForm) {
  // Integer rows sit on both sides of a limit: 255 fits uint8 and 256 is refused, -128 fits sint8
  // and 128 is refused. Hexadecimal and a leading plus are read but not kept, so "0x1F" renders as
  // "31". Booleans ignore case and surrounding space, strings keep their spaces, and "INF" is read
  // but "inf" is not.
  struct Case {
    CMPIType type;
    const char* text;
    const char* canonical;  // nullptr: refused
  } cases[] = {
      {CMPI_boolean, "TRUE", "TRUE"},
      {CMPI_boolean, "false", "FALSE"},
      {CMPI_boolean, " True\n", "TRUE"},
      {CMPI_boolean, "yes", nullptr},
      {CMPI_boolean, "1", nullptr},
      {CMPI_uint8, "255", "255"},
      {CMPI_uint8, "256", nullptr},
      {CMPI_uint8, "-1", nullptr},
      {CMPI_uint8, "0x1F", "31"},
      {CMPI_sint8, "-128", "-128"},
      {CMPI_sint8, "128", nullptr},
      {CMPI_sint8, "+12", "12"},
      {CMPI_uint16, "65535", "65535"},
      {CMPI_uint16, "65536", nullptr},
      {CMPI_sint16, "-32769", nullptr},
      {CMPI_uint32, "4294967295", "4294967295"},
      {CMPI_uint32, "4294967296", nullptr},
      {CMPI_uint32, "12a", nullptr},
      {CMPI_uint32, "", nullptr},
      {CMPI_uint32, "--1", nullptr},
      {CMPI_uint32, "0x", nullptr},
      {CMPI_sint32, "-2147483648", "-2147483648"},
      {CMPI_sint32, "2147483648", nullptr},
      {CMPI_uint64, "18446744073709551615", "18446744073709551615"},
      {CMPI_uint64, "18446744073709551616", nullptr},
      {CMPI_sint64, "-9223372036854775808", "-9223372036854775808"},
      {CMPI_sint64, "9223372036854775808", nullptr},
      {CMPI_real32, "1.5", "1.5"},
      {CMPI_real32, "1e39", nullptr},
      {CMPI_real64, "-2.25e-10", "-2.25e-10"},
      {CMPI_real64, "INF", "INF"},
      {CMPI_real64, "-INF", "-INF"},
      {CMPI_real64, "NaN", "NaN"},
      {CMPI_real64, "inf", nullptr},
      {CMPI_real64, "1.0x", nullptr},
      {CMPI_char16, "A", "A"},
      {CMPI_char16, "\xC3\xA9", "\xC3\xA9"},
      {CMPI_char16, "AB", nullptr},
      {CMPI_char16, "\xF0\x9F\x98\x80", nullptr},  // beyond U+FFFF
      {CMPI_char16, "", nullptr},
      {CMPI_string, " kept as is ", " kept as is "},
      {CMPI_dateTime, "20240102030405.123456+060", "20240102030405.123456+060"},
      {CMPI_dateTime, "00000001020304.000005:000", "00000001020304.000005:000"},
      {CMPI_dateTime, "2024-01-02", nullptr},
  };
  // One scope spans the whole table, so it is still open when scalar_text reads a value that
  // parse_scalar made.
  om::RequestScope scope;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(cimxml::type_name(c.type)) + " '" + c.text + "'");
    if (!c.canonical) {
      try {
        parse_scalar(c.text, c.type, "value");
        // ADD_FAILURE records the failure without throwing or returning, so the remaining rows
        // still run.
        ADD_FAILURE() << "accepted";
      } catch (const cimxml::CimError& e) {
        EXPECT_EQ(e.rc, CMPI_RC_ERR_INVALID_PARAMETER);
        // The third argument of parse_scalar is a label, and the error message has to contain it.
        EXPECT_NE(e.message.find("value"), std::string::npos) << e.message;
      }
      continue;
    }
    CMPIValue v = parse_scalar(c.text, c.type, "value");
    EXPECT_EQ(scalar_text(c.type, v), std::string(c.canonical));
  }
}

// The replacement is U+FFFD, bytes EF BF BD. How many appear depends on the fault: overlong C0 AF
// and the cut sequence E2 82 give one per byte, but the three-byte surrogate ED A0 80 gives a
// single one.
TEST(CimxmlValueTextTest, XmlSafeReplacesWhatXmlCannotCarry) {
  struct Case {
    // These are std::string rather than const char* so that the row with an embedded NUL keeps all
    // 5 of its bytes.
    std::string in, out;
  } cases[] = {
      {"plain <&> text", "plain <&> text"},
      {"tab\tnewline\ncr\r", "tab\tnewline\ncr\r"},
      {std::string("nul\0x", 5), "nul\xEF\xBF\xBDx"},
      {"bell\x07", "bell\xEF\xBF\xBD"},
      {"latin1 \xE9t\xE9", "latin1 \xEF\xBF\xBDt\xEF\xBF\xBD"},
      {"\xC3\xA9t\xC3\xA9", "\xC3\xA9t\xC3\xA9"},
      {"overlong \xC0\xAF", "overlong \xEF\xBF\xBD\xEF\xBF\xBD"},
      {"surrogate \xED\xA0\x80", "surrogate \xEF\xBF\xBD"},
      {"cut \xE2\x82", "cut \xEF\xBF\xBD\xEF\xBF\xBD"},
      {"emoji \xF0\x9F\x98\x80", "emoji \xF0\x9F\x98\x80"},
      {"\xEF\xBF\xBF", "\xEF\xBF\xBD"},  // U+FFFF
  };
  for (const Case& c : cases) EXPECT_EQ(cimxml::xml_safe(c.in), c.out) << c.in;
}

TEST(CimxmlValueTextTest, WriterEscapesMarkup) {
  cimxml::Writer w;
  w.start("A");
  w.attribute("X", "\"q\" <&>");
  // Text is taken literally, never as already escaped, so "&amp;" comes out as "&amp;amp;". The
  // \x01 shows that the writer also replaces characters XML cannot carry.
  w.text("<b>&amp;</b>\x01");
  // No call ends element A, yet </A> is expected below: finish closes what is still open.
  std::string out = w.finish();
  EXPECT_NE(out.find("X=\"&quot;q&quot; &lt;&amp;&gt;\""), std::string::npos) << out;
  EXPECT_NE(out.find("&lt;b&gt;&amp;amp;&lt;/b&gt;\xEF\xBF\xBD</A>"), std::string::npos) << out;
}

}  // namespace
