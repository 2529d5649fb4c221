// What a request asks, as the authorization policy sees it (see
// request.h): the operation, the class it addresses with that class's
// ancestors, a method call's scalar arguments, the keys of the instance it
// addresses, and what a ModifyInstance would change.  Paths, instances and
// arguments are decoded as the operations decode them, so the policy judges
// what the providers would be given.

#include <cmpimacs.h>

#include <algorithm>

#include "bmc/text.h"
#include "cimxml/xml_doc.h"
#include "decode.h"
#include "om/broker.h"
#include "om/recorder.h"
#include "request.h"
#include "value_text.h"

namespace cimxml {

namespace {

// The parameter that names the class of each intrinsic operation that
// takes no ClassName.
struct ClassParameter {
  const char* operation;
  const char* parameter;
};

constexpr ClassParameter kClassParameters[] = {
    {"GetInstance", "InstanceName"},   {"DeleteInstance", "InstanceName"},
    {"CreateInstance", "NewInstance"}, {"ModifyInstance", "ModifiedInstance"},
    {"Associators", "ObjectName"},     {"AssociatorNames", "ObjectName"},
    {"References", "ObjectName"},      {"ReferenceNames", "ObjectName"},
};

// The content of the IPARAMVALUE `name` (nullptr when it is absent or
// NULL).  A parameter given twice is refused by the operation itself.
const xmlNode* parameter(const Request& r, const char* name) {
  for (const xmlNode* p : xml::elements(r.call)) {
    if (!xml::is(p, "IPARAMVALUE") ||
        !bmc::equal_ignoring_case(xml::attribute(p, "NAME").value_or(""), name))
      continue;
    const auto content = xml::elements(p);
    return content.empty() ? nullptr : content.front();
  }
  return nullptr;
}

// The class a value element names: CLASSNAME, INSTANCENAME, INSTANCE, or
// the instance name of a VALUE.NAMEDINSTANCE.
std::string class_named_by(const xmlNode* v) {
  if (xml::is(v, "CLASSNAME")) return xml::attribute(v, "NAME").value_or("");
  if (xml::is(v, "VALUE.NAMEDINSTANCE")) v = xml::child(v, "INSTANCENAME");
  if (xml::is(v, "INSTANCENAME") || xml::is(v, "INSTANCE"))
    return xml::attribute(v, "CLASSNAME").value_or("");
  return {};
}

// The parameter that names what an intrinsic operation addresses.
const xmlNode* addressed(const Request& r) {
  const char* name = "ClassName";
  for (const ClassParameter& c : kClassParameters)
    if (bmc::equal_ignoring_case(c.operation, r.method)) name = c.parameter;
  return parameter(r, name);
}

// The instance name an addressed element holds: INSTANCENAME itself, or
// that of a VALUE.NAMEDINSTANCE; nullptr for a class or an unnamed
// instance.
const xmlNode* instance_name_in(const xmlNode* v) {
  if (xml::is(v, "VALUE.NAMEDINSTANCE")) return xml::child(v, "INSTANCENAME");
  return xml::is(v, "INSTANCENAME") ? v : nullptr;
}

// The class, then its ancestors in the registration.
std::vector<std::string> lineage(const std::string& cls, const om::Registry& registry) {
  std::vector<std::string> out;
  std::string name = cls;
  // Chains were checked for cycles; the bound only guards the loop.
  while (!name.empty() && out.size() <= registry.classes().size()) {
    out.push_back(name);
    const om::ClassEntry* entry = registry.find(name);
    if (!entry) break;
    name = entry->parent;
  }
  return out;
}

std::optional<std::string> text_of(const CMPIData& d) {
  if ((d.state & CMPI_nullValue) || (d.type & CMPI_ARRAY) || !is_text_type(d.type))
    return std::nullopt;
  return scalar_text(d.type, d.value);
}

// The keys of a path that have a text value.
std::vector<Operation::Argument> keys_of(const CMPIObjectPath* path) {
  std::vector<Operation::Argument> out;
  const CMPICount n = path ? CMGetKeyCount(path, nullptr) : 0;
  for (CMPICount i = 0; i < n; ++i) {
    CMPIString* key = nullptr;
    auto text = text_of(CMGetKeyAt(path, i, &key, nullptr));
    if (key && text) out.push_back({CMGetCharPtr(key), std::move(*text)});
  }
  return out;
}

void read_arguments_into(const Request& r, Operation* op, std::string* cls) {
  CMPIObjectPath* path = target_path(r);
  CMPIString* name = CMGetClassName(path, nullptr);
  *cls = name ? CMGetCharPtr(name) : "";
  op->keys = [keys = keys_of(path)] { return keys; };
  CMPIArgs* in = read_arguments(r, path);
  const CMPICount n = CMGetArgCount(in, nullptr);
  for (CMPICount i = 0; i < n; ++i) {
    CMPIString* arg = nullptr;
    const CMPIData d = CMGetArgAt(in, i, &arg, nullptr);
    auto text = text_of(d);
    if (arg && text) op->arguments.push_back({CMGetCharPtr(arg), std::move(*text)});
  }
}

// The texts of a value that is not null, one per element of an array;
// nullopt when some element has none (a reference, an embedded instance).
std::optional<std::vector<std::string>> texts_of(const CMPIData& d) {
  std::vector<std::string> out;
  if (!(d.type & CMPI_ARRAY)) {
    auto text = text_of(d);
    if (!text) return std::nullopt;
    out.push_back(std::move(*text));
    return out;
  }
  if (!d.value.array) return std::nullopt;
  const CMPICount n = CMGetArrayCount(d.value.array, nullptr);
  for (CMPICount i = 0; i < n; ++i) {
    auto text = text_of(CMGetArrayElementAt(d.value.array, i, nullptr));
    if (!text) return std::nullopt;
    out.push_back(std::move(*text));
  }
  return out;
}

// Providers publish texts as chars, clients send them as strings.
CMPIType comparable(CMPIType t) {
  return (t & ~CMPI_ARRAY) == CMPI_chars ? CMPI_string | (t & CMPI_ARRAY) : t;
}

// True only when both are null, or both have the same type and text (each
// element's, for an array): a change is never taken for none.
bool same_value(const CMPIData& a, const CMPIData& b) {
  const bool a_null = a.state & CMPI_nullValue, b_null = b.state & CMPI_nullValue;
  if (a_null || b_null) return a_null && b_null;
  if (comparable(a.type) != comparable(b.type)) return false;
  const auto x = texts_of(a);
  return x && x == texts_of(b);
}

bool is_key(const std::vector<std::string>& keys, const char* name) {
  return std::any_of(keys.begin(), keys.end(),
                     [&](const std::string& k) { return bmc::equal_ignoring_case(k, name); });
}

// The properties of `changed` but the keys whose value is not the one the
// instance at `path` has now (see same_value): every one when it cannot be
// read.
std::vector<std::string> changes_of(const Request& r, const std::string& cls,
                                    const CMPIObjectPath* path, const CMPIInstance* changed) {
  om::Recorder out;
  om::Owned<CMPIContext> ctx(om::new_context(r.principal, 0));
  const bool read = r.manager.get_instance(ctx.get(), path, nullptr, out).ok();
  const auto found = out.instances();
  const CMPIInstance* current = read && !found.empty() ? found.front() : nullptr;
  const auto& keys = r.registry().key_names(cls);
  std::vector<std::string> names;
  const CMPICount n = CMGetPropertyCount(changed, nullptr);
  for (CMPICount i = 0; i < n; ++i) {
    CMPIString* property = nullptr;
    const CMPIData now = CMGetPropertyAt(changed, i, &property, nullptr);
    const char* name = property ? CMGetCharPtr(property) : nullptr;
    if (!name || is_key(keys, name)) continue;
    CMPIStatus rc{CMPI_RC_OK, nullptr};
    const CMPIData before = current ? CMGetProperty(current, name, &rc) : CMPIData{};
    if (!current || rc.rc != CMPI_RC_OK || !same_value(now, before)) names.push_back(name);
  }
  return names;
}

// How to find the properties a ModifyInstance changes: its PropertyList,
// else its instance against the current one.
void read_modification(const Request& r, const std::string& cls, Operation* op) {
  const xmlNode* named = parameter(r, "ModifiedInstance");
  const xmlNode* name =
      xml::is(named, "VALUE.NAMEDINSTANCE") ? xml::child(named, "INSTANCENAME") : nullptr;
  if (!name) return;  // refused by the operation
  CMPIObjectPath* path = read_instance_name(name, r.name_space, r.registry());

  if (const xmlNode* list = parameter(r, "PropertyList"); xml::is(list, "VALUE.ARRAY")) {
    std::vector<std::string> names;
    for (const xmlNode* v : xml::elements(list)) names.push_back(xml::text(v));
    op->changed_properties = [names] { return names; };
    return;
  }
  const xmlNode* instance = xml::child(named, "INSTANCE");
  if (!instance) return;
  const CMPIInstance* changed = read_instance(instance, r.name_space, path, r.registry());
  op->changed_properties = [&r, cls, path, changed] { return changes_of(r, cls, path, changed); };
}

}  // namespace

Operation operation_of(const Request& r) {
  Operation op;
  op.name = r.method;
  op.method_call = !r.intrinsic;
  std::string cls;
  if (op.method_call) {
    read_arguments_into(r, &op, &cls);
  } else {
    const xmlNode* target = addressed(r);
    cls = class_named_by(target);
    // The instance name is read only when a rule asks for its keys.
    if (const xmlNode* name = instance_name_in(target))
      op.keys = [&r, name] {
        return keys_of(read_instance_name(name, r.name_space, r.registry()));
      };
    if (bmc::equal_ignoring_case(r.method, "ModifyInstance")) read_modification(r, cls, &op);
  }
  op.classes = lineage(cls, r.registry());
  return op;
}

}  // namespace cimxml
