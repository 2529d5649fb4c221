// The intrinsic methods: reading their IPARAMVALUEs, calling the object
// manager, and writing IRETURNVALUE.

#include <cmpimacs.h>

#include <functional>
#include <map>
#include <optional>
#include <vector>

#include "bmc/text.h"
#include "cimxml/xml_doc.h"
#include "decode.h"
#include "encode.h"
#include "errors.h"
#include "instance_names.h"
#include "om/broker.h"
#include "om/recorder.h"
#include "request.h"
#include "value_text.h"

namespace cimxml {

namespace {

// The IPARAMVALUEs of a call, checked against the names the method takes.
// An IPARAMVALUE without content is the NULL value, which leaves an
// optional parameter at its default.
class Params {
 public:
  // Checks the whole call up front, so an unknown, repeated or many-valued parameter is refused
  // before the method does any work. Only what is in `known` can be looked up later.
  Params(const Request& r, std::initializer_list<const char*> known) : r_(r) {
    for (const xmlNode* p : xml::elements(r.call)) {
      if (!xml::is(p, "IPARAMVALUE")) continue;  // LOCALNAMESPACEPATH
      auto name = xml::attribute(p, "NAME");
      if (!name) invalid_parameter("IPARAMVALUE without NAME");
      const char* canonical = nullptr;
      // Names match in any letter case but are stored in the spelling from `known`: a client's
      // "classname" is filed as "ClassName", which is what the method then asks for.
      for (const char* k : known)
        if (bmc::equal_ignoring_case(k, *name)) canonical = k;
      if (!canonical) invalid_parameter(r.method + " has no parameter " + *name);
      // Counted under the canonical spelling, so "ClassName" and "CLASSNAME" in one call are one
      // parameter given twice.
      if (values_.count(canonical)) invalid_parameter("parameter " + *name + " is given twice");
      const auto content = xml::elements(p);
      if (content.size() > 1) invalid_parameter("parameter " + *name + " holds several values");
      // The entry is made even for a NULL value, so a second IPARAMVALUE of that name is still
      // caught as a repeat.
      values_[canonical] = content.empty() ? nullptr : content[0];
    }
  }

  // Null means left out or given without content; callers cannot tell the two apart. The lookup is
  // case-sensitive, so `name` must be spelled as in the constructor's list. A name missing from
  // that list also yields null, with no error.
  const xmlNode* value(const char* name) const {
    auto it = values_.find(name);
    return it == values_.end() ? nullptr : it->second;
  }

  // The fallback covers only an absent or NULL parameter. One that is present must be a VALUE, and
  // its text goes through the same scalar parser as other CMPI values.
  bool flag(const char* name, bool fallback) const {
    const xmlNode* v = value(name);
    if (!v) return fallback;
    if (!xml::is(v, "VALUE")) invalid_parameter(std::string(name) + " must be a boolean VALUE");
    CMPIValue b = parse_scalar(xml::text(v), CMPI_boolean, name);
    return b.boolean != 0;
  }

  std::string class_name(const char* name) const {
    const xmlNode* v = value(name);
    if (!v) invalid_parameter(r_.method + " needs " + name);
    // A wrong element and a CLASSNAME without NAME both end as nullopt, so one test below refuses
    // them together with an empty name.
    auto cls = xml::is(v, "CLASSNAME") ? xml::attribute(v, "NAME") : std::nullopt;
    if (!cls || cls->empty()) invalid_parameter(std::string(name) + " must be a CLASSNAME");
    return *cls;
  }

  // A CLASSNAME parameter that may be left out.
  std::optional<std::string> optional_class_name(const char* name) const {
    if (!value(name)) return std::nullopt;
    return class_name(name);
  }

  // A string VALUE parameter that may be left out.
  std::optional<std::string> optional_text(const char* name) const {
    const xmlNode* v = value(name);
    if (!v) return std::nullopt;
    if (!xml::is(v, "VALUE")) invalid_parameter(std::string(name) + " must be a VALUE");
    return xml::text(v);
  }

