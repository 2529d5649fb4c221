// The subscription tests' provider "OmInd": built against our CMPI header
// only, loaded as the product's providers are.
//
//   CIM_IndicationFilter     fixed filters by Name: "all", "critical",
//                            "sensor", "cimv2" (SourceNamespace root/cimv2),
//                            "broken" (a query that does not parse) and
//                            "cql" (another query language)
//   CIM_ListenerDestination  fixed destinations by Name: "listener",
//                            "listener2" and "listener3" (http URLs ending
//                            in their Name), "mail" ("UID:2") and "secure"
//                            (an https URL)
//                            Both classes list their names; while told to
//                            fail (as a provider whose BMC does not answer)
//                            a get answers not found and a listing fails.
//   CIM_AlertIndication      the indication provider: it records every
//                            call as one line ("authorize CIM_AlertIndication
//                            <query> <owner>", "activate ... first=1", ...)
//                            and refuses to authorize while told to.
//
// OmInd_Calls hands the test the recorded lines (joined with '\n') and
// forgets them; OmInd_Refuse(1) makes authorizeFilter refuse; OmInd_Fail(1)
// makes the filters and destinations fail.

#include <cmpimacs.h>
#include <strings.h>

#include <mutex>
#include <string>

namespace {

// Plays a CMPI instance and indication provider with fixed answers, so that a test can see what it
// was asked. The two factory functions at the end store the broker and hand out static structures
// whose tables lead to the functions here. Instance calls answer from the fixed names unless
// g_fail is set, and indication calls leave a line in g_calls. The test steers it through plain C
// functions that change the same globals under g_mutex. A factory has to run before any call that
// builds a CMPI object, since those use g_broker.
const CMPIBroker* g_broker;
// Guards the recorded text and the two switches, which a test may touch while the object manager
// is calling the provider. It is not recursive, so a function holding it must not call record() or
// failing().
std::mutex g_mutex;
std::string g_calls;
// Owns the characters OmInd_Calls last returned, so that clearing g_calls does not take them from
// the caller.
std::string g_returned;
bool g_refuse = false;
bool g_fail = false;

// One row of kFilters. The source is what the filter watches, given out as SourceNamespace; it is
// not the namespace the filter itself is read from.
struct Filter {
  const char* name;
  const char* query;
  const char* language;
  const char* source;
};
// Used for listing; get() recognises destinations by its own comparisons, so a new name needs a
// change in both places.
constexpr const char* kDestinations[] = {"listener", "listener2", "listener3", "mail", "secure"};

bool failing() {
  std::lock_guard lock(g_mutex);
  return g_fail;
}

constexpr Filter kFilters[] = {
    {"all", "SELECT * FROM CIM_AlertIndication", "WQL", "root/interop"},
    {"critical", "select * from CIM_AlertIndication where PerceivedSeverity=6", "WQL",
     "root/interop"},
    {"sensor", "select * from CIM_AlertIndication where AlertingManagedElement=01:0E", "WQL",
     "root/interop"},
    {"cimv2", "SELECT * FROM CIM_AlertIndication", "WQL", "root/cimv2"},
    {"broken", "SELECT * FROM", "WQL", "root/interop"},
    {"cql", "SELECT * FROM CIM_AlertIndication", "DMTF:CQL", "root/interop"},
};

// Turns a null string, or one without characters, into an empty one, and copies the characters so
// the result does not depend on the CMPIString.
std::string text(CMPIString* s) {
  const char* p = s ? CMGetCharPtr(s) : nullptr;
  return p ? p : "";
}

// The newline ends a line rather than separating two, so the calls "a" and "b" read back as
// "a\nb\n".
void record(const std::string& line) {
  std::lock_guard lock(g_mutex);
  g_calls += line + "\n";
}

CMPIStatus ok() { return CMPIStatus{CMPI_RC_OK, nullptr}; }

CMPIStatus get(CMPIInstanceMI*, const CMPIContext*, const CMPIResult* rslt,
               const CMPIObjectPath* op, const char**) {
  const std::string cls = text(CMGetClassName(op, nullptr));
  const std::string ns = text(CMGetNameSpace(op, nullptr));
  const std::string name = text(CMGetKey(op, "Name", nullptr).value.string);
  // The same code as for an unknown name below, so a caller cannot tell an outage from a deleted
  // object by a get alone; the listing fails with a different code.
  if (failing()) return CMPIStatus{CMPI_RC_ERR_NOT_FOUND, nullptr};
  CMPIObjectPath* path = CMNewObjectPath(g_broker, ns.c_str(), cls.c_str(), nullptr);
  CMAddKey(path, "Name", name.c_str(), CMPI_chars);
  CMPIInstance* inst = CMNewInstance(g_broker, path, nullptr);
  CMSetProperty(inst, "Name", name.c_str(), CMPI_chars);
  bool found = false;
  // CIM class names ignore case. A class other than this one is taken as a destination in the
  // branches that follow.
  if (strcasecmp(cls.c_str(), "CIM_IndicationFilter") == 0) {
    for (const Filter& f : kFilters)
      if (name == f.name) {
        CMSetProperty(inst, "Query", f.query, CMPI_chars);
        CMSetProperty(inst, "QueryLanguage", f.language, CMPI_chars);
        CMSetProperty(inst, "SourceNamespace", f.source, CMPI_chars);
        found = true;
      }
  } else if (name == "mail") {
    CMSetProperty(inst, "Destination", "UID:2", CMPI_chars);
    found = true;
  } else if (name == "secure") {
    CMSetProperty(inst, "Destination", "https://127.0.0.1:1/secure", CMPI_chars);
    found = true;
  } else if (name.rfind("listener", 0) == 0 && name.size() <= 9) {
    // The limit of 9 admits "listener" (8 characters) and one more: "listener2" matches,
    // "listener10" does not. The name ends the URL, which lets a test tell the destinations apart.
    CMSetProperty(inst, "Destination", ("http://127.0.0.1:1/" + name).c_str(), CMPI_chars);
    found = true;
  }
  // Leaves before anything is put in the result, so the half-filled instance built above does not
  // reach the caller.
  if (!found) return CMPIStatus{CMPI_RC_ERR_NOT_FOUND, nullptr};
  CMReturnInstance(rslt, inst);
  CMReturnDone(rslt);
  return ok();
}

// Reads no arguments. The wrappers below exist because the function table needs exact parameter
// types, which this signature does not have.
CMPIStatus not_supported(...) { return CMPIStatus{CMPI_RC_ERR_NOT_SUPPORTED, nullptr}; }

CMPIStatus cleanup(CMPIInstanceMI*, const CMPIContext*, CMPIBoolean) { return ok(); }
CMPIStatus names(CMPIInstanceMI*, const CMPIContext*, const CMPIResult* rslt,
                 const CMPIObjectPath* op) {
  // An error rather than an empty list: an empty list would say that the filters and destinations
  // are gone.
  if (failing())
    return CMPIStatus{CMPI_RC_ERR_FAILED,
                      CMNewString(g_broker, "the BMC does not answer", nullptr)};
  const std::string cls = text(CMGetClassName(op, nullptr));
  // Returns one path with the class spelled as the caller wrote it and in the namespace that was
  // asked for.
  auto name = [&](const char* n) {
    CMPIObjectPath* path =
        CMNewObjectPath(g_broker, text(CMGetNameSpace(op, nullptr)).c_str(), cls.c_str(), nullptr);
    CMAddKey(path, "Name", n, CMPI_chars);
    CMReturnObjectPath(rslt, path);
  };
  if (strcasecmp(cls.c_str(), "CIM_IndicationFilter") == 0)
    for (const Filter& f : kFilters) name(f.name);
  else
    for (const char* d : kDestinations) name(d);
  CMReturnDone(rslt);
  return ok();
}
CMPIStatus all(CMPIInstanceMI*, const CMPIContext*, const CMPIResult*, const CMPIObjectPath*,
               const char**) {
  // Whole instances are had by listing the names and then getting them one by one.
  return not_supported();
}
CMPIStatus create(CMPIInstanceMI*, const CMPIContext*, const CMPIResult*, const CMPIObjectPath*,
                  const CMPIInstance*) {
  return not_supported();
}
CMPIStatus modify(CMPIInstanceMI*, const CMPIContext*, const CMPIResult*, const CMPIObjectPath*,
                  const CMPIInstance*, const char**) {
  return not_supported();
}
CMPIStatus remove(CMPIInstanceMI*, const CMPIContext*, const CMPIResult*, const CMPIObjectPath*) {
  return not_supported();
}
CMPIStatus query(CMPIInstanceMI*, const CMPIContext*, const CMPIResult*, const CMPIObjectPath*,
                 const char*, const char*) {
  return not_supported();
}

std::string filter_text(const CMPISelectExp* filter) {
  // The expression is asked for its text through its own function table; a null filter is written
  // as "(none)" so that the recorded line keeps its shape.
  return filter ? text(filter->ft->getString(filter, nullptr)) : "(none)";
}

CMPIStatus ind_cleanup(CMPIIndicationMI*, const CMPIContext*, CMPIBoolean) { return ok(); }
CMPIStatus authorize(CMPIIndicationMI*, const CMPIContext*, const CMPISelectExp* filter,
                     const char* cls, const CMPIObjectPath*, const char* owner) {
  // Recorded before the switch is looked at, so a refused request shows in the calls too. A null
  // owner leaves nothing after "owner=".
  record(std::string("authorize ") + cls + " " + filter_text(filter) +
         " owner=" + (owner ? owner : ""));
  // Taken only now because record() locks the same mutex; locking before that call would deadlock.
  std::lock_guard lock(g_mutex);
  return g_refuse ? CMPIStatus{CMPI_RC_ERR_ACCESS_DENIED, CMNewString(g_broker, "not you", nullptr)}
                  : ok();
}
CMPIStatus must_poll(CMPIIndicationMI*, const CMPIContext*, const CMPISelectExp*, const char*,
                     const CMPIObjectPath*) {
  // Leaves no line, so a comparison of the recorded calls does not show whether this was asked.
  return CMPIStatus{CMPI_RC_ERR_NOT_SUPPORTED, nullptr};
}
CMPIStatus activate(CMPIIndicationMI*, const CMPIContext*, const CMPISelectExp* filter,
                    const char* cls, const CMPIObjectPath* op, CMPIBoolean first) {
  // The namespace comes from the object path, not from the filter, and shows which one the object
  // manager activates the filter for.
  record(std::string("activate ") + cls + " " + filter_text(filter) +
         " ns=" + text(CMGetNameSpace(op, nullptr)) + " first=" + (first ? "1" : "0"));
  return ok();
}
CMPIStatus deactivate(CMPIIndicationMI*, const CMPIContext*, const CMPISelectExp* filter,
                      const char* cls, const CMPIObjectPath*, CMPIBoolean last) {
  record(std::string("deactivate ") + cls + " " + filter_text(filter) +
         " last=" + (last ? "1" : "0"));
  return ok();
}
// Fills both the enable and the disable entry of the indication table, as neither has anything to
// do.
CMPIStatus enable(CMPIIndicationMI*, const CMPIContext*) { return ok(); }

// Filled by position. The functions all and get have the same type, as do names and remove, so a
// swapped pair would compile and answer the wrong operation.
CMPIInstanceMIFT g_instance_ft = {CMPICurrentVersion,
                                  CMPICurrentVersion,
                                  "instanceOmInd",
                                  cleanup,
                                  names,
                                  all,
                                  get,
                                  create,
                                  modify,
                                  remove,
                                  query};
// The handle stays null because the state is in the globals; one structure is enough however often
// the factory is called.
CMPIInstanceMI g_instance_mi = {nullptr, &g_instance_ft};
CMPIIndicationMIFT g_indication_ft = {
    CMPICurrentVersion, CMPICurrentVersion, "IndicationOmInd", ind_cleanup, authorize,
    must_poll,          activate,           deactivate,        enable,      enable};
CMPIIndicationMI g_indication_mi = {nullptr, &g_indication_ft};

}  // namespace

