// The object manager's test provider "OmTest": built against our CMPI
// header only, loaded exactly as the product's providers are.
//
//   OmTest_Parent  instances p1 (Value 1) and p2 (Value 2); method Add(A, B)
//                  returning Sum and echoing the context's CMPIPrincipal and
//                  CMPIInitNameSpace; Name "denied" answers access denied.
//   OmTest_Child   instances c1, c2, c3 (Values 10, 20, 30).  The provider
//                  answers only for the class its request path names, so a
//                  parent enumeration sees children only when the object
//                  manager calls it once per class.
//   OmTest_Reentrant  instance r1, made while serving the request by asking
//                  the broker for OmTest_Child.Name="c1" and for every
//                  OmTest_Parent (re-entering this same library); r1 carries
//                  c1's Value and the number of parents seen.  Instance
//                  "broken" asks for a child that does not exist and passes
//                  the broker's status on.
//   OmTest_ParentChild  association: p1 -> c1, p2 -> c2, c3.
//   Get of the name "echo" (a parent or a child) answers CMPI_RC_ERR_NOT_FOUND with the
//   key names and the property list it was given, as spelled: "keys A,B;
//   properties C,D" ("properties *" for no list).
// Create, modify and delete work on an in-memory list that each instance
// factory call resets.

#include <cmpimacs.h>
#include <strings.h>

#include <mutex>
#include <string>
#include <vector>

#include "omtest_stats.h"

