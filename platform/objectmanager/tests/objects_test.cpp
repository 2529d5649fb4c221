// The broker's encapsulated objects: what providers rely on when they build
// instances, paths, arrays and arguments.

#include <cmpimacs.h>
#include <gtest/gtest.h>

#include <functional>

#include "om/broker.h"
#include "om/recorder.h"
#include "om/scope.h"
#include "test_support.h"

using om_test::b;
using om_test::path;
using om_test::str;
using om_test::text;

namespace {

// gtest builds a new fixture object for each TEST_F, so every test gets its own RequestScope,
// entered before the body runs and left after it. Handles must not be carried from one test to
// another.
class OmObjectsTest : public ::testing::Test {
 protected:
  om::RequestScope scope_;
};

// A chars value as the tables take it: the text pointer itself.
const CMPIValue* chars(const char* text) { return reinterpret_cast<const CMPIValue*>(text); }

// Walks the properties by index and returns their names in that order, so a test can check order,
// spelling and count in one comparison.
std::vector<std::string> property_names(const CMPIInstance* inst) {
  std::vector<std::string> names;
  for (CMPICount i = 0; i < CMGetPropertyCount(inst, nullptr); ++i) {
    // The name comes back through an out parameter; the value and the status are not needed here,
    // so the one is dropped and the other is passed as null.
    CMPIString* name = nullptr;
    CMGetPropertyAt(inst, i, &name, nullptr);
    names.push_back(str(name));
  }
  return names;
}

// Sets three properties, overwrites one under another spelling, then reads by name, by index and
// after storing null. Lookup ignores case, and an overwrite changes the value without moving the
// property.
TEST_F(OmObjectsTest, InstancePropertiesKeepOrderAndReplaceInPlace) {
  CMPIInstance* inst = CMNewInstance(b(), path("root/cimv2", "X_Fan"), nullptr);
  CMPIUint16 speed = 1200;  // a bare 16-bit value: only two bytes may be read
  CMPIBoolean on = 1;
  // For CMPI_chars the text pointer itself is passed as the value; the other types pass the
  // address of a variable that holds the value.
  EXPECT_EQ(CMSetProperty(inst, "Name", "fan1", CMPI_chars).rc, CMPI_RC_OK);
  EXPECT_EQ(CMSetProperty(inst, "Speed", &speed, CMPI_uint16).rc, CMPI_RC_OK);
  EXPECT_EQ(CMSetProperty(inst, "On", &on, CMPI_boolean).rc, CMPI_RC_OK);
  // The first set stored 1200. Setting \"speed\" must find the existing \"Speed\" and store 900
  // there, not add a fourth property.
  speed = 900;
  EXPECT_EQ(CMSetProperty(inst, "speed", &speed, CMPI_uint16).rc, CMPI_RC_OK);

  // Position and first spelling survive the overwrite: \"Speed\" stays second and does not become
  // \"speed\".
  EXPECT_EQ(property_names(inst), (std::vector<std::string>{"Name", "Speed", "On"}));
  CMPIStatus rc;
  CMPIData d = CMGetProperty(inst, "SPEED", &rc);
  EXPECT_EQ(rc.rc, CMPI_RC_OK);
  EXPECT_EQ(d.type, CMPI_uint16);
  EXPECT_EQ(d.value.uint16, 900);
  d = CMGetProperty(inst, "Name", nullptr);
  EXPECT_EQ(d.type, CMPI_string) << "chars are stored as a string";
  EXPECT_EQ(str(d), "fan1");

  // A missing name is reported twice over, as a status code and as the notFound flag in the
  // returned data, so callers that pass no status can still tell.
  d = CMGetProperty(inst, "Missing", &rc);
  EXPECT_EQ(rc.rc, CMPI_RC_ERR_NO_SUCH_PROPERTY);
  EXPECT_TRUE(d.state & CMPI_notFound);
  // Three properties occupy indexes 0 to 2, so 3 is the first index past the end. It answers with
  // the same code as an unknown name.
  CMGetPropertyAt(inst, 3, nullptr, &rc);
  EXPECT_EQ(rc.rc, CMPI_RC_ERR_NO_SUCH_PROPERTY);

  // A null value keeps its type and is marked null.
  EXPECT_EQ(CMSetProperty(inst, "Speed", nullptr, CMPI_uint16).rc, CMPI_RC_OK);
  // The value was 900 before the null was stored; now the type must still be uint16 and the state
  // must carry the null flag.
  d = CMGetProperty(inst, "Speed", nullptr);
  EXPECT_EQ(d.type, CMPI_uint16);
  EXPECT_TRUE(d.state & CMPI_nullValue);
}

// Stores a string, an instance and an array, then alters or releases the originals. If the
// instance kept the caller's pointers, the reads further down would see \"changed\" or released
// objects.
TEST_F(OmObjectsTest, StoredValuesAreCopiesTheCallerStillOwns) {
  CMPIInstance* inst = CMNewInstance(b(), path("root/cimv2", "X_Log"), nullptr);
  CMPIString* s = CMNewString(b(), "first", nullptr);
  CMPIInstance* embedded = CMNewInstance(b(), path("root/cimv2", "X_Entry"), nullptr);
  CMSetProperty(embedded, "Id", "e1", CMPI_chars);
  CMPIArray* list = CMNewArray(b(), 1, CMPI_string, nullptr);
  // A string element is passed as the address of the handle, not as the handle itself. The
  // instance and array values below follow the same rule.
  CMSetArrayElementAt(list, 0, &s, CMPI_string);

  ASSERT_EQ(CMSetProperty(inst, "Text", &s, CMPI_string).rc, CMPI_RC_OK);
  ASSERT_EQ(CMSetProperty(inst, "Entry", &embedded, CMPI_instance).rc, CMPI_RC_OK);
  ASSERT_EQ(CMSetProperty(inst, "List", &list, CMPI_stringA).rc, CMPI_RC_OK);
  // The caller changes and frees its own objects; the instance keeps its copies.
  CMSetProperty(embedded, "Id", "changed", CMPI_chars);
  // The caller may release its objects straight after the set calls; nothing stored in the
  // instance or in the list may depend on them.
  CMRelease(s);
  CMRelease(embedded);
  CMRelease(list);

  EXPECT_EQ(str(CMGetProperty(inst, "Text", nullptr)), "first");
  CMPIData entry = CMGetProperty(inst, "Entry", nullptr);
  ASSERT_EQ(entry.type, CMPI_instance);
  // The embedded instance was changed to \"changed\" after it was stored, so reading \"e1\" shows
  // that the copy was made during the set call and includes the embedded properties.
  EXPECT_EQ(str(CMGetProperty(entry.value.inst, "Id", nullptr)), "e1");
  CMPIData stored_list = CMGetProperty(inst, "List", nullptr);
  ASSERT_EQ(stored_list.type, CMPI_stringA);
  // Here the copy has to go two levels down: the array and the string inside it were both released
  // by the caller.
  EXPECT_EQ(str(CMGetArrayElementAt(stored_list.value.array, 0, nullptr)), "first");

  // A value held by the instance is the instance's: releasing it is a no-op.
  EXPECT_EQ(CMRelease(entry.value.inst).rc, CMPI_RC_OK);
  // Reading through the same handle again shows that the release above left the stored value
  // usable, although it answered OK.
  EXPECT_EQ(str(CMGetProperty(entry.value.inst, "Id", nullptr)), "e1");

  // A clone is independent of the original.
  CMPIInstance* copy = CMClone(inst, nullptr);
  // The clone was taken while Text was \"first\". Writing to the original afterwards must not show
  // through in the clone.
  CMSetProperty(inst, "Text", "second", CMPI_chars);
  EXPECT_EQ(str(CMGetProperty(copy, "Text", nullptr)), "first");
  CMRelease(copy);
}

// Fills an instance, applies a filter, then tries one more property. The filter both removes
// properties already present and holds back later ones.
TEST_F(OmObjectsTest, PropertyFilterKeepsListedPropertiesAndKeys) {
  CMPIInstance* inst =
      CMNewInstance(b(), path("root/cimv2", "X_Fan", {{"DeviceID", "f1"}}), nullptr);
  CMSetProperty(inst, "DeviceID", "f1", CMPI_chars);
  CMSetProperty(inst, "Name", "fan", CMPI_chars);
  CMSetProperty(inst, "Speed", "fast", CMPI_chars);
  // Both lists end with a null pointer, which marks their length. The lower-case \"speed\" has to
  // match the stored \"Speed\", so filter names ignore case as well.
  const char* wanted[] = {"speed", nullptr};
  const char* keys[] = {"Name", nullptr};
  EXPECT_EQ(CMSetPropertyFilter(inst, wanted, keys).rc, CMPI_RC_OK);
  CMSetProperty(inst, "Status", "OK", CMPI_chars);  // not listed: ignored
  // Speed stays through the property list and Name through the key list. DeviceID is in neither,
  // but it is a key of the path the instance was built with, so it stays too.
  EXPECT_EQ(property_names(inst), (std::vector<std::string>{"DeviceID", "Name", "Speed"}));
}

// Setting a property whose name is a key in the instance's path also rewrites that key, so path
// and properties cannot disagree.
TEST_F(OmObjectsTest, KeyPropertiesUpdateTheInstancePath) {
  CMPIInstance* inst =
      CMNewInstance(b(), path("root/cimv2", "X_Fan", {{"DeviceID", "old"}}), nullptr);
  CMSetProperty(inst, "DeviceID", "new", CMPI_chars);
  CMSetProperty(inst, "Name", "fan", CMPI_chars);
  // DeviceID changes from \"old\" to \"new\" in the path. Name was set as well but is no key, so
  // it must not appear there.
  EXPECT_EQ(text(CMGetObjectPath(inst, nullptr)), "root/cimv2:X_Fan.DeviceID=\"new\"");
}

// Keys follow the same rules as properties: insertion order, names matched without regard to case,
// replacement in place. On top of that they are flagged as keys and cannot be arrays.
TEST_F(OmObjectsTest, ObjectPathKeysKeepOrderAndState) {
  CMPIObjectPath* op = path("root/cimv2", "X_Port");
  CMPISint64 number = -3;
  CMPIString* s = CMNewString(b(), "eth0", nullptr);
  CMAddKey(op, "Name", "port", CMPI_chars);
  CMAddKey(op, "Index", &number, CMPI_sint64);
  CMAddKey(op, "Device", &s, CMPI_string);
  // Index was added as -3; adding \"index\" with 7 replaces that value, so the count below is 3
  // and not 4.
  number = 7;
  CMAddKey(op, "index", &number, CMPI_sint64);  // replaces in place

  ASSERT_EQ(CMGetKeyCount(op, nullptr), 3u);
  const char* expected[] = {"Name", "Index", "Device"};
  for (CMPICount i = 0; i < 3; ++i) {
    CMPIString* name = nullptr;
    CMPIData d = CMGetKeyAt(op, i, &name, nullptr);
    // The stored spelling is still \"Index\", although the last write used \"index\".
    EXPECT_EQ(str(name), expected[i]);
    EXPECT_TRUE(d.state & CMPI_keyValue) << expected[i];
  }
  CMPIData name = CMGetKey(op, "name", nullptr);
  EXPECT_EQ(name.type, CMPI_string);
  EXPECT_EQ(str(name), "port");
  EXPECT_EQ(CMGetKey(op, "Index", nullptr).value.sint64, 7);
  CMPIStatus rc;
  CMGetKey(op, "Nope", &rc);
  // Paths have no error code of their own for an unknown key; they reuse the one for an unknown
  // property.
  EXPECT_EQ(rc.rc, CMPI_RC_ERR_NO_SUCH_PROPERTY);
  CMPIArray* array = CMNewArray(b(), 1, CMPI_uint8, nullptr);
  // The array itself is valid, so the refusal comes from its type: a key has to be a single value.
  EXPECT_EQ(CMAddKey(op, "List", &array, CMPI_uint8A).rc, CMPI_RC_ERR_INVALID_DATA_TYPE);
  // A qualifier lookup on a path is not supported, and must say so both in the data state and in
  // the status.
  EXPECT_EQ(op->ft->getClassQualifier(op, "Key", &rc).state & CMPI_notFound, CMPI_notFound);
  EXPECT_EQ(rc.rc, CMPI_RC_ERR_NOT_SUPPORTED);
}

// Renders one set of keys under different locations and compares the exact text, both from the
// path's own toString and from the broker's.
TEST_F(OmObjectsTest, ObjectPathText) {
  CMPIObjectPath* inner = path("root/cimv2", "X_System", {{"Name", "bmc"}});
  // The host adds a leading \"//bmc1/\" and the namespace adds itself plus a colon. Where a part
  // is absent its separators go too, while the key text is the same in all cases.
  struct Case {
    const char* host;
    const char* ns;
    std::string expected;
  } cases[] = {
      {"bmc1", "root/cimv2",
       "//bmc1/root/cimv2:X_Fan.Name=\"a \\\"b\\\" \\\\c\",Count=5,On=true,"
       "Owner=\"root/cimv2:X_System.Name=\\\"bmc\\\"\""},
      {"", "root/cimv2",
       "root/cimv2:X_Fan.Name=\"a \\\"b\\\" \\\\c\",Count=5,On=true,"
       "Owner=\"root/cimv2:X_System.Name=\\\"bmc\\\"\""},
      {"", "",
       "X_Fan.Name=\"a \\\"b\\\" \\\\c\",Count=5,On=true,"
       "Owner=\"root/cimv2:X_System.Name=\\\"bmc\\\"\""},
  };
  for (const Case& c : cases) {
    // The raw value is a \"b\" \\c. In the text each quote and each backslash gains a backslash,
    // giving a \\\"b\\\" \\\\c inside the outer quotes.
    CMPIObjectPath* op = path(c.ns, "X_Fan", {{"Name", "a \"b\" \\c"}});
    CMSetHostname(op, c.host);
    CMPIUint32 count = 5;
    CMPIBoolean on = 1;
    CMAddKey(op, "Count", &count, CMPI_uint32);
    CMAddKey(op, "On", &on, CMPI_boolean);
    // A reference is written as the quoted text of the inner path, so the inner quotes around bmc
    // are escaped once more. Numbers and booleans stay unquoted, and 1 prints as true.
    CMAddKey(op, "Owner", &inner, CMPI_ref);
    EXPECT_EQ(str(op->ft->toString(op, nullptr)), c.expected);
    EXPECT_EQ(text(op), c.expected) << "broker toString agrees";
  }
  // Without keys the text stops after the class name, with no trailing dot.
  EXPECT_EQ(text(path("root/cimv2", "X_Fan")), "root/cimv2:X_Fan");
}

TEST_F(OmObjectsTest, ObjectPathLocationCopies) {
  CMPIObjectPath* from = path("root/interop", "X_A");
  CMSetHostname(from, "bmc");
  CMPIObjectPath* to = path("root/cimv2", "X_B");
  CMSetHostname(to, "other");
  // Copies the namespace and nothing else: the host of the target stays \"other\" until the next
  // call, which copies both.
  CMSetNameSpaceFromObjectPath(to, from);
  EXPECT_EQ(str(CMGetNameSpace(to, nullptr)), "root/interop");
  EXPECT_EQ(str(CMGetHostname(to, nullptr)), "other");
  CMSetHostAndNameSpaceFromObjectPath(to, from);
  EXPECT_EQ(str(CMGetHostname(to, nullptr)), "bmc");
  CMSetClassName(to, "X_C");
  EXPECT_EQ(str(CMGetClassName(to, nullptr)), "X_C");
}

// Elements start as null, and a write must match the element type and stay within the size fixed
// at creation.
TEST_F(OmObjectsTest, ArrayElementTypes) {
  CMPIStatus rc;
  CMPIArray* a = CMNewArray(b(), 3, CMPI_uint16, &rc);
  ASSERT_EQ(rc.rc, CMPI_RC_OK);
  EXPECT_EQ(CMGetArrayType(a, nullptr), CMPI_uint16);
  EXPECT_EQ(CMGetArrayCount(a, nullptr), 3u);
  EXPECT_TRUE(CMGetArrayElementAt(a, 0, nullptr).state & CMPI_nullValue) << "unset is null";

  CMPIUint16 v = 17;
  CMPISint32 wrong = 5;
  EXPECT_EQ(CMSetArrayElementAt(a, 1, &v, CMPI_uint16).rc, CMPI_RC_OK);
  // The value 5 would fit in 16 bits, but no conversion is tried: a sint32 in a uint16 array is a
  // type mismatch.
  EXPECT_EQ(CMSetArrayElementAt(a, 2, &wrong, CMPI_sint32).rc, CMPI_RC_ERR_TYPE_MISMATCH);
  // The size is 3, so the valid indexes are 0 to 2. Arrays never grow on write, and an index past
  // the end is refused for writing and reading alike.
  EXPECT_EQ(CMSetArrayElementAt(a, 3, &v, CMPI_uint16).rc, CMPI_RC_ERR_NO_SUCH_PROPERTY);
  CMGetArrayElementAt(a, 3, &rc);
  EXPECT_EQ(rc.rc, CMPI_RC_ERR_NO_SUCH_PROPERTY);
  CMPIData d = CMGetArrayElementAt(a, 1, nullptr);
  EXPECT_EQ(d.type, CMPI_uint16);
  EXPECT_EQ(d.value.uint16, 17);
  // CMPI_null is accepted although the elements are uint16: it clears the element, which held 17,
  // back to null.
  EXPECT_EQ(CMSetArrayElementAt(a, 1, nullptr, CMPI_null).rc, CMPI_RC_OK);
  EXPECT_TRUE(CMGetArrayElementAt(a, 1, nullptr).state & CMPI_nullValue);

  // A chars array is a string array and takes both forms.
  CMPIArray* texts = CMNewArray(b(), 2, CMPI_chars, nullptr);
  EXPECT_EQ(CMGetArrayType(texts, nullptr), CMPI_string);
  CMPIString* s = CMNewString(b(), "two", nullptr);
  EXPECT_EQ(CMSetArrayElementAt(texts, 0, "one", CMPI_chars).rc, CMPI_RC_OK);
  EXPECT_EQ(CMSetArrayElementAt(texts, 1, &s, CMPI_string).rc, CMPI_RC_OK);
  EXPECT_EQ(str(CMGetArrayElementAt(texts, 0, nullptr)), "one");
  EXPECT_EQ(str(CMGetArrayElementAt(texts, 1, nullptr)), "two");

  // The array flag may be given; types no array can hold are refused.
  EXPECT_EQ(CMGetArrayType(CMNewArray(b(), 1, CMPI_uint8A, nullptr), nullptr), CMPI_uint8);
  for (CMPIType bad :
       {CMPIType{CMPI_null}, CMPIType{CMPI_args}, CMPIType{CMPI_ptr}, CMPIType{0x7777}}) {
    // A refused type must give both a null array and a status; the type is streamed so that a
    // failure names the loop case.
    EXPECT_EQ(CMNewArray(b(), 1, bad, &rc), nullptr) << bad;
    EXPECT_EQ(rc.rc, CMPI_RC_ERR_INVALID_DATA_TYPE) << bad;
  }
  // A property's declared array type must match the array's elements.
  CMPIInstance* inst = CMNewInstance(b(), path("root/cimv2", "X"), nullptr);
  // Array a holds uint16 elements, so declaring it as sint32A fails and uint16A succeeds. A charsA
  // declaration is accepted for a string array and reads back as stringA.
  EXPECT_EQ(CMSetProperty(inst, "P", &a, CMPI_sint32A).rc, CMPI_RC_ERR_TYPE_MISMATCH);
  EXPECT_EQ(CMSetProperty(inst, "P", &a, CMPI_uint16A).rc, CMPI_RC_OK);
  EXPECT_EQ(CMSetProperty(inst, "Q", &texts, CMPI_charsA).rc, CMPI_RC_OK);
  EXPECT_EQ(CMGetProperty(inst, "Q", nullptr).type, CMPI_stringA);
}

// Method arguments and context entries are named values too; this checks replacement, lookup and
// counting for both, along with what a new context already contains.
TEST_F(OmObjectsTest, ArgsAndContextEntries) {
  CMPIArgs* args = CMNewArgs(b(), nullptr);
  CMPIUint32 one = 1, two = 2;
  CMAddArg(args, "A", &one, CMPI_uint32);
  CMAddArg(args, "B", "text", CMPI_chars);
  // \"a\" matches the existing \"A\", so its value goes from 1 to 2, the count stays 2 and the
  // name keeps its first spelling.
  CMAddArg(args, "a", &two, CMPI_uint32);
  ASSERT_EQ(CMGetArgCount(args, nullptr), 2u);
  CMPIString* name = nullptr;
  EXPECT_EQ(CMGetArgAt(args, 0, &name, nullptr).value.uint32, 2u);
  EXPECT_EQ(str(name), "A");
  EXPECT_EQ(str(CMGetArg(args, "b", nullptr)), "text");
  CMPIStatus rc;
  CMGetArg(args, "C", &rc);
  EXPECT_EQ(rc.rc, CMPI_RC_ERR_NO_SUCH_PROPERTY);

  om::Owned<CMPIContext> ctx(om::new_context("admin", CMPI_FLAG_LocalOnly));
  EXPECT_EQ(str(CMGetContextEntry(ctx.get(), CMPIPrincipal, nullptr)), "admin");
  CMPIData flags = CMGetContextEntry(ctx.get(), CMPIInvocationFlags, nullptr);
  EXPECT_EQ(flags.type, CMPI_uint32);
  EXPECT_EQ(flags.value.uint32, static_cast<CMPIUint32>(CMPI_FLAG_LocalOnly));
  CMAddContextEntry(ctx.get(), "Custom", "x", CMPI_chars);
  // The new context began with two entries, the principal and the invocation flags; Custom makes
  // three.
  EXPECT_EQ(CMGetContextEntryCount(ctx.get(), nullptr), 3u);
  CMGetContextEntry(ctx.get(), "Other", &rc);
  EXPECT_EQ(rc.rc, CMPI_RC_ERR_NO_SUCH_PROPERTY);
  om::Owned<CMPIContext> anonymous(om::new_context());
  // With no principal given, that entry is left out altogether, so just the invocation flags
  // remain.
  EXPECT_EQ(CMGetContextEntryCount(anonymous.get(), nullptr), 1u) << "no empty principal";
}

// Checks the fields given at creation, then sets the optional ones and reads them back from a
// clone, so that both the setters and the cloning are covered.
TEST_F(OmObjectsTest, ErrorFieldsRoundTrip) {
  CMPIStatus rc;
  CMPIError* e = CMNewCMPIError(b(), "Owner", "MSG1", "it broke", ErrorSevHigh,
                                Equipment_Malfunction, CMPI_RC_ERR_FAILED, &rc);
  ASSERT_EQ(rc.rc, CMPI_RC_OK);
  EXPECT_EQ(str(e->ft->getOwningEntity(e, nullptr)), "Owner");
  EXPECT_EQ(str(e->ft->getMessageID(e, nullptr)), "MSG1");
  EXPECT_EQ(str(e->ft->getMessage(e, nullptr)), "it broke");
  EXPECT_EQ(e->ft->getPerceivedSeverity(e, nullptr), ErrorSevHigh);
  EXPECT_EQ(e->ft->getProbableCause(e, nullptr), Equipment_Malfunction);
  EXPECT_EQ(e->ft->getCIMStatusCode(e, nullptr), CMPI_RC_ERR_FAILED);
  // An optional field that was never set is not an error: the getter returns null with an OK
  // status, unlike a lookup of an unknown property.
  EXPECT_EQ(e->ft->getErrorSource(e, &rc), nullptr) << "never set";
  EXPECT_EQ(rc.rc, CMPI_RC_OK);

  e->ft->setErrorType(e, HardwareError);
  e->ft->setErrorSource(e, "fan1");
  e->ft->setErrorSourceFormat(e, CIMObjectHandle);
  CMPIArray* actions = CMNewArray(b(), 1, CMPI_string, nullptr);
  CMSetArrayElementAt(actions, 0, "replace it", CMPI_chars);
  e->ft->setRecommendedActions(e, actions);
  // Released before the clone is taken, so the error must have made its own copy of the array and
  // its text.
  CMRelease(actions);
  CMPIError* copy = CMClone(e, nullptr);
  EXPECT_EQ(copy->ft->getErrorType(copy, nullptr), HardwareError);
  EXPECT_EQ(str(copy->ft->getErrorSource(copy, nullptr)), "fan1");
  EXPECT_EQ(copy->ft->getErrorSourceFormat(copy, nullptr), CIMObjectHandle);
  CMPIArray* got = copy->ft->getRecommendedActions(copy, nullptr);
  EXPECT_EQ(str(CMGetArrayElementAt(got, 0, nullptr)), "replace it");
  CMRelease(copy);
}

TEST_F(OmObjectsTest, SelectExpKeepsItsQuery) {
  // A deliberately non-null starting value, never dereferenced. The null check below can then pass
  // only if the call itself wrote to projection.
  CMPIArray* projection = reinterpret_cast<CMPIArray*>(this);
  CMPIStatus rc;
  CMPISelectExp* se =
      CMNewSelectExp(b(), "SELECT * FROM CIM_AlertIndication", "WQL", &projection, &rc);
  ASSERT_EQ(rc.rc, CMPI_RC_OK);
  EXPECT_EQ(projection, nullptr);
  EXPECT_EQ(str(se->ft->getString(se, nullptr)), "SELECT * FROM CIM_AlertIndication");
  // The expression keeps its query text but does not evaluate it, and must say so through the
  // status.
  se->ft->evaluate(se, nullptr, &rc);
  EXPECT_EQ(rc.rc, CMPI_RC_ERR_NOT_SUPPORTED);
  // A refused query gives a null result plus INVALID_QUERY. The projection argument may be null
  // when the caller does not want it.
  EXPECT_EQ(CMNewSelectExp(b(), "", "WQL", nullptr, &rc), nullptr);
  EXPECT_EQ(rc.rc, CMPI_RC_ERR_INVALID_QUERY);
}

// Providers call straight through the ft pointers without testing them, so an empty slot would
// crash the caller. An operation that is not offered still needs a function that answers
// NOT_SUPPORTED.
TEST_F(OmObjectsTest, EveryFunctionTableIsComplete) {
  om::Owned<CMPIContext> ctx(om::new_context());
  om::Recorder recorder;
  CMPIError* error =
      CMNewCMPIError(b(), "o", "m", "t", ErrorSevLow, Corrupt_Data, CMPI_RC_ERR_FAILED, nullptr);
  EXPECT_TRUE(om_test::table_complete(CMNewInstance(b(), path("root/cimv2", "X"), nullptr)->ft));
  EXPECT_TRUE(om_test::table_complete(path("root/cimv2", "X")->ft));
  EXPECT_TRUE(om_test::table_complete(CMNewString(b(), "s", nullptr)->ft));
  EXPECT_TRUE(om_test::table_complete(CMNewArray(b(), 1, CMPI_uint8, nullptr)->ft));
  EXPECT_TRUE(om_test::table_complete(CMNewArgs(b(), nullptr)->ft));
  EXPECT_TRUE(om_test::table_complete(CMNewDateTime(b(), nullptr)->ft));
  EXPECT_TRUE(om_test::table_complete(ctx->ft));
  EXPECT_TRUE(om_test::table_complete(recorder.result()->ft));
  EXPECT_TRUE(om_test::table_complete(error->ft));
  EXPECT_TRUE(om_test::table_complete(CMNewSelectExp(b(), "SELECT", "WQL", nullptr, nullptr)->ft));
  CMPIStatus rc;
  // A result shows this rule: its clone slot is filled, but the call returns null and an error
  // status.
  EXPECT_EQ(recorder.result()->ft->clone(recorder.result(), &rc), nullptr);
  EXPECT_EQ(rc.rc, CMPI_RC_ERR_NOT_SUPPORTED);
}

// A string object may hold no text. The object is real and its text pointer is null, and cloning
// has to cope with that and keep it null.
TEST_F(OmObjectsTest, NullStringAndMissingText) {
  CMPIString* s = CMNewString(b(), nullptr, nullptr);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(CMGetCharPtr(s), nullptr);
  CMPIString* copy = CMClone(s, nullptr);
  EXPECT_EQ(CMGetCharPtr(copy), nullptr);
  CMRelease(copy);
}

// Dead and null handles: every kind of object, reached both through the
// function table of a live object of that kind (the pointer itself is
// never read by the broker) and as an argument.
TEST_F(OmObjectsTest, DeadAndNullHandlesAnswerInvalidHandle) {
  // The live objects supply the function tables and the valid arguments for the probes below, so
  // they must stay unreleased until the end.
  CMPIInstance* live_inst = CMNewInstance(b(), path("root/cimv2", "X"), nullptr);
  CMPIObjectPath* live_path = path("root/cimv2", "X");
  CMPIString* live_string = CMNewString(b(), "x", nullptr);
  CMPIArray* live_array = CMNewArray(b(), 1, CMPI_uint8, nullptr);
  CMPIArgs* live_args = CMNewArgs(b(), nullptr);
  CMPIDateTime* live_dt = CMNewDateTime(b(), nullptr);
  om::Owned<CMPIContext> live_ctx(om::new_context());
  CMPIError* live_error =
      CMNewCMPIError(b(), "o", "m", "t", ErrorSevLow, Corrupt_Data, CMPI_RC_ERR_FAILED, nullptr);
  CMPISelectExp* live_se = CMNewSelectExp(b(), "SELECT", "WQL", nullptr, nullptr);

  // The handles to be released are clones, which leaves the live objects intact and gives one dead
  // handle of each kind.
  CMPIInstance* dead_inst = CMClone(live_inst, nullptr);
  CMPIObjectPath* dead_path = CMClone(live_path, nullptr);
  CMPIString* dead_string = CMClone(live_string, nullptr);
  CMPIArray* dead_array = CMClone(live_array, nullptr);
  CMPIArgs* dead_args = CMClone(live_args, nullptr);
  CMPIDateTime* dead_dt = CMClone(live_dt, nullptr);
  CMPIContext* dead_ctx = CMClone(live_ctx.get(), nullptr);
  CMPIError* dead_error = CMClone(live_error, nullptr);
  CMPISelectExp* dead_se = CMClone(live_se, nullptr);
  // All the releases run while the list is being built, before the first check. Each must succeed,
  // or the probes would not be testing released handles.
  for (CMPIStatus st : {CMRelease(dead_inst), CMRelease(dead_path), CMRelease(dead_string),
                        CMRelease(dead_array), CMRelease(dead_args), CMRelease(dead_dt),
                        CMRelease(dead_ctx), CMRelease(dead_error), CMRelease(dead_se)})
    ASSERT_EQ(st.rc, CMPI_RC_OK);

  CMPIUint8 byte = 1;
  using Probe = std::function<CMPIrc(bool dead)>;
  // A probe takes true for the released handle and false for null, and returns the resulting code.
  // Calls that return a status give it directly; the others report it through their status
  // argument.
  struct Case {
    const char* what;
    Probe probe;
  } cases[] = {
      {"Instance.release",
       [&](bool d) { return live_inst->ft->release(d ? dead_inst : nullptr).rc; }},
      {"Instance.getProperty",
       [&](bool d) {
         CMPIStatus rc;
         live_inst->ft->getProperty(d ? dead_inst : nullptr, "A", &rc);
         return rc.rc;
       }},
      {"Instance.setProperty",
       [&](bool d) {
         // The table is called directly here, without the macro that casts the value, so chars()
         // does the cast.
         return live_inst->ft->setProperty(d ? dead_inst : nullptr, "A", chars("x"), CMPI_chars).rc;
       }},
      {"Instance.getPropertyCount",
       [&](bool d) {
         CMPIStatus rc;
         live_inst->ft->getPropertyCount(d ? dead_inst : nullptr, &rc);
         return rc.rc;
       }},
      {"Instance.getObjectPath",
       [&](bool d) {
         CMPIStatus rc;
         live_inst->ft->getObjectPath(d ? dead_inst : nullptr, &rc);
         return rc.rc;
       }},
      {"Instance.setObjectPath(arg)",
       [&](bool d) { return CMSetObjectPath(live_inst, d ? dead_path : nullptr).rc; }},
      {"Instance.clone",
       [&](bool d) {
         CMPIStatus rc;
         live_inst->ft->clone(d ? dead_inst : nullptr, &rc);
         return rc.rc;
       }},
      {"ObjectPath.getKey",
       [&](bool d) {
         CMPIStatus rc;
         live_path->ft->getKey(d ? dead_path : nullptr, "K", &rc);
         return rc.rc;
       }},
      {"ObjectPath.addKey",
       [&](bool d) {
         return live_path->ft->addKey(d ? dead_path : nullptr, "K", chars("v"), CMPI_chars).rc;
       }},
      {"ObjectPath.getClassName",
       [&](bool d) {
         CMPIStatus rc;
         live_path->ft->getClassName(d ? dead_path : nullptr, &rc);
         return rc.rc;
       }},
      {"ObjectPath.toString",
       [&](bool d) {
         CMPIStatus rc;
         live_path->ft->toString(d ? dead_path : nullptr, &rc);
         return rc.rc;
       }},
      {"String.getCharPtr",
       [&](bool d) {
         CMPIStatus rc;
         live_string->ft->getCharPtr(d ? dead_string : nullptr, &rc);
         return rc.rc;
       }},
      {"Array.getSize",
       [&](bool d) {
         CMPIStatus rc;
         live_array->ft->getSize(d ? dead_array : nullptr, &rc);
         return rc.rc;
       }},
      {"Array.setElementAt",
       [&](bool d) {
         // Index 0 and the uint8 type both suit the one-element array, which leaves the handle as
         // the sole reason to refuse.
         return live_array->ft
             ->setElementAt(d ? dead_array : nullptr, 0, reinterpret_cast<CMPIValue*>(&byte),
                            CMPI_uint8)
             .rc;
       }},
      {"Args.getArg",
       [&](bool d) {
         CMPIStatus rc;
         live_args->ft->getArg(d ? dead_args : nullptr, "A", &rc);
         return rc.rc;
       }},
      {"DateTime.getBinaryFormat",
       [&](bool d) {
         CMPIStatus rc;
         live_dt->ft->getBinaryFormat(d ? dead_dt : nullptr, &rc);
         return rc.rc;
       }},
      {"Context.getEntry",
       [&](bool d) {
         CMPIStatus rc;
         live_ctx->ft->getEntry(d ? dead_ctx : nullptr, "A", &rc);
         return rc.rc;
       }},
      {"Error.getMessage",
       [&](bool d) {
         CMPIStatus rc;
         live_error->ft->getMessage(d ? dead_error : nullptr, &rc);
         return rc.rc;
       }},
      {"SelectExp.getString",
       [&](bool d) {
         CMPIStatus rc;
         live_se->ft->getString(d ? dead_se : nullptr, &rc);
         return rc.rc;
       }},
      {"Broker.newInstance",
       [&](bool d) {
         CMPIStatus rc;
         CMNewInstance(b(), d ? dead_path : nullptr, &rc);
         return rc.rc;
       }},
      {"Broker.toString",
       [&](bool d) {
         CMPIStatus rc;
         // The argument is an untyped pointer, so the broker has to recognise a released object
         // without being told its kind. The getType probe repeats this with an array.
         CDToString(b(), d ? static_cast<void*>(dead_inst) : nullptr, &rc);
         return rc.rc;
       }},
      {"Broker.getType",
       [&](bool d) {
         CMPIStatus rc;
         CDGetType(b(), d ? static_cast<void*>(dead_array) : nullptr, &rc);
         return rc.rc;
       }},
      {"Broker.attachThread",
       [&](bool d) { return CBAttachThread(b(), d ? dead_ctx : nullptr).rc; }},
      {"Broker.getInstance",
       [&](bool d) {
         CMPIStatus rc;
         // The path is live, so the error has to come from the context argument.
         CBGetInstance(b(), d ? dead_ctx : nullptr, live_path, nullptr, &rc);
         return rc.rc;
       }},
  };
  // Each probe runs with both kinds of bad handle, and both must give the same code, so providers
  // need just one check.
  for (const Case& c : cases) {
    EXPECT_EQ(c.probe(true), CMPI_RC_ERR_INVALID_HANDLE) << c.what << " with a released object";
    EXPECT_EQ(c.probe(false), CMPI_RC_ERR_INVALID_HANDLE) << c.what << " with null";
  }
  CMPIString* dead_value = dead_string;
  // The address passed is valid, but the handle stored there is released. Setting a property must
  // therefore check the value's handle as well as the instance.
  EXPECT_EQ(CMSetProperty(live_inst, "S", &dead_value, CMPI_string).rc, CMPI_RC_ERR_INVALID_HANDLE);
  // The usual provider mistakes: calling through a released object, and
  // releasing twice, reach our tables and are refused.
  EXPECT_EQ(CMRelease(dead_inst).rc, CMPI_RC_ERR_INVALID_HANDLE);
  // These macros read fields from the handle they are given, so a released object's memory must
  // still be readable at this point.
  EXPECT_EQ(CMGetCharPtr(dead_string), nullptr);
  // CMIsNullObject tests the object's first field, hdl. Release therefore has to clear hdl but
  // keep ft, or the repeated release above could not reach the table.
  EXPECT_TRUE(CMIsNullObject(dead_path));
}

}  // namespace
