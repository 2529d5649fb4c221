// "CimTest": the provider the CIM-XML front's tests run against.  Built
// against our CMPI header only and loaded like the product's providers.
//
//   CimTest_Widget    instances w1 (Value 1) and w2 (Value 2), built on
//                     key-less paths with Name set as a property, the way
//                     class modules build them; each also carries the
//                     request's CMPIPrincipal (SeenPrincipal),
//                     CMPIInvocationFlags (SeenFlags) and property list
//                     (SeenProperties).  Create, modify and delete work on
//                     an in-memory list that the instance factory resets;
//                     Name "denied" answers access denied on get.
//                     Method Exchange echoes its arguments: Types lists
//                     each in-argument's CIM type, Echo is Text, Doubled
//                     is Numbers times two, Found is Target, Principal the
//                     request's principal; it returns Count + 1 (uint32).
//                     Text "fail" answers CMPI_RC_ERR_FAILED.
//   CimTest_AllTypes  one instance "all" with a property of every CMPI
//                     type that CIM-XML can carry, nulls and awkward text.
//   CimTest_Faulty    instances "good" (Value 7 as uint32), "wrong-type"
//                     (Value as a string), "undeclared" (an Extra property
//                     besides) and "stray" (an instance of the undeclared
//                     class CimTest_Stray), for the object manager's type
//                     check to refuse.
// The instance MI's cleanup at shutdown (terminating) appends a line to
// var/log/cimtest-cleanup.log under the system root, so that a test can see
// that the object manager cleaned its providers up.

#include <cmpimacs.h>
#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