namespace {

// Each factory stores the broker it was given, so the last factory call wins. make_path,
// make_instance and status() with a message create their objects through it, so none of them may
// run before a factory has.
const CMPIBroker* g_broker;
// Nothing in this provider sets the counters back; they add up for as long as the library stays
// loaded.
OmTestStats g_stats;

// Class and name together identify a record. The class is compared without case and the name with
// case, and cls keeps the spelling it was stored with, which is what returned paths show.
struct Record {
  std::string cls;
  std::string name;
  CMPIUint32 value;
};

// Guards g_records. It must not be held across an up-call: the broker re-enters this library on
// behalf of OmTest_Reentrant, and the nested request would lock this non-recursive mutex again.
std::mutex g_mutex;
std::vector<Record> g_records;

// Replaces the whole list, so records created, changed or deleted earlier leave no trace. The
// order given here is also the order of enumeration.
void reset_records() {
  std::lock_guard lock(g_mutex);
  g_records = {{"OmTest_Parent", "p1", 1},
               {"OmTest_Parent", "p2", 2},
               {"OmTest_Child", "c1", 10},
               {"OmTest_Child", "c2", 20},
               {"OmTest_Child", "c3", 30}};
}

// Ignores case and is meant for class names; instance names are compared with == instead.
bool same(const std::string& a, const char* b) { return strcasecmp(a.c_str(), b) == 0; }

// An empty message gives a null message pointer and makes no string, so a bare return code needs
// no broker.
CMPIStatus status(CMPIrc rc, const std::string& message = {}) {
  CMPIStatus st = {rc, message.empty() ? nullptr : CMNewString(g_broker, message.c_str(), nullptr)};
  return st;
}

// Turns a null string or null character pointer into "", because a std::string must not be built
// from a null pointer.
std::string text(CMPIString* s) {
  const char* p = s ? CMGetCharPtr(s) : nullptr;
  return p ? p : "";
}

std::string class_of(const CMPIObjectPath* op) { return text(CMGetClassName(op, nullptr)); }
std::string ns_of(const CMPIObjectPath* op) { return text(CMGetNameSpace(op, nullptr)); }

// A missing key, or one that is not a string, gives "". None of the five starting records has that
// name, so get, modify and delete then end in NOT_FOUND unless a nameless record was created.
std::string name_key(const CMPIObjectPath* op) {
  CMPIStatus rc;
  CMPIData key = CMGetKey(op, "Name", &rc);
  return rc.rc == CMPI_RC_OK && key.type == CMPI_string ? text(key.value.string) : "";
}

// The key names of a path and a property list, as given.
std::string echo(const CMPIObjectPath* op, const char** properties) {
  std::string out = "keys ";
  const CMPICount keys = CMGetKeyCount(op, nullptr);
  for (CMPICount i = 0; i < keys; ++i) {
    CMPIString* key = nullptr;
    CMGetKeyAt(op, i, &key, nullptr);
    // The comma goes before each key but the first: i = 0 adds "A", i = 1 adds ",B".
    out += (i ? "," : "") + text(key);
  }
  out += "; properties ";
  // A null list means all properties and prints "*"; a list that is present but empty prints
  // nothing after "properties ".
  if (!properties) return out + "*";
  for (const char** p = properties; *p; ++p) out += (p == properties ? "" : ",") + std::string(*p);
  return out;
}

// Name is the only key, the same one name_key reads, so a path returned by an enumeration can be
// passed straight back to get, modify or delete.
CMPIObjectPath* make_path(const std::string& ns, const std::string& cls, const std::string& name) {
  CMPIObjectPath* op = CMNewObjectPath(g_broker, ns.c_str(), cls.c_str(), nullptr);
  CMAddKey(op, "Name", name.c_str(), CMPI_chars);
  return op;
}

CMPIInstance* make_instance(const std::string& ns, const Record& r, const char** properties) {
  CMPIInstance* inst = CMNewInstance(g_broker, make_path(ns, r.cls, r.name), nullptr);
  const char* keys[] = {"Name", nullptr};
  // The filter must be in place before the properties are set, since it decides which of the later
  // calls take effect. Name is listed as a key and so stays in any case: for c1 with the list
  // {"Value"}, Name and Value remain and Extra is dropped.
  if (properties) CMSetPropertyFilter(inst, properties, keys);
  CMSetProperty(inst, "Name", r.name.c_str(), CMPI_chars);
  CMSetProperty(inst, "Value", &r.value, CMPI_uint32);
  // Only children carry Extra, so they differ from parents in their properties and not just in
  // their values.
  if (same(r.cls, "OmTest_Child")) CMSetProperty(inst, "Extra", "child", CMPI_chars);
  return inst;
}

// The records of the request's class (copied: the list may change while a
// request runs).
std::vector<Record> records_of(const std::string& cls) {
  // The lock lasts only for the copy, and callers build and return results without it. Only the
  // exact class matches, never a subclass; a class without records gives an empty vector, which
  // the enumerations answer with OK and no results.
  std::lock_guard lock(g_mutex);
  std::vector<Record> out;
  for (const Record& r : g_records)
    if (same(r.cls, cls.c_str())) out.push_back(r);
  return out;
}

// r1: built from two up-calls into this same library.
CMPIStatus reentrant_instance(const CMPIContext* ctx, const std::string& ns,
                              const std::string& child_name, CMPIInstance** out) {
  // A failed step returns its status unchanged and leaves *out untouched, so callers must check
  // the code before they use the instance.
  CMPIStatus rc = {CMPI_RC_OK, nullptr};
  CMPIInstance* child =
      CBGetInstance(g_broker, ctx, make_path(ns, "OmTest_Child", child_name), nullptr, &rc);
  if (rc.rc != CMPI_RC_OK) return rc;
  // With the starting list this is 10 for c1.
  CMPIData value = CMGetProperty(child, "Value", &rc);
  if (rc.rc != CMPI_RC_OK) return rc;
  // An enumeration path names only the class, so no key is added. For OmTest_Parent itself this
  // provider returns 2 records from the starting list; children raise the count only if the object
  // manager asks for their class too.
  CMPIObjectPath* parents = CMNewObjectPath(g_broker, ns.c_str(), "OmTest_Parent", nullptr);
  CMPIEnumeration* all = CBEnumInstances(g_broker, ctx, parents, nullptr, &rc);
  if (rc.rc != CMPI_RC_OK) return rc;
  CMPIUint32 count = 0;
  while (CMHasNext(all, nullptr)) {
    // The element itself is not needed, but fetching it moves the enumeration on; without this
    // call the loop would not end.
    CMGetNext(all, nullptr);
    ++count;
  }
  CMPIInstance* inst = CMNewInstance(g_broker, make_path(ns, "OmTest_Reentrant", "r1"), nullptr);
  CMSetProperty(inst, "Name", "r1", CMPI_chars);
  CMSetProperty(inst, "ChildValue", &value.value.uint32, CMPI_uint32);
  CMSetProperty(inst, "FamilyCount", &count, CMPI_uint32);
  *out = inst;
  return rc;
}

// Shared by the three function tables, so it counts MIs and not libraries: cleaning up all three
// adds 3. A terminating cleanup is counted in both fields.
CMPIStatus cleanup(CMPIBoolean terminating) {
  ++g_stats.cleanups;
  if (terminating) ++g_stats.terminating_cleanups;
  return status(CMPI_RC_OK);
}

// ---- instance MI -----------------------------------------------------------

CMPIStatus enum_names(CMPIInstanceMI*, const CMPIContext*, const CMPIResult* rslt,
                      const CMPIObjectPath* op) {
  // For r1 the path repeats the class as the request spelled it; the other paths use the spelling
  // kept in the record.
  const std::string cls = class_of(op), ns = ns_of(op);
  if (same(cls, "OmTest_Reentrant")) {
    CMReturnObjectPath(rslt, make_path(ns, cls, "r1"));
  } else {
    for (const Record& r : records_of(cls)) CMReturnObjectPath(rslt, make_path(ns, r.cls, r.name));
  }
  CMReturnDone(rslt);
  return status(CMPI_RC_OK);
}

CMPIStatus enum_instances(CMPIInstanceMI*, const CMPIContext* ctx, const CMPIResult* rslt,
                          const CMPIObjectPath* op, const char** properties) {
  const std::string cls = class_of(op), ns = ns_of(op);
  if (same(cls, "OmTest_Reentrant")) {
    CMPIInstance* inst = nullptr;
    // r1 depends on c1 here too: once c1 has been deleted, this enumeration fails with the status
    // of that lookup and returns no instance.
    CMPIStatus rc = reentrant_instance(ctx, ns, "c1", &inst);
    if (rc.rc != CMPI_RC_OK) return rc;
    CMReturnInstance(rslt, inst);
  } else {
    for (const Record& r : records_of(cls))
      CMReturnInstance(rslt, make_instance(ns, r, properties));
  }
  CMReturnDone(rslt);
  return status(CMPI_RC_OK);
}

CMPIStatus get_instance(CMPIInstanceMI*, const CMPIContext* ctx, const CMPIResult* rslt,
                        const CMPIObjectPath* op, const char** properties) {
  const std::string cls = class_of(op), ns = ns_of(op), name = name_key(op);
  if (same(cls, "OmTest_Reentrant")) {
    // Other names are refused here, before any up-call is made.
    if (name != "r1" && name != "broken") return status(CMPI_RC_ERR_NOT_FOUND);
    CMPIInstance* inst = nullptr;
    // No starting record is called "nosuch", so for "broken" the nested get fails and its status
    // is what the caller receives.
    CMPIStatus rc = reentrant_instance(ctx, ns, name == "r1" ? "c1" : "nosuch", &inst);
    if (rc.rc != CMPI_RC_OK) return rc;
    CMReturnInstance(rslt, inst);
    CMReturnDone(rslt);
    return rc;
  }
  // Both special names are checked before the records, so a created record called "denied" or
  // "echo" could not be fetched by name.
  if (name == "denied") return status(CMPI_RC_ERR_ACCESS_DENIED, "denied by the test provider");
  // The text travels in the status message, because a failed get has no instance to carry it.
  if (name == "echo") return status(CMPI_RC_ERR_NOT_FOUND, echo(op, properties));
  for (const Record& r : records_of(cls)) {
    if (r.name == name) {
      CMReturnInstance(rslt, make_instance(ns, r, properties));
      CMReturnDone(rslt);
      return status(CMPI_RC_OK);
    }
  }
  return status(CMPI_RC_ERR_NOT_FOUND, "no " + cls + " named " + name);
}

CMPIStatus create_instance(CMPIInstanceMI*, const CMPIContext*, const CMPIResult* rslt,
                           const CMPIObjectPath* op, const CMPIInstance* inst) {
  CMPIStatus rc;
  // The name comes from the instance's property, not from a key of the path; the path supplies
  // only the class and namespace.
  CMPIData name = CMGetProperty(inst, "Name", &rc);
  if (rc.rc != CMPI_RC_OK || name.type != CMPI_string)
    return status(CMPI_RC_ERR_INVALID_PARAMETER, "Name is required");
  // Value is optional: if it is missing or has another type than uint32, the record gets 0.
  CMPIData value = CMGetProperty(inst, "Value", &rc);
  Record record{class_of(op), text(name.value.string),
                rc.rc == CMPI_RC_OK && value.type == CMPI_uint32 ? value.value.uint32 : 0};
  {
    // The search and the insertion share one lock, so two simultaneous creates of the same name
    // cannot both succeed. The block ends before the result is returned.
    std::lock_guard lock(g_mutex);
    for (const Record& r : g_records)
      if (same(r.cls, record.cls.c_str()) && r.name == record.name)
        return status(CMPI_RC_ERR_ALREADY_EXISTS, record.name + " exists");
    g_records.push_back(record);
  }
  CMReturnObjectPath(rslt, make_path(ns_of(op), record.cls, record.name));
  CMReturnDone(rslt);
  return status(CMPI_RC_OK);
}

CMPIStatus modify_instance(CMPIInstanceMI*, const CMPIContext*, const CMPIResult* rslt,
                           const CMPIObjectPath* op, const CMPIInstance* inst, const char**) {
  const std::string cls = class_of(op), name = name_key(op);
  CMPIStatus rc;
  // Value is the only thing that can change, and it is checked before the record is looked up: a
  // wrong type for an unknown name reports TYPE_MISMATCH, not NOT_FOUND. The property list is not
  // consulted.
  CMPIData value = CMGetProperty(inst, "Value", &rc);
  if (rc.rc != CMPI_RC_OK || value.type != CMPI_uint32)
    return status(CMPI_RC_ERR_TYPE_MISMATCH, "Value must be a uint32");
  std::lock_guard lock(g_mutex);
  for (Record& r : g_records) {
    if (same(r.cls, cls.c_str()) && r.name == name) {
      r.value = value.value.uint32;
      CMReturnDone(rslt);
      return status(CMPI_RC_OK);
    }
  }
  return status(CMPI_RC_ERR_NOT_FOUND, "no " + cls + " named " + name);
}

CMPIStatus delete_instance(CMPIInstanceMI*, const CMPIContext*, const CMPIResult* rslt,
                           const CMPIObjectPath* op) {
  const std::string cls = class_of(op), name = name_key(op);
  std::lock_guard lock(g_mutex);
  for (auto it = g_records.begin(); it != g_records.end(); ++it) {
    if (same(it->cls, cls.c_str()) && it->name == name) {
      // Erasing invalidates the iterator, so the function must return from here and not continue
      // the loop.
      g_records.erase(it);
      CMReturnDone(rslt);
      return status(CMPI_RC_OK);
    }
  }
  return status(CMPI_RC_ERR_NOT_FOUND, "no " + cls + " named " + name);
}

CMPIStatus exec_query(CMPIInstanceMI*, const CMPIContext*, const CMPIResult*, const CMPIObjectPath*,
                      const char*, const char*) {
  return status(CMPI_RC_ERR_NOT_SUPPORTED, "queries are not supported");
}

// The entries are matched by position, so their order must follow the declaration of
// CMPIInstanceMIFT. The lambda captures nothing, which is what lets it convert to a plain function
// pointer.
const CMPIInstanceMIFT kInstanceFT = {
    CMPICurrentVersion,
    CMPICurrentVersion,
    "instanceOmTest",
    [](CMPIInstanceMI*, const CMPIContext*, CMPIBoolean terminating) {
      return cleanup(terminating);
    },
    enum_names,
    enum_instances,
    get_instance,
    create_instance,
    modify_instance,
    delete_instance,
    exec_query,
};
// The handle is null because the state lives in this namespace's variables; every instance factory
// call returns this same object.
CMPIInstanceMI g_instance_mi = {nullptr, &kInstanceFT};

// ---- method MI ---------------------------------------------------------------

CMPIStatus invoke_method(CMPIMethodMI*, const CMPIContext* ctx, const CMPIResult* rslt,
                         const CMPIObjectPath*, const char* method, const CMPIArgs* in,
                         CMPIArgs* out) {
  // The object path is not looked at, so Add behaves the same for any class or instance it is
  // called on.
  if (strcasecmp(method, "Add") != 0)
    return status(CMPI_RC_ERR_METHOD_NOT_FOUND, std::string("no method ") + method);
  CMPIStatus rc;
  CMPIUint32 terms[2];
  const char* names[2] = {"A", "B"};
  for (int i = 0; i < 2; ++i) {
    // The type must be exactly uint32; an argument of another type is reported as missing, just
    // like an absent one.
    CMPIData arg = CMGetArg(in, names[i], &rc);
    if (rc.rc != CMPI_RC_OK || arg.type != CMPI_uint32)
      return status(CMPI_RC_ERR_INVALID_PARAMETER, std::string("missing argument ") + names[i]);
    terms[i] = arg.value.uint32;
  }
  // Unsigned arithmetic wraps: 4294967295 + 2 gives 1.
  CMPIUint32 sum = terms[0] + terms[1];
  CMAddArg(out, "Sum", &sum, CMPI_uint32);
  // Echo what the request context told us.
  for (const char* entry : {CMPIPrincipal, CMPIInitNameSpace}) {
    // An entry the context lacks is skipped without failing the call, so a caller sees its absence
    // as a missing output argument.
    CMPIData value = CMGetContextEntry(ctx, entry, &rc);
    if (rc.rc == CMPI_RC_OK) CMAddArg(out, entry, &value.value, value.type);
  }
  // This is the method's own return value; the sum travels separately as an output argument.
  CMPIUint32 result = 0;
  CMReturnData(rslt, &result, CMPI_uint32);
  CMReturnDone(rslt);
  return status(CMPI_RC_OK);
}

const CMPIMethodMIFT kMethodFT = {
    CMPICurrentVersion,
    CMPICurrentVersion,
    "methodOmTest",
    [](CMPIMethodMI*, const CMPIContext*, CMPIBoolean terminating) { return cleanup(terminating); },
    invoke_method,
};
CMPIMethodMI g_method_mi = {nullptr, &kMethodFT};

// ---- association MI --------------------------------------------------------

CMPIStatus associator_names(CMPIAssociationMI*, const CMPIContext*, const CMPIResult* rslt,
                            const CMPIObjectPath* op, const char*, const char* result_class,
                            const char*, const char*) {
  const std::string ns = ns_of(op), name = name_key(op);
  // The links are fixed by name and do not consult g_records, so p1 still leads to c1 after c1 was
  // deleted. They run from parent to child only: a child's path, or a result class other than
  // OmTest_Child, gives OK with no paths.
  if (same(class_of(op), "OmTest_Parent") &&
      (!result_class || strcasecmp(result_class, "OmTest_Child") == 0)) {
    std::vector<std::string> children;
    if (name == "p1") children = {"c1"};
    if (name == "p2") children = {"c2", "c3"};
    for (const std::string& child : children)
      CMReturnObjectPath(rslt, make_path(ns, "OmTest_Child", child));
  }
  CMReturnDone(rslt);
  return status(CMPI_RC_OK);
}

CMPIStatus not_supported() { return status(CMPI_RC_ERR_NOT_SUPPORTED); }

// Matched by position like the other tables; of the four association operations only the names of
// associators are answered.
const CMPIAssociationMIFT kAssociationFT = {
    CMPICurrentVersion,
    CMPICurrentVersion,
    "associationOmTest",
    [](CMPIAssociationMI*, const CMPIContext*, CMPIBoolean terminating) {
      return cleanup(terminating);
    },
    [](CMPIAssociationMI*, const CMPIContext*, const CMPIResult*, const CMPIObjectPath*,
       const char*, const char*, const char*, const char*,
       const char**) { return not_supported(); },
    associator_names,
    [](CMPIAssociationMI*, const CMPIContext*, const CMPIResult*, const CMPIObjectPath*,
       const char*, const char*, const char**) { return not_supported(); },
    [](CMPIAssociationMI*, const CMPIContext*, const CMPIResult*, const CMPIObjectPath*,
       const char*, const char*) { return not_supported(); },
};
CMPIAssociationMI g_association_mi = {nullptr, &kAssociationFT};

}  // namespace