extern "C" {

// CMPI finds this factory by name, the provider's name followed by _Create_InstanceMI, so the C
// linkage and the default visibility are both needed.
__attribute__((visibility("default"))) CMPIInstanceMI* OmInd_Create_InstanceMI(
    const CMPIBroker* broker, const CMPIContext*, CMPIStatus*) {
  g_broker = broker;
  return &g_instance_mi;
}

__attribute__((visibility("default"))) CMPIIndicationMI* OmInd_Create_IndicationMI(
    const CMPIBroker* broker, const CMPIContext*, CMPIStatus*) {
  // Set here as well as in the other factory, so that it does not matter which one runs first.
  g_broker = broker;
  return &g_indication_mi;
}

__attribute__((visibility("default"))) const char* OmInd_Calls() {
  std::lock_guard lock(g_mutex);
  // Copied and cleared under one lock, so a line recorded meanwhile is in this answer or the next,
  // not lost. The pointer holds until the next call, so the caller copies the text first.
  g_returned = g_calls;
  g_calls.clear();
  return g_returned.c_str();
}

__attribute__((visibility("default"))) void OmInd_Refuse(int refuse) {
  std::lock_guard lock(g_mutex);
  // Stays as set until the next call; the flag belongs to the loaded library, not to one test.
  g_refuse = refuse != 0;
}

__attribute__((visibility("default"))) void OmInd_Fail(int fail) {
  std::lock_guard lock(g_mutex);
  g_fail = fail != 0;
}
}