  // Inside this class the name hides the free instance_name, which goes the other way: that one
  // names an instance for the answer, this one reads a path from the request.
  CMPIObjectPath* instance_name(const char* name) const {
    const xmlNode* v = value(name);
    if (!v) invalid_parameter(r_.method + " needs " + name);
    if (!xml::is(v, "INSTANCENAME"))
      invalid_parameter(std::string(name) + " must be an INSTANCENAME");
    return read_instance_name(v, r_.name_space, r_.registry());
  }

  // No list and an empty list differ: without the parameter the result is nullopt, meaning all
  // properties, while a VALUE.ARRAY with no items gives an engaged, empty vector, meaning none of
  // them. Names are kept in the order sent, repeats included.
  PropertyList property_list() const {
    const xmlNode* v = value("PropertyList");
    if (!v) return std::nullopt;
    if (!xml::is(v, "VALUE.ARRAY")) invalid_parameter("PropertyList must be a VALUE.ARRAY");
    std::vector<std::string> names;
    const auto items = xml::elements(v);
    // Each answered property is looked up in the list.
    check_count(items.size(), kMaxProperties, "PropertyList names");
    for (const xmlNode* e : items) {
      if (!xml::is(e, "VALUE")) invalid_parameter("PropertyList holds only VALUE");
      names.push_back(xml::text(e));
    }
    return names;
  }

 private:
  // Held by reference, so a Params must not outlive its request.
  const Request& r_;
  // Keyed by the canonical spelling. The nodes are borrowed from the request's parsed document,
  // and null stands for a NULL value.
  std::map<std::string, const xmlNode*> values_;
};

// A property list as the NULL-terminated array CMPI takes (null for all).
class CList {
 public:
  // Only pointers are stored, into the strings of `list`. The list must therefore outlive this
  // object and stay unchanged, which is why the callers keep it in a local of their own instead of
  // passing a temporary.
  explicit CList(const PropertyList& list) {
    if (!list) return;
    for (const std::string& s : *list) pointers_.push_back(s.c_str());
    // Added for an empty list too. Two names give three pointers, an empty list gives one null
    // pointer, and only a missing list leaves the vector empty, which get() turns into a null
    // array.
    pointers_.push_back(nullptr);
  }
  const char** get() { return pointers_.empty() ? nullptr : pointers_.data(); }

