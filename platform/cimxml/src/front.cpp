// The front's request cycle: header checks, the parse, the message
// envelope, the method, and the response envelope (see cimxml/front.h).

#include "cimxml/front.h"

#include <new>

#include "bmc/text.h"
#include "cimxml/heap_return.h"
#include "cimxml/xml_doc.h"
#include "decode.h"
#include "encode.h"
#include "errors.h"
#include "request.h"

namespace cimxml {

namespace {

// Sorts the outcome of a request into two kinds of answer. A failed header check or a
// ProtocolError ends as a bodiless HTTP refusal, while a CimError raised once the envelope is
// known ends as HTTP 200 with an ERROR element under the request's message ID. serve() works on a
// parsed tree and runs the method; deadline_passed() scans just the head of the body for what a
// late answer needs. Both fill an Envelope and answer through respond(), and both turn other
// exceptions into a 500.
Answer refusal(int status, std::string cim_error) {
  return Answer{status, "", std::move(cim_error)};
}

// "2.x" style versions: true when the major number is `major`.
bool major_is(const std::string& version, char major) {
  // "2" and "2.3" pass for major '2'; "20.1" fails because its second character is not a dot, and
  // an empty version fails on the size test.
  return version.size() >= 1 && version[0] == major && (version.size() == 1 || version[1] == '.');
}

std::string required_attribute(const xmlNode* node, const char* name) {
  auto value = xml::attribute(node, name);
  if (!value || value->empty()) not_valid(std::string(xml::name(node)) + " without " + name);
  return *value;
}

// The one element child of `node`, or a protocol error.
const xmlNode* only_child(const xmlNode* node) {
  auto children = xml::elements(node);
  if (children.size() != 1) not_valid(std::string(xml::name(node)) + " must hold one element");
  return children[0];
}

// call and target point into the parsed document and are valid only while it lives. read_head()
// leaves them null and the namespace empty, so its envelope is enough for check_method_header()
// and respond() but not for check_against_body().
struct Envelope {
  std::string message_id;
  const xmlNode* call = nullptr;
  const xmlNode* target = nullptr;
  bool intrinsic = true;
  std::string method;
  std::string name_space;
};

// The checks of the CIM and MESSAGE elements and of the request kind,
// given their attributes (`required` refuses one that is absent or empty).
template <class Required>
void check_cim(Required&& required) {
  // The callback hides where attributes come from, so the tree reader and the start-tag scanner
  // apply the same version rules. It throws by itself when the attribute is missing, so the result
  // needs no test.
  if (!major_is(required("CIMVERSION"), '2'))
    throw ProtocolError{501, "unsupported-cim-version", "CIMVERSION"};
  if (!major_is(required("DTDVERSION"), '2'))
    throw ProtocolError{501, "unsupported-dtd-version", "DTDVERSION"};
}

template <class Required>
std::string check_message(Required&& required) {
  std::string id = required("ID");
  if (!major_is(required("PROTOCOLVERSION"), '1'))
    throw ProtocolError{501, "unsupported-protocol-version", "PROTOCOLVERSION"};
  return id;
}

void check_request_kind(std::string_view name) {
  // A batch is a known but unsupported kind and gets a 501 with its own CIMError; any other wrong
  // name is a 400.
  if (name == "MULTIREQ") throw ProtocolError{501, "multiple-requests-unsupported", "MULTIREQ"};
  if (name != "SIMPLEREQ") not_valid("MESSAGE holds no SIMPLEREQ");
}

// CIM / MESSAGE / SIMPLEREQ / (IMETHODCALL | METHODCALL).
Envelope read_envelope(const xmlDoc* doc) {
  const xmlNode* cim = xmlDocGetRootElement(const_cast<xmlDoc*>(doc));
  if (!xml::is(cim, "CIM")) not_valid("the document is not a CIM element");
  check_cim([&](const char* name) { return required_attribute(cim, name); });
  const xmlNode* message = only_child(cim);
  if (!xml::is(message, "MESSAGE")) not_valid("CIM holds no MESSAGE");
  Envelope e;
  e.message_id = check_message([&](const char* name) { return required_attribute(message, name); });
  const xmlNode* request = only_child(message);
  check_request_kind(xml::name(request));
  for (const xmlNode* c : xml::elements(request)) {
    if (xml::is(c, "CORRELATOR")) continue;
    // A call already found makes a second one an error, so a SIMPLEREQ with two calls is refused,
    // not half carried out. CORRELATOR elements are passed over wherever they stand.
    if (e.call || !(xml::is(c, "IMETHODCALL") || xml::is(c, "METHODCALL")))
      not_valid("SIMPLEREQ must hold one IMETHODCALL or METHODCALL");
    e.call = c;
  }
  if (!e.call) not_valid("SIMPLEREQ holds no method call");
  e.intrinsic = xml::is(e.call, "IMETHODCALL");
  e.method = required_attribute(e.call, "NAME");
  const auto parts = xml::elements(e.call);
  // A CimError can be answered in a response only after the envelope is complete. Raised here it
  // would reach the catch-all in serve() and become a 500, so it is turned into a 400 instead. The
  // not_valid() calls inside throw ProtocolError, which passes this handler untouched.
  try {
    if (e.intrinsic) {
      if (parts.empty() || !xml::is(parts[0], "LOCALNAMESPACEPATH"))
        not_valid("IMETHODCALL must start with LOCALNAMESPACEPATH");
      e.name_space = read_namespace(parts[0]);
      for (std::size_t i = 1; i < parts.size(); ++i)
        if (!xml::is(parts[i], "IPARAMVALUE")) not_valid("IMETHODCALL holds only IPARAMVALUE");
    } else {
      if (parts.empty() ||
          !(xml::is(parts[0], "LOCALINSTANCEPATH") || xml::is(parts[0], "LOCALCLASSPATH")))
        not_valid("METHODCALL must start with LOCALINSTANCEPATH or LOCALCLASSPATH");
      e.target = parts[0];
      e.name_space = read_namespace(xml::child(e.target, "LOCALNAMESPACEPATH"));
    }
  } catch (const CimError& error) {
    not_valid(error.message);
  }
  return e;
}

// The head of the envelope, up to the method call's start tag, read without
// building a tree: what an answer needs (the message ID, the method), not
// the call's content.
Envelope read_head(std::string_view body) {
  Envelope e;
  bool call = false;
  xml::scan_start_tags(body,
                       [&](std::string_view name, int depth, const xml::AttributeOf& attribute) {
                         // Throws for an absent or empty attribute, as required_attribute() does
                         // for the tree, so both readers refuse with the same kind of error.
                         auto required = [&](const char* a) {
                           std::optional<std::string> value = attribute(a);
                           if (!value || value->empty())
                             not_valid(std::string(name) + " without " + a);
                           return *value;
                         };
                         // Depth stands for the place in the envelope: CIM is 0, MESSAGE 1,
                         // SIMPLEREQ 2 and the call 3. The checks therefore run in document order,
                         // and an outer error is reported before an inner one.
                         switch (depth) {
                           case 0:
                             if (name != "CIM") not_valid("the document is not a CIM element");
                             check_cim(required);
                             return true;
                           case 1:
                             if (name != "MESSAGE") not_valid("CIM holds no MESSAGE");
                             e.message_id = check_message(required);
                             return true;
                           case 2:
                             check_request_kind(name);
                             return true;
                           case 3:
                             if (name == "CORRELATOR") return true;
                             if (name != "IMETHODCALL" && name != "METHODCALL")
                               not_valid("SIMPLEREQ must hold one IMETHODCALL or METHODCALL");
                             e.intrinsic = name == "IMETHODCALL";
                             e.method = required("NAME");
                             call = true;
                             // Returning false ends the scan at the call's start tag, so the time
                             // spent does not grow with the parameters that follow.
                             return false;
                           default:
                             return true;  // within a CORRELATOR
                         }
                       });
  // Reached without a call when the scan ends early in the envelope, for example when SIMPLEREQ is
  // empty or holds nothing but a CORRELATOR.
  if (!call) not_valid("SIMPLEREQ holds no method call");
  return e;
}

void check_method_header(const OperationHeaders& h, const Envelope& e) {
  // A missing CIMMethod counts as a mismatch, not as a header left out by choice.
  if (!h.method || !bmc::equal_ignoring_case(*h.method, e.method))
    throw ProtocolError{400, "header-mismatch", "CIMMethod"};
}

// Trims the ends only: "/root/cimv2/" becomes "root/cimv2". The result is a view into the caller's
// string and must not outlive it.
std::string_view trim_slashes(std::string_view s) {
  while (!s.empty() && s.front() == '/') s.remove_prefix(1);
  while (!s.empty() && s.back() == '/') s.remove_suffix(1);
  return s;
}

// CIMMethod must name the called method, CIMObject its namespace
// (intrinsic) or its namespace and class (extrinsic: "ns:Class[.keys]").
void check_against_body(const OperationHeaders& h, const Envelope& e) {
  check_method_header(h, e);
  if (!h.object) throw ProtocolError{400, "header-mismatch", "CIMObject"};
  std::string_view object = *h.object;
  if (e.intrinsic) {
    if (!bmc::equal_ignoring_case(trim_slashes(object), trim_slashes(e.name_space)))
      throw ProtocolError{400, "header-mismatch", "CIMObject"};
    return;
  }
  // "root/cimv2:CIM_Fan.Id=1" splits into the namespace "root/cimv2" and, once the keys are cut at
  // the dot, the class "CIM_Fan". Without a colon the whole value is the namespace and the class
  // stays empty, which does not match a named target class.
  const std::size_t colon = object.find(':');
  const std::string_view ns = object.substr(0, colon);
  std::string_view cls = colon == object.npos ? std::string_view() : object.substr(colon + 1);
  cls = cls.substr(0, cls.find('.'));
  const xmlNode* name = xml::is(e.target, "LOCALINSTANCEPATH")
                            ? xml::child(e.target, "INSTANCENAME")
                            : xml::child(e.target, "CLASSNAME");
  // The class name sits in a different attribute by element: NAME on CLASSNAME, CLASSNAME on
  // INSTANCENAME. If it is absent, the comparison uses an empty string.
  const std::string target_class =
      xml::attribute(name, xml::is(name, "CLASSNAME") ? "NAME" : "CLASSNAME").value_or("");
  if (!bmc::equal_ignoring_case(trim_slashes(ns), trim_slashes(e.name_space)) ||
      !bmc::equal_ignoring_case(cls, target_class))
    throw ProtocolError{400, "header-mismatch", "CIMObject"};
}

// The response document around `content` (the method's result, or ERROR).
template <class Content>
std::string respond(const Envelope& e, Content&& content) {
  // The Writer is local, so when content throws halfway the partial document is dropped with it.
  // The caller can then call respond() again for an ERROR without traces of the failed result.
  Writer w;
  w.start("CIM");
  w.attribute("CIMVERSION", "2.0");
  w.attribute("DTDVERSION", "2.0");
  w.start("MESSAGE");
  w.attribute("ID", e.message_id);
  w.attribute("PROTOCOLVERSION", "1.0");
  w.start("SIMPLERSP");
  w.start(e.intrinsic ? "IMETHODRESPONSE" : "METHODRESPONSE");
  w.attribute("NAME", e.method);
  content(w);
  return w.finish();
}

}  // namespace

// Both pointers may be null: without a policy no call is refused by serve(), and without
// declarations an extrinsic call's parameters are typed by PARAMTYPE or by their content.
Front::Front(om::ObjectManager& manager, const Declarations* declarations, const Policy* policy)
    : manager_(manager), declarations_(declarations), policy_(policy) {}

// Needs no body, so a request can be turned away before it is parsed; nullopt means go on. An
// absent protocol version is accepted, but an absent operation is refused.
std::optional<Answer> Front::check_headers(const OperationHeaders& h) {
  if (!h.operation || !bmc::equal_ignoring_case(*h.operation, "MethodCall"))
    return refusal(400, "unsupported-operation");
  if (h.protocol_version && !major_is(*h.protocol_version, '1'))
    return refusal(501, "unsupported-protocol-version");
  if (h.batch) return refusal(501, "multiple-requests-unsupported");
  return std::nullopt;
}

Answer Front::deadline_passed(const OperationHeaders& headers, std::string_view body,
                              unsigned seconds) const noexcept {
  try {
    // The header checks come first here as in serve(), so a request with bad headers gets the same
    // refusal whether or not it was late.
    if (auto refused = check_headers(headers)) return *refused;
    const Envelope e = read_head(body);
    check_method_header(headers, e);
    const std::string message =
        "the request was not carried out within its deadline of " + std::to_string(seconds) + " s";
    // The caller gets a regular response with CMPI_RC_ERR_FAILED, which its CIM client can match
    // to the request by message ID.
    return Answer{200, respond(e, [&](Writer& w) { write_error(w, CMPI_RC_ERR_FAILED, message); }),
                  ""};
  } catch (const ProtocolError& error) {
    return refusal(error.http_status, error.cim_error);
  } catch (...) {
    // The function is noexcept, so an exception escaping from here, even one for lack of memory,
    // would end the process.
    return refusal(500, "");
  }
}

Answer Front::handle(const OperationHeaders& headers, std::string_view body,
                     const Caller& caller) const noexcept {
  Answer a = serve(headers, body, caller);
  // Called after serve() has returned, when the parsed document and the request scope are already
  // gone. The request and answer sizes together are the measure passed on.
  give_back_after(body.size() + a.body.size());
  return a;
}

Answer Front::serve(const OperationHeaders& headers, std::string_view body,
                    const Caller& caller) const noexcept {
  try {
    if (auto refused = check_headers(headers)) return *refused;
    // Declared before the document and the request so that it is destroyed after them.
    om::RequestScope scope;
    // doc has to stay in this block until the method has run, because the envelope and the request
    // hold pointers to its nodes.
    xml::Doc doc = xml::parse(body, xml::kRequestLimits);
    const Envelope e = read_envelope(doc.get());
    check_against_body(headers, e);
    Request request{manager_, declarations_, caller.user, e.intrinsic,
                    e.method, e.name_space,  e.call,      e.target};
    // From here on the message ID and method are known, so a CimError can be answered inside a
    // response. The inner handler must therefore come before the outer ones, where it would become
    // a 500.
    try {
      std::optional<std::string> refused;
      // The policy is asked before the method runs, so a refused call has no effect on the managed
      // objects.
      if (policy_) refused = policy_->refusal(caller, operation_of(request));
      if (refused) {
        auto error = [&](Writer& w) { write_error(w, CMPI_RC_ERR_ACCESS_DENIED, *refused); };
        Answer a{200, respond(e, error), ""};
        // The text is moved only after respond() has finished, since the error lambda reads it
        // through a reference.
        a.refusal = std::move(*refused);
        return a;
      }
      return Answer{200,
                    respond(e,
                            [&](Writer& w) {
                              if (e.intrinsic)
                                run_intrinsic(request, w);
                              else
                                run_extrinsic(request, w);
                            }),
                    ""};
    } catch (const CimError& error) {
      return Answer{200, respond(e, [&](Writer& w) { write_error(w, error.rc, error.message); }),
                    ""};
    }
  } catch (const ProtocolError& error) {
    // The status and CIMError value go out; error.detail is left out of the answer.
    return refusal(error.http_status, error.cim_error);
  } catch (...) {
    return refusal(500, "");
  }
}

}  // namespace cimxml
