// The CIM-XML front of the object manager: one DSP0200 operation request
// (its CIM headers and its DSP0201 body) in, one answer out, run through
// om::ObjectManager.
//
// Served: the intrinsic methods GetInstance, EnumerateInstances,
// EnumerateInstanceNames, CreateInstance, ModifyInstance, DeleteInstance,
// AssociatorNames and Associators (of instances; each associated object is
// read from its provider, and paths name the host "localhost") and
// GetClass (which clients such as wbemcli ask before a create or a method
// call), and extrinsic method calls.  Any other intrinsic method
// answers CIM_ERR_NOT_SUPPORTED.  A provider's status code and message
// reach the client unchanged in an ERROR element; the request's flags
// (LocalOnly, DeepInheritance, IncludeQualifiers, IncludeClassOrigin) reach
// the providers as CMPIInvocationFlags and the authenticated user as
// CMPIPrincipal.
//
// Requests that are not CIM operations at all are refused at the HTTP level
// as DSP0200 prescribes: 400 with CIMError "unsupported-operation" (missing
// or unknown CIMOperation), "request-not-well-formed" (not XML),
// "request-not-valid" (not a CIM message), "header-mismatch" (CIMMethod or
// CIMObject missing or not matching the body); 501 with
// "unsupported-protocol-version", "unsupported-cim-version",
// "unsupported-dtd-version" or "multiple-requests-unsupported".
//
// Instance names: a provider's path is completed from the class's
// registered key properties (see om/registry.h) when it lacks some.
// Untyped method parameters are typed from the class declarations when the
// method is declared there, else passed as strings.
//
// Authorization: with a Policy, every request is judged against it, with
// the caller's privilege, once it is read and before any provider is asked
// to carry it out; a refusal is answered CIM_ERR_ACCESS_DENIED with the
// policy's message and changes nothing (no provider is asked, but for the
// read of the caller's own account that a ModifyInstance of it sent
// without a property list needs to be judged).  Without a Policy, every
// request is served.
//
// A Front holds no request state; handle() may run on many threads at once.
#ifndef CIMXML_FRONT_H
#define CIMXML_FRONT_H

#include <optional>
#include <string>
#include <string_view>

#include "cimxml/authorization.h"
#include "cimxml/declarations.h"
#include "om/object_manager.h"

namespace cimxml {

// The CIM headers of a request, as they arrived (CIMObject already
// URL-decoded); nullopt for a header that is absent.
struct OperationHeaders {
  std::optional<std::string> operation;         // CIMOperation
  std::optional<std::string> method;            // CIMMethod
  std::optional<std::string> object;            // CIMObject
  std::optional<std::string> protocol_version;  // CIMProtocolVersion
  bool batch = false;                           // CIMBatch present
};

struct Answer {
  int http_status = 200;
  std::string body;          // the CIM-XML response; empty for a refusal
  std::string cim_error;     // CIMError header value; empty when none
  std::string refusal = {};  // the policy's message when it refused the request, for the log
};

class Front {
 public:
  // All must outlive the front; `declarations` and `policy` may be null.
  Front(om::ObjectManager& manager, const Declarations* declarations,
        const Policy* policy = nullptr);

  // Runs one request of `caller` (whose user name is the providers'
  // principal) in a RequestScope of its own; once the request's objects
  // are freed, a large request's memory goes back to the system
  // (cimxml/heap_return.h).  Never throws.
  Answer handle(const OperationHeaders& headers, std::string_view body,
                const Caller& caller) const noexcept;

  // The answer to a request whose deadline of `seconds` passed before it
  // was carried out: its response document holding a CIM_ERR_FAILED error
  // that says so (or the refusal the head of its body calls for).  Reads
  // only the body's head (up to the method call's start tag) and builds no
  // tree, so it costs little beyond one linear pass over the body.  Never
  // throws.
  Answer deadline_passed(const OperationHeaders& headers, std::string_view body,
                         unsigned seconds) const noexcept;

  // The refusal the headers alone call for (CIMOperation,
  // CIMProtocolVersion, CIMBatch), so that a server can answer before it
  // reads a body; nullopt when they are acceptable.
  static std::optional<Answer> check_headers(const OperationHeaders& headers);

 private:
  // What handle() does before it gives the memory back.
  Answer serve(const OperationHeaders& headers, std::string_view body,
               const Caller& caller) const noexcept;

  om::ObjectManager& manager_;
  const Declarations* declarations_;
  const Policy* policy_;
};

}  // namespace cimxml

#endif  // CIMXML_FRONT_H
