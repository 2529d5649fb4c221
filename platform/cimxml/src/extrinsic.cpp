// Extrinsic method calls: the target path, the in-parameters typed by
// PARAMTYPE, by the class declarations or by their element, the call, and
// RETURNVALUE and the out-parameters.

#include <cmpimacs.h>

#include <vector>

#include "bmc/text.h"
#include "cimxml/xml_doc.h"
#include "decode.h"
#include "encode.h"
#include "errors.h"
#include "om/broker.h"
#include "om/recorder.h"
#include "request.h"
#include "value_text.h"

namespace cimxml {

namespace {

// The declaration of `method` in `cls` or its nearest ancestor that
// declares it.
const MethodDecl* declared_method(const Request& r, const std::string& cls,
                                  const std::string& method) {
  return r.declarations ? r.declarations->method(cls, method, r.registry()) : nullptr;
}

const FeatureDecl* declared_parameter(const MethodDecl* m, std::string_view name) {
  if (!m) return nullptr;
  for (const FeatureDecl& p : m->parameters)
    if (bmc::equal_ignoring_case(p.name, name)) return &p;
  return nullptr;
}

// The type a PARAMVALUE is read as: its PARAMTYPE (the array flag from its
// content), else the declared type, else what its content element implies;
// a string that holds an instance is read as an embedded instance.
CMPIType parameter_type(const xmlNode* param, const xmlNode* content, const FeatureDecl* decl,
                        const std::string& name) {
  if (auto type = xml::attribute(param, "PARAMTYPE")) {
    auto t = type_from_name(*type);
    if (!t) invalid_parameter("parameter " + name + " has unknown PARAMTYPE '" + *type + "'");
    const bool array = content
                           ? (xml::is(content, "VALUE.ARRAY") || xml::is(content, "VALUE.REFARRAY"))
                           : (decl && decl->array);
    // A string that holds an instance (said by the value or the
    // declaration) is read as one.
    const bool embedded = xml::attribute(param, "EmbeddedObject") || (decl && decl->embedded);
    return (*t == CMPI_string && embedded ? CMPI_instance : *t) | (array ? CMPI_ARRAY : 0);
  }
  if (decl)
    return (decl->embedded && decl->type == CMPI_string ? CMPI_instance : decl->type) |
           (decl->array ? CMPI_ARRAY : 0);
  if (!content) return CMPI_string;
  auto implied = implied_type(content);
  if (!implied)
    invalid_parameter("parameter " + name + " holds " + std::string(xml::name(content)));
  return *implied;
}

}  // namespace

CMPIArgs* read_arguments(const Request& r, const CMPIObjectPath* target) {
  CMPIString* cls = CMGetClassName(target, nullptr);
  const MethodDecl* decl = declared_method(r, cls ? CMGetCharPtr(cls) : "", r.method);
  CMPIArgs* in = CMNewArgs(om::broker(), nullptr);
  std::vector<std::string> seen;
  const auto parts = xml::elements(r.call);
  check_count(parts.size(), kMaxParameters + 1, "METHODCALL parameters");
  for (const xmlNode* p : parts) {
    if (p == r.target) continue;
    if (!xml::is(p, "PARAMVALUE"))
      invalid_parameter("METHODCALL holds " + std::string(xml::name(p)));
    auto name = xml::attribute(p, "NAME");
    if (!name || name->empty()) invalid_parameter("PARAMVALUE without NAME");
    for (const std::string& s : seen)
      if (bmc::equal_ignoring_case(s, *name))
        invalid_parameter("parameter " + *name + " is given twice");
    seen.push_back(*name);
    const auto content = xml::elements(p);
    if (content.size() > 1) invalid_parameter("parameter " + *name + " holds several values");
    const xmlNode* value = content.empty() ? nullptr : content[0];
    const CMPIType type = parameter_type(p, value, declared_parameter(decl, *name), *name);
    Decoded d = read_value(value, type, r.name_space, r.registry(), "parameter " + *name);
    CMAddArg(in, name->c_str(), d.null ? nullptr : &d.value, d.type);
  }
  return in;
}

CMPIObjectPath* target_path(const Request& r) {
  if (xml::is(r.target, "LOCALINSTANCEPATH"))
    return read_instance_name(xml::child(r.target, "INSTANCENAME"), r.name_space, r.registry());
  const xmlNode* cls = xml::child(r.target, "CLASSNAME");
  auto name = xml::attribute(cls, "NAME");
  if (!name || name->empty()) invalid_parameter("LOCALCLASSPATH without CLASSNAME");
  return CMNewObjectPath(om::broker(), r.name_space.c_str(), name->c_str(), nullptr);
}

void run_extrinsic(const Request& r, Writer& w) {
  CMPIObjectPath* path = target_path(r);
  CMPIArgs* in = read_arguments(r, path);
  CMPIArgs* out = CMNewArgs(om::broker(), nullptr);
  om::Recorder result;
  om::Owned<CMPIContext> ctx(om::new_context(r.principal, 0));
  om::Status st = r.manager.invoke_method(ctx.get(), path, r.method.c_str(), in, out, result);
  if (!st.ok()) throw CimError{st.rc, st.message};
  auto returned = result.data();
  if (!returned.empty()) write_return_value(w, returned.front());
  CMPICount n = CMGetArgCount(out, nullptr);
  for (CMPICount i = 0; i < n; ++i) {
    CMPIString* name = nullptr;
    CMPIData d = CMGetArgAt(out, i, &name, nullptr);
    const char* text = name ? CMGetCharPtr(name) : nullptr;
    if (text) write_param_value(w, text, d);
  }
}

}  // namespace cimxml