namespace {

// Serves CMPI instance and method calls from a small in-memory list and from instances built
// afresh on each call. The broker enters through the two factories at the end, which keep its
// pointer here and return static MI objects; later calls arrive through the function tables of
// those objects. The pointer has to be set first, since strings, paths and instances are all made
// through it. The functions that read instances choose by the class in the object path, and a
// class they do not know falls through to the widgets. Data leaves through the CMPIResult, success
// or failure through the returned status.
const CMPIBroker* g_broker;

// One stored widget. The name is its key and is compared exactly, case included; an empty note
// means that the Note property is not set at all.
struct Widget {
  std::string name;
  CMPIUint32 value;
  std::string note;
};

// Guards g_widgets. It is not recursive, so code that holds it must not call widgets(), which
// locks it again.
std::mutex g_mutex;
std::vector<Widget> g_widgets;

// Without a message the status carries a null string, as the successful returns here do.
CMPIStatus status(CMPIrc rc, const std::string& message = {}) {
  return CMPIStatus{rc,
                    message.empty() ? nullptr : CMNewString(g_broker, message.c_str(), nullptr)};
}

// Both a null CMPIString and a null character pointer become "", so callers can compare and join
// the result without a check.
std::string text(const CMPIString* s) {
  const char* p = s ? CMGetCharPtr(const_cast<CMPIString*>(s)) : nullptr;
  return p ? p : "";
}

std::string class_of(const CMPIObjectPath* op) { return text(CMGetClassName(op, nullptr)); }
std::string ns_of(const CMPIObjectPath* op) { return text(CMGetNameSpace(op, nullptr)); }
// CIM class names ignore case, so "cimtest_alltypes" has to choose the same branch as
// "CimTest_AllTypes".
bool same(const std::string& a, const char* b) { return strcasecmp(a.c_str(), b) == 0; }

// A missing key, a key of another type and an empty key all come back as "", so callers treat them
// alike.
std::string string_key(const CMPIObjectPath* op, const char* name) {
  CMPIStatus rc;
  CMPIData key = CMGetKey(op, name, &rc);
  return rc.rc == CMPI_RC_OK && key.type == CMPI_string ? text(key.value.string) : "";
}

const char* type_text(CMPIType t) {
  // With the array bit masked off, CMPI_uint16A gives the same text as CMPI_uint16; invoke_method
  // adds the "[]" itself.
  switch (t & ~CMPI_ARRAY) {
    case CMPI_boolean:
      return "boolean";
    case CMPI_char16:
      return "char16";
    case CMPI_uint8:
      return "uint8";
    case CMPI_sint8:
      return "sint8";
    case CMPI_uint16:
      return "uint16";
    case CMPI_sint16:
      return "sint16";
    case CMPI_uint32:
      return "uint32";
    case CMPI_sint32:
      return "sint32";
    case CMPI_uint64:
      return "uint64";
    case CMPI_sint64:
      return "sint64";
    case CMPI_real32:
      return "real32";
    case CMPI_real64:
      return "real64";
    case CMPI_string:
      return "string";
    case CMPI_dateTime:
      return "datetime";
    case CMPI_ref:
      return "reference";
    case CMPI_instance:
      return "instance";
    default:
      return "other";
  }
}

// A string entry is returned as it stands and a uint32 in decimal, so flags of 4 read "4". An
// absent entry or one of another type gives "", which a test sees as an empty property and not as
// a failed call.
std::string context_text(const CMPIContext* ctx, const char* entry) {
  CMPIStatus rc;
  CMPIData d = CMGetContextEntry(ctx, entry, &rc);
  if (rc.rc != CMPI_RC_OK) return "";
  if (d.type == CMPI_string) return text(d.value.string);
  if (d.type == CMPI_uint32) return std::to_string(d.value.uint32);
  return "";
}

// CMPI passes a null list when there is no filter, and otherwise a list that ends in a null
// pointer. The two stay distinct: null gives "(all)", a list without names gives "", and Name
// followed by Value gives "Name,Value".
std::string joined(const char** properties) {
  if (!properties) return "(all)";
  std::string out;
  for (const char** p = properties; *p; ++p) out += (out.empty() ? "" : ",") + std::string(*p);
  return out;
}

// The property list is only reported, in SeenProperties, and not applied: the other properties are
// set whatever it names.
CMPIInstance* widget_instance(const CMPIContext* ctx, const std::string& ns, const Widget& w,
                              const char** properties) {
  // A key-less path: the front must name the instance from its properties.
  CMPIInstance* inst = CMNewInstance(
      g_broker, CMNewObjectPath(g_broker, ns.c_str(), "CimTest_Widget", nullptr), nullptr);
  // CMPI_chars takes the character pointer itself, while the other types take the address of the
  // value, as &w.value does below.
  CMSetProperty(inst, "Name", w.name.c_str(), CMPI_chars);
  CMSetProperty(inst, "Value", &w.value, CMPI_uint32);
  if (!w.note.empty()) CMSetProperty(inst, "Note", w.note.c_str(), CMPI_chars);
  // The temporary string lives to the end of the statement, so its pointer holds for the whole
  // call but must not be kept in a variable.
  CMSetProperty(inst, "SeenPrincipal", context_text(ctx, CMPIPrincipal).c_str(), CMPI_chars);
  CMSetProperty(inst, "SeenFlags", context_text(ctx, CMPIInvocationFlags).c_str(), CMPI_chars);
  CMSetProperty(inst, "SeenProperties", joined(properties).c_str(), CMPI_chars);
  return inst;
}

// Unlike the path inside widget_instance, this one carries the Name key, because a path returned
// alone has no properties to name the widget by.
CMPIObjectPath* widget_path(const std::string& ns, const std::string& name) {
  CMPIObjectPath* op = CMNewObjectPath(g_broker, ns.c_str(), "CimTest_Widget", nullptr);
  CMAddKey(op, "Name", name.c_str(), CMPI_chars);
  return op;
}

// T has to be the C type that `type` stands for, such as CMPIUint16 for CMPI_uint16, since each
// element is read through the address of v. A mismatch would still compile and read the wrong
// bytes.
template <class T>
CMPIArray* array_of(CMPIType type, std::initializer_list<T> values) {
  CMPIArray* a = CMNewArray(g_broker, static_cast<CMPICount>(values.size()), type, nullptr);
  CMPICount i = 0;
  for (T v : values) CMSetArrayElementAt(a, i++, &v, type);
  return a;
}

// Every type CIM-XML carries, plus nulls and text that needs care.
CMPIInstance* all_types_instance(const std::string& ns) {
  CMPIInstance* inst = CMNewInstance(
      g_broker, CMNewObjectPath(g_broker, ns.c_str(), "CimTest_AllTypes", nullptr), nullptr);
  CMSetProperty(inst, "Id", "all", CMPI_chars);
  CMPIBoolean t = 1;
  CMSetProperty(inst, "Bool", &t, CMPI_boolean);
  CMPIChar16 c = 0x00E9;  // é
  CMSetProperty(inst, "Char", &c, CMPI_char16);
  // The integers from here on stand at the ends of their ranges, from 255 and -128 up to the
  // 64-bit limits, so that a conversion through a narrower type or one of the wrong sign shows in
  // the result.
  CMPIUint8 u8 = 255;
  CMSetProperty(inst, "U8", &u8, CMPI_uint8);
  CMPISint8 s8 = -128;
  CMSetProperty(inst, "S8", &s8, CMPI_sint8);
  CMPIUint16 u16 = 65535;
  CMSetProperty(inst, "U16", &u16, CMPI_uint16);
  CMPISint16 s16 = -32768;
  CMSetProperty(inst, "S16", &s16, CMPI_sint16);
  CMPIUint32 u32 = 4294967295u;
  CMSetProperty(inst, "U32", &u32, CMPI_uint32);
  // The minus sign is applied after the literal is read, and 2147483648 does not fit an int, so
  // the lowest value is written as a subtraction. The sint64 below is written the same way for its
  // own limit.
  CMPISint32 s32 = -2147483647 - 1;
  CMSetProperty(inst, "S32", &s32, CMPI_sint32);
  CMPIUint64 u64 = 18446744073709551615ull;
  CMSetProperty(inst, "U64", &u64, CMPI_uint64);
  CMPISint64 s64 = -9223372036854775807ll - 1;
  CMSetProperty(inst, "S64", &s64, CMPI_sint64);
  CMPIReal32 r32 = 1.5f;
  CMSetProperty(inst, "R32", &r32, CMPI_real32);
  CMPIReal64 r64 = -2.25e-10;
  CMSetProperty(inst, "R64", &r64, CMPI_real64);
  // After the markup characters come 0x01, which XML 1.0 does not allow in a document, and 0xff,
  // which never occurs in UTF-8. The space after \xff ends the escape; without it the "e" of "end"
  // would be read as another hex digit.
  CMSetProperty(inst, "Text", "a <b> & \"c\" \x01 \xff end", CMPI_chars);
  CMPIDateTime* when = CMNewDateTimeFromChars(g_broker, "20240102030405.123456+060", nullptr);
  CMSetProperty(inst, "When", &when, CMPI_dateTime);
  // The colon where a timestamp has its sign makes this an interval: 1 day, 2 hours, 3 minutes, 4
  // seconds and 5 microseconds.
  CMPIDateTime* span = CMNewDateTimeFromChars(g_broker, "00000001020304.000005:000", nullptr);
  CMSetProperty(inst, "Span", &span, CMPI_dateTime);
  CMPIObjectPath* ref = widget_path(ns, "w1");
  // Objects are passed as the address of the pointer, not as the pointer itself; the same holds
  // for the dates, the embedded instance and the arrays.
  CMSetProperty(inst, "Ref", &ref, CMPI_ref);
  CMPIInstance* embedded = CMNewInstance(
      g_broker, CMNewObjectPath(g_broker, ns.c_str(), "CimTest_Embedded", nullptr), nullptr);
  CMSetProperty(embedded, "Inner", "x<y", CMPI_chars);
  CMSetProperty(inst, "Embedded", &embedded, CMPI_instance);
  CMPIArray* u16s = array_of<CMPIUint16>(CMPI_uint16, {1, 2, 3});
  CMSetProperty(inst, "U16s", &u16s, CMPI_uint16A);
  // Filled by hand, because array_of sets every element and could not leave one null.
  CMPIArray* strings = CMNewArray(g_broker, 3, CMPI_string, nullptr);
  CMSetArrayElementAt(strings, 0, "one", CMPI_chars);
  CMSetArrayElementAt(strings, 2, "three", CMPI_chars);  // element 1 stays null
  CMSetProperty(inst, "Strings", &strings, CMPI_stringA);
  CMPIArray* bools = array_of<CMPIBoolean>(CMPI_boolean, {1, 0});
  CMSetProperty(inst, "Bools", &bools, CMPI_booleanA);
  CMSetProperty(inst, "Nothing", nullptr, CMPI_string);
  return inst;
}

// Both enumerations walk this list, so an id added here appears in each of them.
const char* const kFaultyIds[] = {"good", "wrong-type", "undeclared", "stray"};

// An id without a branch of its own gets the same content as "good", under its own Id.
CMPIInstance* faulty_instance(const std::string& ns, const std::string& id) {
  // Only the class differs for "stray"; it still carries an Id and a uint32 Value. enum_names
  // lists it under CimTest_Faulty like the others, which is how get_instance comes to be asked for
  // it.
  const char* cls = id == "stray" ? "CimTest_Stray" : "CimTest_Faulty";
  CMPIInstance* inst =
      CMNewInstance(g_broker, CMNewObjectPath(g_broker, ns.c_str(), cls, nullptr), nullptr);
  CMSetProperty(inst, "Id", id.c_str(), CMPI_chars);
  CMPIUint32 value = 7;
  if (id == "wrong-type")
    CMSetProperty(inst, "Value", "7", CMPI_chars);
  else
    CMSetProperty(inst, "Value", &value, CMPI_uint32);
  if (id == "undeclared") CMSetProperty(inst, "Extra", "x", CMPI_chars);
  return inst;
}

// ---- instance MI -----------------------------------------------------------

std::vector<Widget> widgets() {
  // The lock covers only the copy. Callers loop over that copy and call the broker with the lock
  // released, and a widget created or deleted meanwhile does not disturb them.
  std::lock_guard lock(g_mutex);
  return g_widgets;
}

CMPIStatus enum_names(CMPIInstanceMI*, const CMPIContext*, const CMPIResult* rslt,
                      const CMPIObjectPath* op) {
  const std::string ns = ns_of(op);
  if (same(class_of(op), "CimTest_AllTypes")) {
    CMPIObjectPath* p = CMNewObjectPath(g_broker, ns.c_str(), "CimTest_AllTypes", nullptr);
    CMAddKey(p, "Id", "all", CMPI_chars);
    CMReturnObjectPath(rslt, p);
  } else if (same(class_of(op), "CimTest_Faulty")) {
    for (const char* id : kFaultyIds) {
      CMPIObjectPath* p = CMNewObjectPath(g_broker, ns.c_str(), "CimTest_Faulty", nullptr);
      CMAddKey(p, "Id", id, CMPI_chars);
      CMReturnObjectPath(rslt, p);
    }
  } else {
    // The loop keeps the returned vector alive until it ends, so w stays valid throughout.
    for (const Widget& w : widgets()) CMReturnObjectPath(rslt, widget_path(ns, w.name));
  }
  // Closes the result set, so it comes after the last object has been returned.
  CMReturnDone(rslt);
  return status(CMPI_RC_OK);
}

CMPIStatus enum_instances(CMPIInstanceMI*, const CMPIContext* ctx, const CMPIResult* rslt,
                          const CMPIObjectPath* op, const char** properties) {
  const std::string ns = ns_of(op);
  if (same(class_of(op), "CimTest_AllTypes")) {
    CMReturnInstance(rslt, all_types_instance(ns));
  } else if (same(class_of(op), "CimTest_Faulty")) {
    for (const char* id : kFaultyIds) CMReturnInstance(rslt, faulty_instance(ns, id));
  } else {
    for (const Widget& w : widgets())
      CMReturnInstance(rslt, widget_instance(ctx, ns, w, properties));
  }
  CMReturnDone(rslt);
  return status(CMPI_RC_OK);
}

CMPIStatus get_instance(CMPIInstanceMI*, const CMPIContext* ctx, const CMPIResult* rslt,
                        const CMPIObjectPath* op, const char** properties) {
  const std::string ns = ns_of(op);
  if (same(class_of(op), "CimTest_AllTypes")) {
    if (string_key(op, "Id") != "all") return status(CMPI_RC_ERR_NOT_FOUND, "no such instance");
    CMReturnInstance(rslt, all_types_instance(ns));
    CMReturnDone(rslt);
    return status(CMPI_RC_OK);
  }
  if (same(class_of(op), "CimTest_Faulty")) {
    // The Id is not looked up in kFaultyIds: the instance is built for whatever Id the path
    // carries.
    CMReturnInstance(rslt, faulty_instance(ns, string_key(op, "Id")));
    CMReturnDone(rslt);
    return status(CMPI_RC_OK);
  }
  const std::string name = string_key(op, "Name");
  // Decided before the list is searched, so the answer is the same whether or not a widget of that
  // name exists. The enumerations make no such check.
  if (name == "denied") return status(CMPI_RC_ERR_ACCESS_DENIED, "denied by the test provider");
  for (const Widget& w : widgets()) {
    if (w.name == name) {
      CMReturnInstance(rslt, widget_instance(ctx, ns, w, properties));
      CMReturnDone(rslt);
      return status(CMPI_RC_OK);
    }
  }
  return status(CMPI_RC_ERR_NOT_FOUND, "no CimTest_Widget named " + name);
}

// Takes a uint32 as it is and text as a decimal number; other types give 0. The leading "0" gives
// std::stoul a digit to start from, which it needs in order not to throw: "" becomes "0" and gives
// 0, while "12" becomes "012" and still gives 12, as the base is ten.
CMPIUint32 uint32_of(const CMPIData& d) {
  if (d.type == CMPI_uint32) return d.value.uint32;
  if (d.type == CMPI_string) return static_cast<CMPIUint32>(std::stoul("0" + text(d.value.string)));
  return 0;
}

CMPIStatus create_instance(CMPIInstanceMI*, const CMPIContext*, const CMPIResult* rslt,
                           const CMPIObjectPath* op, const CMPIInstance* inst) {
  CMPIStatus rc;
  CMPIData name = CMGetProperty(inst, "Name", &rc);
  if (rc.rc != CMPI_RC_OK || name.type != CMPI_string)
    return status(CMPI_RC_ERR_INVALID_PARAMETER, "Name is required");
  // The key in the path has to equal the Name property exactly, so a create whose path lacks the
  // key is refused even though the instance has a Name.
  if (string_key(op, "Name") != text(name.value.string))
    return status(CMPI_RC_ERR_INVALID_PARAMETER, "the path does not carry the Name key");
  // Note is not taken from the request: a new widget starts without one, and modify_instance can
  // set it later.
  Widget w{text(name.value.string), uint32_of(CMGetProperty(inst, "Value", nullptr)), ""};
  {
    // The search for a duplicate and the insertion share one lock; otherwise two creates of the
    // same name could both pass the search. The block ends before the new path is returned.
    std::lock_guard lock(g_mutex);
    for (const Widget& known : g_widgets)
      if (known.name == w.name) return status(CMPI_RC_ERR_ALREADY_EXISTS, w.name + " exists");
    g_widgets.push_back(w);
  }
  CMReturnObjectPath(rslt, widget_path(ns_of(op), w.name));
  CMReturnDone(rslt);
  return status(CMPI_RC_OK);
}

CMPIStatus modify_instance(CMPIInstanceMI*, const CMPIContext*, const CMPIResult* rslt,
                           const CMPIObjectPath* op, const CMPIInstance* inst,
                           const char** properties) {
  const std::string name = string_key(op, "Name");
  // Held until the function returns, because w refers into g_widgets, and a create or delete on
  // another thread could move or remove that element.
  std::lock_guard lock(g_mutex);
  for (Widget& w : g_widgets) {
    if (w.name != name) continue;
    // A null list lets every property change, and an empty one lets none. Names are compared
    // without regard to case, and a property that was sent but is not listed keeps its stored
    // value.
    auto wanted = [&](const char* p) {
      if (!properties) return true;
      for (const char** q = properties; *q; ++q)
        if (strcasecmp(*q, p) == 0) return true;
      return false;
    };
    CMPIStatus rc;
    CMPIData value = CMGetProperty(inst, "Value", &rc);
    if (rc.rc == CMPI_RC_OK && wanted("Value")) {
      // Value is handled before Note, so a wrong type here ends the call with the widget
      // unchanged.
      if (value.type != CMPI_uint32)
        return status(CMPI_RC_ERR_TYPE_MISMATCH, "Value must be a uint32");
      w.value = value.value.uint32;
    }
    // rc is reused and speaks of Note from here on. A Note that is absent, not a string or not
    // listed is passed over without an error.
    CMPIData note = CMGetProperty(inst, "Note", &rc);
    if (rc.rc == CMPI_RC_OK && note.type == CMPI_string && wanted("Note"))
      w.note = text(note.value.string);
    CMReturnDone(rslt);
    return status(CMPI_RC_OK);
  }
  return status(CMPI_RC_ERR_NOT_FOUND, "no CimTest_Widget named " + name);
}

CMPIStatus delete_instance(CMPIInstanceMI*, const CMPIContext*, const CMPIResult* rslt,
                           const CMPIObjectPath* op) {
  const std::string name = string_key(op, "Name");
  std::lock_guard lock(g_mutex);
  for (auto it = g_widgets.begin(); it != g_widgets.end(); ++it) {
    if (it->name == name) {
      // erase invalidates the iterator, so the function returns at once and does not go on with
      // the loop.
      g_widgets.erase(it);
      CMReturnDone(rslt);
      return status(CMPI_RC_OK);
    }
  }
  return status(CMPI_RC_ERR_NOT_FOUND, "no CimTest_Widget named " + name);
}

CMPIStatus exec_query(CMPIInstanceMI*, const CMPIContext*, const CMPIResult*, const CMPIObjectPath*,
                      const char*, const char*) {
  return status(CMPI_RC_ERR_NOT_SUPPORTED);
}

CMPIStatus instance_cleanup(CMPIInstanceMI*, const CMPIContext*, CMPIBoolean terminating) {
  const char* root = std::getenv("BMC_SYSROOT");
  // With BMC_SYSROOT unset or empty nothing is written, since the path would then start at the
  // real /var/log. The pointer is tested before it is read.
  if (terminating && root && *root) {
    // Append mode creates the file if needed and keeps earlier lines, but it does not create the
    // folder. If the file cannot be opened, the cleanup still reports success.
    if (FILE* log = std::fopen((std::string(root) + "/var/log/cimtest-cleanup.log").c_str(), "a")) {
      std::fputs("instance cleanup\n", log);
      std::fclose(log);
    }
  }
  return status(CMPI_RC_OK);
}

// The entries are matched by position, so their order has to stay that of CMPIInstanceMIFT.
const CMPIInstanceMIFT kInstanceFT = {
    CMPICurrentVersion, CMPICurrentVersion, "instanceCimTest", instance_cleanup,
    enum_names,         enum_instances,     get_instance,      create_instance,
    modify_instance,    delete_instance,    exec_query,
};
// The handle is null because the state lives in this file's globals. The object is static, so the
// pointer the factory returns outlives the call.
CMPIInstanceMI g_instance_mi = {nullptr, &kInstanceFT};

// ---- method MI ---------------------------------------------------------------

CMPIStatus invoke_method(CMPIMethodMI*, const CMPIContext* ctx, const CMPIResult* rslt,
                         const CMPIObjectPath*, const char* method, const CMPIArgs* in,
                         CMPIArgs* out) {
  if (strcasecmp(method, "Exchange") != 0)
    return status(CMPI_RC_ERR_METHOD_NOT_FOUND, std::string("no method ") + method);
  std::string types;
  CMPICount n = CMGetArgCount(in, nullptr);
  for (CMPICount i = 0; i < n; ++i) {
    CMPIString* name = nullptr;
    CMPIData d = CMGetArgAt(in, i, &name, nullptr);
    // Gives, for example, "Text=string,Numbers=uint16[]", with "(null)" added after an argument
    // that was sent without a value. The order is the one in which the broker hands the arguments
    // over.
    types += (types.empty() ? "" : ",") + text(name) + "=" + type_text(d.type) +
             ((d.type & CMPI_ARRAY) ? "[]" : "") + ((d.state & CMPI_nullValue) ? "(null)" : "");
  }
  CMAddArg(out, "Types", types.c_str(), CMPI_chars);
  CMPIStatus rc;
  CMPIData t = CMGetArg(in, "Text", &rc);
  // rc tells whether the argument was sent, the type whether this union member may be read, and
  // the state whether it holds a value. Numbers and Target below are tested in the same way.
  if (rc.rc == CMPI_RC_OK && t.type == CMPI_string && !(t.state & CMPI_nullValue)) {
    if (text(t.value.string) == "fail")
      return status(CMPI_RC_ERR_FAILED, "Exchange failed as asked");
    CMAddArg(out, "Echo", &t.value, CMPI_string);
  }
  CMPIData numbers = CMGetArg(in, "Numbers", &rc);
  if (rc.rc == CMPI_RC_OK && numbers.type == CMPI_uint16A && !(numbers.state & CMPI_nullValue)) {
    CMPICount count = CMGetArrayCount(numbers.value.array, nullptr);
    CMPIArray* doubled = CMNewArray(g_broker, count, CMPI_uint16, nullptr);
    for (CMPICount i = 0; i < count; ++i) {
      // The product is computed as an int and cut back to 16 bits: 3999 gives 7998, while 40000
      // gives 80000 - 65536 = 14464.
      CMPIUint16 v = static_cast<CMPIUint16>(
          CMGetArrayElementAt(numbers.value.array, i, nullptr).value.uint16 * 2);
      CMSetArrayElementAt(doubled, i, &v, CMPI_uint16);
    }
    CMAddArg(out, "Doubled", &doubled, CMPI_uint16A);
  }
  CMPIData target = CMGetArg(in, "Target", &rc);
  if (rc.rc == CMPI_RC_OK && target.type == CMPI_ref && !(target.state & CMPI_nullValue))
    CMAddArg(out, "Found", &target.value, CMPI_ref);
  CMAddArg(out, "Principal", context_text(ctx, CMPIPrincipal).c_str(), CMPI_chars);
  CMPIData count = CMGetArg(in, "Count", &rc);
  // A Count of 0 returns 1, while a missing Count or one of another type returns 0. The largest
  // uint32 wraps round to 0 as well.
  CMPIUint32 result = rc.rc == CMPI_RC_OK && count.type == CMPI_uint32 ? count.value.uint32 + 1 : 0;
  // The method's return value travels through the result; the out-arguments travel separately, in
  // `out`.
  CMReturnData(rslt, &result, CMPI_uint32);
  CMReturnDone(rslt);
  return status(CMPI_RC_OK);
}

// The cleanup here does nothing, so the line in the cleanup log comes from the instance MI alone.
// A lambda without captures converts to the plain function pointer that the table needs.
const CMPIMethodMIFT kMethodFT = {
    CMPICurrentVersion,
    CMPICurrentVersion,
    "methodCimTest",
    [](CMPIMethodMI*, const CMPIContext*, CMPIBoolean) { return status(CMPI_RC_OK); },
    invoke_method,
};
CMPIMethodMI g_method_mi = {nullptr, &kMethodFT};

}  // namespace

extern "C" {

// The broker finds a factory by its symbol, the provider's name followed by _Create_InstanceMI, so
// the name and the C linkage have to stay. Each call puts the list back to w1 and w2 and drops
// whatever earlier requests created or changed.
CMPI_EXPORT CMPIInstanceMI* CimTest_Create_InstanceMI(const CMPIBroker* mb, const CMPIContext*,
                                                      CMPIStatus*) {
  g_broker = mb;
  std::lock_guard lock(g_mutex);
  g_widgets = {{"w1", 1, ""}, {"w2", 2, ""}};
  return &g_instance_mi;
}

CMPI_EXPORT CMPIMethodMI* CimTest_Create_MethodMI(const CMPIBroker* mb, const CMPIContext*,
                                                  CMPIStatus*) {
  // Set here too, so that the method MI works whichever factory runs first, or when this is the
  // only one called. The widgets are left alone.
  g_broker = mb;
  return &g_method_mi;
}

}  // extern "C"
