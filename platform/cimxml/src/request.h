// One decoded operation request, as the operation code sees it.
#ifndef CIMXML_SRC_REQUEST_H
#define CIMXML_SRC_REQUEST_H

#include <libxml/tree.h>

#include <optional>
#include <string>
#include <vector>

#include "cimxml/authorization.h"
#include "cimxml/declarations.h"
#include "cimxml/xml_writer.h"
#include "om/object_manager.h"

namespace cimxml {

struct Request {
  om::ObjectManager& manager;
  const Declarations* declarations;  // may be null
  std::string principal;
  bool intrinsic = true;
  std::string method;               // intrinsic or extrinsic method name
  std::string name_space;           // of the LOCALNAMESPACEPATH or the target path
  const xmlNode* call = nullptr;    // IMETHODCALL or METHODCALL
  const xmlNode* target = nullptr;  // METHODCALL: LOCALINSTANCEPATH or LOCALCLASSPATH

  const om::Registry& registry() const { return manager.registry(); }
};

// Each runs its method and writes what goes inside IMETHODRESPONSE or
// METHODRESPONSE on success; a failure throws CimError before anything is
// written.
void run_intrinsic(const Request& request, Writer& w);
void run_extrinsic(const Request& request, Writer& w);

// The classes of the request's namespace below `cls` (below none: the
// top-level classes): the direct subclasses, or every descendant when
// `deep`, each parent before its children.  Throws CimError for a
// namespace that is not served (CIM_ERR_INVALID_NAMESPACE) or a class it
// does not know (CIM_ERR_INVALID_CLASS).
std::vector<std::string> subclasses(const Request& request, const std::optional<std::string>& cls,
                                    bool deep);

// A method call's target (LOCALINSTANCEPATH or LOCALCLASSPATH) and its
// in-parameters, typed as extrinsic.cpp says; decoding errors throw
// CimError.
CMPIObjectPath* target_path(const Request& request);
CMPIArgs* read_arguments(const Request& request, const CMPIObjectPath* target);

// What the request asks, for the authorization policy: read with the same
// decoding the operation uses, so that the policy judges exactly what the
// providers would be asked.  Decoding errors throw CimError.
Operation operation_of(const Request& request);

// A CLASS element, the parameters of GetClass already read.
void write_class(const Request& request, Writer& w, const std::string& cls, bool local_only,
                 bool include_qualifiers, bool include_class_origin,
                 const std::optional<std::vector<std::string>>& properties);

}  // namespace cimxml

#endif  // CIMXML_SRC_REQUEST_H
