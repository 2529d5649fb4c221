// The value and key helpers against the in-process broker: typed readers,
// the key check, array builders and the modified-instance comparison.

#include <gtest/gtest.h>

#include <cctype>

#include <cstring>
#include <string>
#include <vector>

#include "ClassModule.h"
#include "Utility.h"
#include "om/broker.h"
#include "om/scope.h"

namespace {

// Exercises the helpers that turn CMPI values into C values and back, check keys and work out
// which properties a modify request changes. The fixture supplies the broker, an open request
// scope and small string conversions, and the key-check and comparison fixtures build on it. Tests
// make CMPI objects through the broker, pass them to a helper, then check the return code, the
// output and, where there is one, the status. The last part needs no broker: it checks class
// descriptors while compiling, so a broken rule there stops the build.
class Helpers : public ::testing::Test {
 protected:
  const CMPIBroker *b_ = om::broker();
  // Stays open for the whole test, because most broker objects made in the test bodies are never
  // released one by one.
  om::RequestScope scope_;

  CMPIData str(const char *text) {
    CMPIData d{CMPI_string, CMPI_goodValue, {}};
    d.value.string = text ? CMNewString(b_, text, nullptr) : nullptr;
    return d;
  }
  // Lets a missing string reach EXPECT_STREQ as a null pointer, which fails the check instead of
  // crashing the run.
  static const char *chars(CMPIString *s) { return s ? CMGetCharPtr(s) : nullptr; }
};

// A null list means no restriction, so any name is in it, even a null one. With a real list, names
// match without regard to case and a null name is never found. The list must end in nullptr.
TEST_F(Helpers, ExistsInList) {
  const char *list[] = {"ElementName", "Speed", nullptr};
  EXPECT_EQ(ExistsInList(nullptr, "Anything"), 1);
  EXPECT_EQ(ExistsInList(nullptr, nullptr), 1);
  EXPECT_EQ(ExistsInList(list, "elementname"), 1);
  EXPECT_EQ(ExistsInList(list, "Caption"), 0);
  EXPECT_EQ(ExistsInList(list, nullptr), 0);
}

// The signed form demands a sign and the unsigned form refuses one, so "5" and "+5" swap results
// with the flag. Digits are not required: "", "0x" and "+" pass. Validity here therefore does not
// mean that there is a number to convert.
TEST_F(Helpers, IsValidIntValue) {
  struct Case {
    const char *text;
    int is_signed;
    int valid;
  } cases[] = {
      {"5", 0, 1},   {"5", 1, 0},  {"+5", 1, 1}, {"-0x10", 1, 1}, {"0x1F", 0, 1},
      {"0xG", 0, 0}, {"", 0, 1},   {"0x", 0, 1}, {"+", 1, 1},     {"+5", 0, 0},
      {"12a", 0, 0}, {" 1", 0, 0}, {"-", 0, 0},
  };
  for (const auto &c : cases)
    EXPECT_EQ(IsValidIntValue(c.text, c.is_signed), c.valid) << c.text << " signed=" << c.is_signed;
  // Null is refused, unlike the empty string.
  EXPECT_EQ(IsValidIntValue(nullptr, 0), 0);
}

// Text for a signed type must carry a sign, which is why "12" fails as sint32 and "+12" works. The
// base follows the prefix, so "0x10" is 16 and "010" is 8. Text for the 64-bit types is still held
// to 32-bit limits: 4294967295 is read as uint64, and one more is refused.
TEST_F(Helpers, TypedReadersFromStringsAndOwnTypes) {
  struct Case {
    const char *text;
    const char *target;
    int rc;
    long long value;
  } cases[] = {
      {"12", "sint32", -1, 0},
      {"+12", "sint32", 0, 12},
      {"-0x10", "sint32", 0, -16},
      {"65535", "uint16", 0, 65535},
      {"65536", "uint16", -1, 0},
      {"4294967295", "uint64", 0, 4294967295LL},
      {"4294967296", "uint64", -1, 0},
      {"+2147483648", "sint64", -1, 0},
      {"-128", "sint8", 0, -128},
      {"-129", "sint8", -1, 0},
      {"0x10", "uint8", 0, 16},
      {"010", "uint8", 0, 8},
      {"256", "uint8", -1, 0},
      {"-1", "uint32", -1, 0},
      {"99999999999999999999", "uint32", -1, 0},
  };
  for (const auto &c : cases) {
    CMPIData d = str(c.text);
    long long got = 0;
    // No reader is expected to return -2, so a target name that matches no branch below fails its
    // case instead of passing unnoticed.
    int rc = -2;
    std::string t = c.target;
    if (t == "uint8") {
      uint8_t v = 0;
      rc = GetUINT8Value(d, &v);
      got = v;
    }
    if (t == "uint16") {
      uint16_t v = 0;
      rc = GetUINT16Value(d, &v);
      got = v;
    }
    if (t == "uint32") {
      uint32_t v = 0;
      rc = GetUINT32Value(d, &v);
      got = v;
    }
    if (t == "uint64") {
      uint64_t v = 0;
      rc = GetUINT64Value(d, &v);
      got = static_cast<long long>(v);
    }
    if (t == "sint8") {
      int8_t v = 0;
      rc = GetSINT8Value(d, &v);
      got = v;
    }
    if (t == "sint32") {
      int32_t v = 0;
      rc = GetSINT32Value(d, &v);
      got = v;
    }
    if (t == "sint64") {
      int64_t v = 0;
      rc = GetSINT64Value(d, &v);
      got = v;
    }
    EXPECT_EQ(rc, c.rc) << c.text << " as " << c.target;
    // The output is compared only after success, as these cases promise nothing about it when the
    // reader refuses the text.
    if (c.rc == 0) {
      EXPECT_EQ(got, c.value) << c.text << " as " << c.target;
    }
  }

  CMPIData big{CMPI_uint64, CMPI_goodValue, {}};
  // One past the limit for text, so the same number is accepted or refused depending on the type
  // it arrives in.
  big.value.uint64 = 4294967296ULL;
  uint64_t u64 = 0;
  EXPECT_EQ(GetUINT64Value(big, &u64), 0) << "the own type is copied without a range check";
  EXPECT_EQ(u64, 4294967296ULL);

  // The value is 0 and would fit a uint16, so the refusal comes from the type alone.
  CMPIData wrong{CMPI_uint32, CMPI_goodValue, {}};
  uint16_t u16 = 7;
  EXPECT_EQ(GetUINT16Value(wrong, &u16), -1) << "another integer type is refused";

  CMPIData missing{CMPI_string, CMPI_goodValue, {}};
  // Set to 7 so that the 0 expected below must have been written by the reader.
  u16 = 7;
  EXPECT_EQ(GetUINT16Value(missing, &u16), 0);
  EXPECT_EQ(u16, 0) << "a missing string reads as 0";
}

// The words true and false are accepted in any case, and other words are refused. A CMPI boolean
// passes through as it is.
TEST_F(Helpers, BoolAndStringReaders) {
  unsigned char v = 9;
  EXPECT_EQ(GetBoolValue(str("TRUE"), &v), 0);
  EXPECT_EQ(v, 1);
  EXPECT_EQ(GetBoolValue(str("false"), &v), 0);
  EXPECT_EQ(v, 0);
  EXPECT_EQ(GetBoolValue(str("yes"), &v), -1);
  CMPIData b1{CMPI_boolean, CMPI_goodValue, {}};
  b1.value.boolean = 1;
  EXPECT_EQ(GetBoolValue(b1, &v), 0);
  EXPECT_EQ(v, 1);

  CMPIString *s = nullptr;
  EXPECT_EQ(GetStringValue(str("abc"), &s), 0);
  EXPECT_STREQ(chars(s), "abc");
  // The pointer still holds "abc" from the call before, so the null shows that a wrong type clears
  // the output as well as failing.
  EXPECT_EQ(GetStringValue(b1, &s), -1);
  EXPECT_EQ(s, nullptr);
}

// Elements are converted by the rules for single strings, so "0x20" becomes 32. On success the
// caller receives a buffer that it must free.
TEST_F(Helpers, ArrayReaders) {
  CMPIArray *a = CMNewArray(b_, 3, CMPI_string, nullptr);
  CMSetArrayElementAt(a, 0, "1", CMPI_chars);
  CMSetArrayElementAt(a, 1, "0x20", CMPI_chars);
  CMSetArrayElementAt(a, 2, "7", CMPI_chars);
  CMPIData d{CMPI_stringA, CMPI_goodValue, {}};
  d.value.array = a;
  uint16_t *values = nullptr;
  int count = 0;
  ASSERT_EQ(GetUINT16AValue(d, &values, &count), 0);
  ASSERT_EQ(count, 3);
  EXPECT_EQ(values[1], 32);
  free(values);

  // 70000 is above the uint16 limit of 65535. It stands last, so two good elements have already
  // been converted when the call has to give up.
  CMSetArrayElementAt(a, 2, "70000", CMPI_chars);
  // A marker that must never be freed. The reader has to replace it with null, so that a caller's
  // cleanup after a failure does no harm.
  values = reinterpret_cast<uint16_t *>(0x1);
  EXPECT_EQ(GetUINT16AValue(d, &values, &count), -1);
  EXPECT_EQ(values, nullptr) << "the buffer is freed on the first bad element";

  CMPIString **strings = nullptr;
  ASSERT_EQ(GetStringAValue(d, &strings, &count), 0);
  EXPECT_STREQ(chars(strings[1]), "0x20");
  // Frees only the array of pointers. The strings themselves are broker objects and must not go
  // through free.
  free(strings);

  // A single uint16 is refused even though its type is that of the elements, because the reader
  // does not wrap one value into a list.
  CMPIData not_array{CMPI_uint16, CMPI_goodValue, {}};
  EXPECT_EQ(GetUINT16AValue(not_array, &values, &count), -1);
}

TEST_F(Helpers, ArrayBuilders) {
  // The input type is int32_t so that -1 can mark the end without taking a value from the uint16
  // range. A list with no values gives a null pointer, not an empty array.
  const int32_t none[] = {-1};
  EXPECT_EQ(PH_Dup_uint16_Array(b_, none), nullptr);
  // 0 is an ordinary value and the 9 lies behind the end mark, so two elements are expected.
  const int32_t two[] = {0, 5, -1, 9};
  CMPIArray *a = PH_Dup_uint16_Array(b_, two);
  ASSERT_NE(a, nullptr);
  ASSERT_EQ(CMGetArrayCount(a, nullptr), 2u);
  EXPECT_EQ(CMGetArrayType(a, nullptr), CMPI_uint16);
  EXPECT_EQ(CMGetArrayElementAt(a, 1, nullptr).value.uint16, 5);

  char t0[] = "alpha", t1[] = "beta";
  char *texts[] = {t0, t1, nullptr};
  CMPIArray *s = PH_Dup_variable_string_Array(b_, texts);
  ASSERT_NE(s, nullptr);
  ASSERT_EQ(CMGetArrayCount(s, nullptr), 2u);
  EXPECT_STREQ(chars(CMGetArrayElementAt(s, 1, nullptr).value.string), "beta");
  char *empty[] = {nullptr};
  EXPECT_EQ(PH_Dup_variable_string_Array(b_, empty), nullptr);

  // This builder takes a count instead of an end mark and keeps two cases apart: a negative count
  // means no array, and 0 means an array without elements. The null data pointer must not be read
  // in either case.
  EXPECT_EQ(Dup_uint16_Array(b_, -1, nullptr), nullptr);
  CMPIArray *zero = Dup_uint16_Array(b_, 0, nullptr);
  ASSERT_NE(zero, nullptr);
  EXPECT_EQ(CMGetArrayCount(zero, nullptr), 0u);

  // Rows of fixed width in one block: the builder steps 8 bytes at a time from the first row and
  // stops at the empty one. The last argument has to match the row size.
  const char table[3][8] = {"one", "two", ""};
  CMPIArray *c = PH_Dup_const_string_Array(b_, table[0], 8);
  ASSERT_NE(c, nullptr);
  ASSERT_EQ(CMGetArrayCount(c, nullptr), 2u);
  EXPECT_STREQ(chars(CMGetArrayElementAt(c, 1, nullptr).value.string), "two");
}

// The user name is compared before its context is released, since the test does not own that text.
// A context made without a user gives -1.
TEST_F(Helpers, GetUserForAuthentication) {
  CMPIContext *ctx = om::new_context("operator");
  const char *user = nullptr;
  EXPECT_EQ(GetUserForAuthentication(nullptr, ctx, &user), 0);
  EXPECT_STREQ(user, "operator");
  CMRelease(ctx);
  CMPIContext *anonymous = om::new_context();
  EXPECT_EQ(GetUserForAuthentication(nullptr, anonymous, &user), -1);
  CMRelease(anonymous);
}

// ---- the key check ----------------------------------------------------------

struct KeyCase {
  // Also becomes part of the test's name, so labels must still differ once spaces are replaced by
  // underscores.
  const char *label;
  std::vector<std::pair<const char *, const char *>> keys;  // nullptr value: uint16 key
  CMPIrc rc;
  // Null means that the message is not checked, as in the cases that succeed.
  const char *message;
};

// Helpers already brings in the test base class, so only the parameter interface is added. Using
// TestWithParam instead would bring that base in twice.
class KeyCheck : public Helpers, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(KeyCheck, Answers) {
  const KeyCase &c = GetParam();
  CMPIObjectPath *p = CMNewObjectPath(b_, "root/cimv2", "CIM_Thing", nullptr);
  for (auto &[name, value] : c.keys) {
    if (value) {
      CMAddKey(p, name, value, CMPI_chars);
    } else {
      CMPIUint16 n = 4;
      CMAddKey(p, name, &n, CMPI_uint16);
    }
  }
  // The names and the value slots are parallel arrays, and the count passed below must equal the
  // length of both.
  const char *names[] = {"Name", "CreationClassName"};
  CMPIString *values[2] = {nullptr, nullptr};
  CMPIStatus st{CMPI_RC_OK, nullptr};
  int rc = CheckForValidObjectPath(b_, p, names, values, 2, &st);
  EXPECT_EQ(st.rc, c.rc) << c.label;
  // The return value only separates success from failure, while the reason is found in the status.
  EXPECT_EQ(rc, c.rc == CMPI_RC_OK ? 0 : -1) << c.label;
  if (c.message) {
    EXPECT_STREQ(chars(st.msg), c.message) << c.label;
  }
  // Tied to the label's text: renaming that case would silently drop these two checks. Its keys
  // are added in the reverse of the order asked for, so filling by position would swap the values.
  if (std::string(c.label) == "other order") {
    EXPECT_STREQ(chars(values[0]), "sys") << "slots are filled by name, not by position";
    EXPECT_STREQ(chars(values[1]), "CIM_Thing");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Paths, KeyCheck,
    ::testing::Values(
        KeyCase{"other order",
                {{"CreationClassName", "CIM_Thing"}, {"Name", "sys"}},
                CMPI_RC_OK,
                nullptr},
        KeyCase{"missing key", {{"Name", "sys"}}, CMPI_RC_ERR_FAILED, "Key Property Missing"},
        KeyCase{"unknown key",
                {{"Name", "sys"}, {"CreationClassName", "C"}, {"Extra", "x"}},
                CMPI_RC_ERR_NO_SUCH_PROPERTY,
                "No Such Key Property"},
        KeyCase{"case of key names",
                {{"name", "sys"}, {"CreationClassName", "C"}},
                CMPI_RC_ERR_NO_SUCH_PROPERTY,
                "No Such Key Property"},
        KeyCase{"double quote",
                {{"Name", "a\"b"}, {"CreationClassName", "C"}},
                CMPI_RC_ERR_INVALID_PARAMETER,
                "Invalid Key Value"},
        KeyCase{"apostrophe",
                {{"Name", "it's"}, {"CreationClassName", "C"}},
                CMPI_RC_ERR_INVALID_PARAMETER,
                "Invalid Key Value"},
        KeyCase{
            "integer key", {{"Name", nullptr}, {"CreationClassName", "C"}}, CMPI_RC_OK, nullptr},
        KeyCase{"empty text", {{"Name", ""}, {"CreationClassName", "C"}}, CMPI_RC_OK, nullptr}),
    // Each case named by its label, so that test names stay the same from
    // one build to the next.
    [](const ::testing::TestParamInfo<KeyCase> &info) {
      std::string name = info.param.label;
      // Test names may hold only letters, digits and underscores, so "other order" becomes
      // "other_order". The cast is needed because isalnum is undefined for negative char values.
      for (char &ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return name;
    });

// Text and integer keys pass the check, but a boolean does not. The key's name is right and no key
// is missing, so the type alone causes the refusal.
TEST_F(Helpers, KeyCheckRefusesOtherTypes) {
  CMPIObjectPath *p = CMNewObjectPath(b_, "root/cimv2", "CIM_Thing", nullptr);
  CMPIBoolean t = 1;
  CMAddKey(p, "Name", &t, CMPI_boolean);
  const char *names[] = {"Name"};
  CMPIString *values[1] = {nullptr};
  CMPIStatus st{CMPI_RC_OK, nullptr};
  EXPECT_EQ(CheckForValidObjectPath(b_, p, names, values, 1, &st), -1);
  EXPECT_EQ(st.rc, CMPI_RC_ERR_TYPE_MISMATCH);
  EXPECT_STREQ(chars(st.msg), "Invalid Data Type");
}

// ---- the modified-instance comparison -------------------------------------

class Modifiable : public Helpers {
 protected:
  // InstanceID is the same in each instance made here, so a comparison finds differences only in
  // the two properties passed as arguments.
  CMPIInstance *instance(const char *element_name, CMPIUint16 state) {
    CMPIObjectPath *p = CMNewObjectPath(b_, "root/cimv2", "CIM_Thing", nullptr);
    CMPIInstance *i = CMNewInstance(b_, p, nullptr);
    CMSetProperty(i, "InstanceID", "thing:1", CMPI_chars);
    CMSetProperty(i, "ElementName", element_name, CMPI_chars);
    CMSetProperty(i, "RequestedState", &state, CMPI_uint16);
    return i;
  }
  // RequestedState is the one property that may be set, with 12 as its default. The entry is
  // filled in by hand after its name is added, so its type must agree with the value member that
  // is written.
  DefaultList settable() {
    DefaultList d;
    std::memset(&d, 0, sizeof d);
    AddTo_DefaultList(&d, "RequestedState", 0);
    d.entries[0].value.type = CMPI_uint16;
    d.entries[0].value.value.uint16 = 12;
    d.count = 1;
    return d;
  }
  // Not preset here or in the tests, so getModifiableProperties has to reset both the count and
  // the refused text itself.
  DefaultList out_;
  char refused_[REFUSED_PROPERTIES_SIZE];
};

// A null property list means that the instances are compared property by property. Equal ones
// yield neither changes nor refusals.
TEST_F(Modifiable, NoChangesGiveAnEmptyList) {
  DefaultList d = settable();
  EXPECT_EQ(
      getModifiableProperties(instance("a", 2), instance("a", 2), nullptr, &d, &out_, refused_), 0);
  EXPECT_EQ(out_.count, 0);
  EXPECT_STREQ(refused_, "");
}

// Both properties differ, but only RequestedState is settable. The change to ElementName is
// reported by name while the call still returns 0, so callers must read the refused text as well.
TEST_F(Modifiable, ChangedSettableAndUnsettable) {
  DefaultList d = settable();
  EXPECT_EQ(
      getModifiableProperties(instance("b", 3), instance("a", 2), nullptr, &d, &out_, refused_), 0)
      << "refused names do not fail the comparison";
  ASSERT_EQ(out_.count, 1);
  EXPECT_STREQ(out_.entries[0].name, "RequestedState");
  EXPECT_EQ(out_.entries[0].value.value.uint16, 3);
  EXPECT_STREQ(refused_, "ElementName");
}

TEST_F(Modifiable, StringAgainstIntegerCompareByValue) {
  DefaultList d = settable();
  CMPIInstance *now = instance("a", 2);
  // Replaces the uint16 with text, so the two sides now differ in type but not in number.
  CMSetProperty(now, "RequestedState", "2", CMPI_chars);
  EXPECT_EQ(getModifiableProperties(now, instance("a", 2), nullptr, &d, &out_, refused_), 0);
  EXPECT_EQ(out_.count, 0) << "\"2\" equals uint16 2";
}

// With a property list there is no old instance to compare with, and the listed names are taken as
// the request. A listed property that the instance lacks gets its default, here 12.
TEST_F(Modifiable, PropertyList) {
  DefaultList d = settable();
  const char *settable_only[] = {"RequestedState", nullptr};
  CMPIObjectPath *p = CMNewObjectPath(b_, "root/cimv2", "CIM_Thing", nullptr);
  CMPIInstance *bare = CMNewInstance(b_, p, nullptr);
  EXPECT_EQ(getModifiableProperties(bare, nullptr, settable_only, &d, &out_, refused_), 0);
  ASSERT_EQ(out_.count, 1);
  EXPECT_EQ(out_.entries[0].value.value.uint16, 12) << "a missing property takes the default";

  // Naming an unsettable property is an error here, unlike in a comparison, where it is only
  // reported. The refused text names the culprit in both cases.
  const char *names_unsettable[] = {"RequestedState", "ElementName", nullptr};
  EXPECT_EQ(
      getModifiableProperties(instance("a", 2), nullptr, names_unsettable, &d, &out_, refused_),
      -1);
  EXPECT_STREQ(refused_, "ElementName");

  // An empty list asks for nothing and is not the same as a null list. The count must also drop
  // back to 0 from earlier calls.
  const char *none[] = {nullptr};
  EXPECT_EQ(getModifiableProperties(instance("a", 2), nullptr, none, &d, &out_, refused_), 0);
  EXPECT_EQ(out_.count, 0);
}

TEST_F(Modifiable, ListLongerThanTheOutListFails) {
  DefaultList d = settable();
  // One name more than the output can hold. Repeats are not merged, so the same name can be used
  // to fill it.
  std::vector<const char *> many(DEFAULT_LIST_MAX + 1, "RequestedState");
  many.push_back(nullptr);
  EXPECT_EQ(getModifiableProperties(instance("a", 2), nullptr, many.data(), &d, &out_, refused_),
            -1);
  // The output is filled up to its limit and no further, so the entry that does not fit must not
  // be written.
  EXPECT_EQ(out_.count, DEFAULT_LIST_MAX);
}

}  // namespace

// ---- compile-time checks of a descriptor -------------------------------------

namespace descriptor_checks {

struct Rec {
  char A[8];
  char B[8];
  uint16_t N;
};
constexpr cw::Key<Rec> kKeys[] = {cw::key<&Rec::A>("A"), cw::key<&Rec::B>("B")};
// Only names count here: the properties publish nothing.
constexpr cw::Property<Rec> kProps[] = {{"N", nullptr}};
// Differs from key "A" only in case, and that already counts as a repeat.
constexpr cw::Property<Rec> kKeyAgain[] = {{"a", nullptr}};
// An order may rearrange the keys and spell them in another case.
constexpr const char *kOtherOrder[] = {"b", "A"};
// This and the next list have the right length, so comparing counts alone would not refuse them.
// Here "C" is no key, and in the next "a" repeats "A" and leaves out "B".
constexpr const char *kUnknown[] = {"B", "C"};
constexpr const char *kTwice[] = {"A", "a"};
constexpr const char *kShort[] = {"A"};

// Leaving out the order gives an empty span, which is valid and differs from an order that misses
// a key.
constexpr cw::ClassSpec<Rec> spec(std::span<const cw::Property<Rec>> props,
                                  std::span<const char *const> order = {}) {
  return {.cim_class = "CIM_T", .keys = kKeys, .properties = props, .instance_key_order = order};
}

static_assert(cw::valid(spec(kProps)));
static_assert(cw::valid(spec(kProps, kOtherOrder)), "an instance key order names every key");
static_assert(!cw::valid(spec(kKeyAgain)), "a property may not repeat a key's name");
static_assert(!cw::valid(spec(kProps, kUnknown)));
static_assert(!cw::valid(spec(kProps, kTwice)));
static_assert(!cw::valid(spec(kProps, kShort)));

// A path key order is held to the same rule.
constexpr cw::ClassSpec<Rec> path_spec(std::span<const char *const> order) {
  // Sets only the path order, so a refusal below cannot come from the instance order.
  return {.cim_class = "CIM_T", .keys = kKeys, .properties = kProps, .path_key_order = order};
}
static_assert(cw::valid(path_spec(kOtherOrder)));
static_assert(!cw::valid(path_spec(kUnknown)));
static_assert(!cw::valid(path_spec(kTwice)));
static_assert(!cw::valid(path_spec(kShort)));

}  // namespace descriptor_checks