 private:
  std::vector<const char*> pointers_;
};

// Callers use get() on the returned temporary inside the call to the manager. It lives to the end
// of that full expression, so the context lasts as long as the call does.
om::Owned<CMPIContext> context(const Request& r, CMPIFlags flags) {
  return om::Owned<CMPIContext>(om::new_context(r.principal, flags));
}

// The four switches are positional and all bool, so the compiler does not notice a swapped pair.
// For example, (true, true, false, false) gives LocalOnly | DeepInheritance, and all false gives
// 0.
CMPIFlags flags_of(bool local_only, bool deep, bool qualifiers, bool class_origin) {
  return (local_only ? CMPI_FLAG_LocalOnly : 0) | (deep ? CMPI_FLAG_DeepInheritance : 0) |
         (qualifiers ? CMPI_FLAG_IncludeQualifiers : 0) |
         (class_origin ? CMPI_FLAG_IncludeClassOrigin : 0);
}

// Turns a failed status into the exception that carries its code and message. Handlers call this
// before opening IRETURNVALUE, so a failed call leaves no half-written element in the writer.
void check(const om::Status& st) {
  if (!st.ok()) throw CimError{st.rc, st.message};
}

// The path has a namespace and a class but no keys, as the enumerations need. The final null
// declines the status CMPI would report.
CMPIObjectPath* class_path(const Request& r, const std::string& cls) {
  return CMNewObjectPath(om::broker(), r.name_space.c_str(), cls.c_str(), nullptr);
}

void get_instance(const Request& r, Writer& w) {
  Params p(
      r, {"InstanceName", "LocalOnly", "IncludeQualifiers", "IncludeClassOrigin", "PropertyList"});
  CMPIObjectPath* path = p.instance_name("InstanceName");
  // DeepInheritance is not a parameter of this method, so its switch is fixed at false.
  const CMPIFlags flags =
      flags_of(p.flag("LocalOnly", true), false, p.flag("IncludeQualifiers", false),
               p.flag("IncludeClassOrigin", false));
  const PropertyList properties = p.property_list();
  CList list(properties);
  om::Recorder out;
  check(r.manager.get_instance(context(r, flags).get(), path, list.get(), out));
  auto instances = out.instances();
  // A provider can report success and still deliver nothing; the client then gets NOT_FOUND
  // instead of an empty IRETURNVALUE.
  if (instances.empty()) throw CimError{CMPI_RC_ERR_NOT_FOUND, "the provider returned no instance"};
  w.start("IRETURNVALUE");
  // Just the first instance is answered, however many were recorded. The property list is applied
  // again in writing, so the answer does not depend on the provider having honoured it.
  write_instance(w, instances.front(), properties);
  w.end();
}

void enumerate_instances(const Request& r, Writer& w) {
  Params p(r, {"ClassName", "LocalOnly", "DeepInheritance", "IncludeQualifiers",
               "IncludeClassOrigin", "PropertyList"});
  CMPIObjectPath* cls = class_path(r, p.class_name("ClassName"));
  const CMPIFlags flags =
      flags_of(p.flag("LocalOnly", true), p.flag("DeepInheritance", true),
               p.flag("IncludeQualifiers", false), p.flag("IncludeClassOrigin", false));
  const PropertyList properties = p.property_list();
  CList list(properties);
  om::Recorder out;
  check(r.manager.enumerate_instances(context(r, flags).get(), cls, list.get(), out));
  w.start("IRETURNVALUE");
  for (const CMPIInstance* inst : out.instances()) {
    w.start("VALUE.NAMEDINSTANCE");
    // The path goes through instance_name because a provider's own path may lack keys or a
    // namespace, and the client needs both to address the instance later.
    write_instance_name(w, instance_name(inst, r.name_space, r.registry()));
    write_instance(w, inst, properties);
    w.end();
  }
  w.end();
}

void enumerate_instance_names(const Request& r, Writer& w) {
  Params p(r, {"ClassName"});
  CMPIObjectPath* cls = class_path(r, p.class_name("ClassName"));
  om::Recorder out;
  check(r.manager.enumerate_instance_names(context(r, 0).get(), cls, out));
  w.start("IRETURNVALUE");
  // Written as the provider gave them: with no instance at hand there are no properties from which
  // to complete missing keys.
  for (const CMPIObjectPath* path : out.paths()) write_instance_name(w, path);
  w.end();
}

void create_instance(const Request& r, Writer& w) {
  Params p(r, {"NewInstance"});
  const xmlNode* node = p.value("NewInstance");
  if (!xml::is(node, "INSTANCE")) invalid_parameter("NewInstance must be an INSTANCE");
  // No path is passed, since the new instance has no name yet; modify_instance passes the one the
  // client sent.
  CMPIInstance* inst = read_instance(node, r.name_space, nullptr, r.registry());
  // The path the provider gets names the new instance by its key properties.
  CMPIObjectPath* path = CMGetObjectPath(inst, nullptr);
  complete_keys(path, inst, r.registry());
  // CMGetObjectPath hands out a copy, so keys added to `path` reach the instance only by setting
  // it back. Without this the provider would see different names in its two arguments.
  CMSetObjectPath(inst, path);
  om::Recorder out;
  check(r.manager.create_instance(context(r, 0).get(), path, inst, out));
  auto paths = out.paths();
  w.start("IRETURNVALUE");
  // A provider that returns no path is taken to have kept the name it was given, so the completed
  // path is the answer.
  write_instance_name(w, paths.empty() ? path : paths.front());
  w.end();
}

void modify_instance(const Request& r, Writer& w) {
  (void)w;  // a modification answers nothing but its status
  Params p(r, {"ModifiedInstance", "IncludeQualifiers", "PropertyList"});
  const xmlNode* named = p.value("ModifiedInstance");
  if (!xml::is(named, "VALUE.NAMEDINSTANCE"))
    invalid_parameter("ModifiedInstance must be a VALUE.NAMEDINSTANCE");
  const xmlNode* name = xml::child(named, "INSTANCENAME");
  const xmlNode* instance = xml::child(named, "INSTANCE");
  if (!name || !instance)
    invalid_parameter("ModifiedInstance needs an INSTANCENAME and an INSTANCE");
  CMPIObjectPath* path = read_instance_name(name, r.name_space, r.registry());
  // The class is stated in both halves and must agree, ignoring case. A missing attribute compares
  // as empty, so a class named in one half only is also refused.
  if (!bmc::equal_ignoring_case(xml::attribute(name, "CLASSNAME").value_or(""),
                                xml::attribute(instance, "CLASSNAME").value_or("")))
    invalid_parameter("ModifiedInstance names two classes");
  // The instance is read onto the client's path, so both arguments of the call below name the same
  // object.
  CMPIInstance* inst = read_instance(instance, r.name_space, path, r.registry());
  const PropertyList properties = p.property_list();
  CList list(properties);
  // IncludeQualifiers defaults to true here but to false when instances are read. The other
  // switches are not parameters of this method.
  const CMPIFlags flags = flags_of(false, false, p.flag("IncludeQualifiers", true), false);
  om::Recorder out;
  check(r.manager.modify_instance(context(r, flags).get(), path, inst, list.get(), out));
}

void delete_instance(const Request& r, Writer& w) {
  (void)w;
  Params p(r, {"InstanceName"});
  CMPIObjectPath* path = p.instance_name("InstanceName");
  om::Recorder out;
  check(r.manager.delete_instance(context(r, 0).get(), path, out));
}

// The host the paths of associated objects name: the object manager
// answers only for itself.
constexpr const char* kHost = "localhost";

// The names of the objects associated with ObjectName (an instance; class
// associations are not served), as the object manager answers them.
std::vector<const CMPIObjectPath*> associated_names(const Request& r, const Params& p,
                                                    om::Recorder& out) {
  // Tested before instance_name, which would refuse a CLASSNAME as an invalid parameter and hide
  // that the operation itself is not supported.
  if (xml::is(p.value("ObjectName"), "CLASSNAME"))
    throw CimError{CMPI_RC_ERR_NOT_SUPPORTED, "associations of classes are not served"};
  CMPIObjectPath* path = p.instance_name("ObjectName");
  const auto association = p.optional_class_name("AssocClass");
  const auto result_class = p.optional_class_name("ResultClass");
  const auto role = p.optional_text("Role");
  const auto result_role = p.optional_text("ResultRole");
  // Takes the optional by reference because the pointer leads into the caller's string; with a
  // by-value parameter it would dangle on return. The four optionals are named locals so that they
  // last through the call.
  auto c_str = [](const std::optional<std::string>& s) { return s ? s->c_str() : nullptr; };
  check(r.manager.associator_names(context(r, 0).get(), path, c_str(association),
                                   c_str(result_class), c_str(role), c_str(result_role), out));
  // The recorder belongs to the caller, so what it holds is still there while the caller writes
  // these paths.
  return out.paths();
}

void associator_names(const Request& r, Writer& w) {
  // Must list each name associated_names asks for, as one left out here would be refused when a
  // client sends it.
  Params p(r, {"ObjectName", "AssocClass", "ResultClass", "Role", "ResultRole"});
  om::Recorder out;
  const auto names = associated_names(r, p, out);
  w.start("IRETURNVALUE");
  for (const CMPIObjectPath* path : names) {
    w.start("OBJECTPATH");
    write_full_instance_path(w, path, kHost, r.name_space);
    w.end();
  }
  w.end();
}

// Each associated object read from its provider; one that cannot be read
// (gone since it was associated) is left out.
void associators(const Request& r, Writer& w) {
  Params p(r, {"ObjectName", "AssocClass", "ResultClass", "Role", "ResultRole", "IncludeQualifiers",
               "IncludeClassOrigin", "PropertyList"});
  om::Recorder names_out;
  // The names keep a recorder of their own, apart from the one each object is read into.
  const auto names = associated_names(r, p, names_out);
  const CMPIFlags flags = flags_of(false, false, p.flag("IncludeQualifiers", false),
                                   p.flag("IncludeClassOrigin", false));
  const PropertyList properties = p.property_list();
  CList list(properties);
  w.start("IRETURNVALUE");
  for (const CMPIObjectPath* path : names) {
    // A fresh recorder for each path, so that front() below is this object's instance and not one
    // left from an earlier round.
    om::Recorder out;
    // IRETURNVALUE is already open, so a failure is skipped and not thrown: of three names with
    // one unreadable, two objects are written and the call still succeeds.
    if (!r.manager.get_instance(context(r, flags).get(), path, list.get(), out).ok()) continue;
    auto instances = out.instances();
    if (instances.empty()) continue;
    w.start("VALUE.OBJECTWITHPATH");
    write_full_instance_path(w, path, kHost, r.name_space);
    write_instance(w, instances.front(), properties);
    w.end();
  }
  w.end();
}

void get_class(const Request& r, Writer& w) {
  Params p(r,
           {"ClassName", "LocalOnly", "IncludeQualifiers", "IncludeClassOrigin", "PropertyList"});
  // All parameters are read before the writer is touched, so a bad one is refused with nothing
  // written.
  const std::string cls = p.class_name("ClassName");
  const bool local_only = p.flag("LocalOnly", true);
  const bool qualifiers = p.flag("IncludeQualifiers", true);
  const bool class_origin = p.flag("IncludeClassOrigin", false);
  const PropertyList properties = p.property_list();
  w.start("IRETURNVALUE");
  write_class(r, w, cls, local_only, qualifiers, class_origin, properties);
  w.end();
}

// DSP0200's defaults: direct subclasses only, each class with only what
// its own declaration names, with qualifiers and without class origins.
void enumerate_classes(const Request& r, Writer& w) {
  Params p(
      r, {"ClassName", "DeepInheritance", "LocalOnly", "IncludeQualifiers", "IncludeClassOrigin"});
  // Without ClassName this stays nullopt and is passed on as such, leaving subclasses to choose
  // the starting point.
  const auto cls = p.optional_class_name("ClassName");
  const bool deep = p.flag("DeepInheritance", false);
  const bool local_only = p.flag("LocalOnly", true);
  const bool qualifiers = p.flag("IncludeQualifiers", true);
  const bool class_origin = p.flag("IncludeClassOrigin", false);
  const std::vector<std::string> names = subclasses(r, cls, deep);
  w.start("IRETURNVALUE");
  // The method takes no PropertyList, so nullopt asks for each class's properties unfiltered.
  for (const std::string& name : names)
    write_class(r, w, name, local_only, qualifiers, class_origin, std::nullopt);
  w.end();
}

void enumerate_class_names(const Request& r, Writer& w) {
  Params p(r, {"ClassName", "DeepInheritance"});
  const auto cls = p.optional_class_name("ClassName");
  const std::vector<std::string> names = subclasses(r, cls, p.flag("DeepInheritance", false));
  w.start("IRETURNVALUE");
  for (const std::string& name : names) {
    w.start("CLASSNAME");
    w.attribute("NAME", name);
    w.end();
  }
  w.end();
}

// Every handler shares this signature so that one table can hold them, which is why those that
// write no answer still take a Writer.
struct Intrinsic {
  const char* name;
  void (*run)(const Request&, Writer&);
};

// A new method needs a handler and a row here; whatever has no row is answered as not supported.
// Whole names are compared, so the order of rows does not matter.
constexpr Intrinsic kIntrinsics[] = {
    {"GetInstance", get_instance},
    {"EnumerateInstances", enumerate_instances},
    {"EnumerateInstanceNames", enumerate_instance_names},
    {"CreateInstance", create_instance},
    {"ModifyInstance", modify_instance},
    {"DeleteInstance", delete_instance},
    {"AssociatorNames", associator_names},
    {"Associators", associators},
    {"GetClass", get_class},
    {"EnumerateClasses", enumerate_classes},
    {"EnumerateClassNames", enumerate_class_names},
};

}  // namespace

// The method name matches in any letter case. A CimError thrown by a handler is not caught here
// and goes on to the caller, as does the one for an unknown method.
void run_intrinsic(const Request& r, Writer& w) {
  for (const Intrinsic& m : kIntrinsics)
    if (bmc::equal_ignoring_case(m.name, r.method)) return m.run(r, w);
  throw CimError{CMPI_RC_ERR_NOT_SUPPORTED, "intrinsic method " + r.method + " is not supported"};
}

}  // namespace cimxml