extern "C" {

// The exported name is the provider name followed by "_Create_InstanceMI", and C linkage keeps it
// findable by that name. Only this factory resets the records.
CMPI_EXPORT CMPIInstanceMI* OmTest_Create_InstanceMI(const CMPIBroker* mb, const CMPIContext*,
                                                     CMPIStatus*) {
  g_broker = mb;
  ++g_stats.instance_factories;
  reset_records();
  return &g_instance_mi;
}

// Leaves the records alone, so loading the method MI does not disturb instances already changed.
CMPI_EXPORT CMPIMethodMI* OmTest_Create_MethodMI(const CMPIBroker* mb, const CMPIContext*,
                                                 CMPIStatus*) {
  g_broker = mb;
  ++g_stats.method_factories;
  return &g_method_mi;
}

CMPI_EXPORT CMPIAssociationMI* OmTest_Create_AssociationMI(const CMPIBroker* mb, const CMPIContext*,
                                                           CMPIStatus*) {
  g_broker = mb;
  ++g_stats.association_factories;
  return &g_association_mi;
}

// Hands out the live counters and not a copy: later calls show through the pointer, which must not
// be used once the library is unloaded.
CMPI_EXPORT const OmTestStats* OmTest_Stats(void) { return &g_stats; }

}  // extern "C"
