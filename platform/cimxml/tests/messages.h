// CIM-XML request texts and response inspection for the front's tests and
// the object manager program's end-to-end tests.
#ifndef CIMXML_TESTS_MESSAGES_H
#define CIMXML_TESTS_MESSAGES_H

#include <libxml/parser.h>
#include <libxml/xpath.h>

#include <string>
#include <vector>

namespace cimxml_test {

// Request texts are built from the inside out by joining strings: class_name and instance_name
// make the values, iparam wraps them, and imethod or method_call puts the namespace path in front
// and hands the whole to envelope. Text goes in as given, so a caller passing "<" or "&" as data
// has to escape it first. The answers are read back with libxml2: xpath lists every match as text,
// and xpath1 reduces that list to a single value or a marker that tests can compare.
inline std::string namespace_path(const std::string& ns) {
  std::string out = "<LOCALNAMESPACEPATH>";
  std::size_t start = 0;
  // The <= gives the last segment its turn and then stops: for "root/cimv2" (10 characters) end is
  // 4, then 10, which leaves start at 11. An empty `ns` still gives one NAMESPACE, with an empty
  // name.
  while (start <= ns.size()) {
    std::size_t end = ns.find('/', start);
    if (end == std::string::npos) end = ns.size();
    out += "<NAMESPACE NAME=\"" + ns.substr(start, end - start) + "\"/>";
    start = end + 1;
  }
  return out + "</LOCALNAMESPACEPATH>";
}

inline std::string envelope(const std::string& call) {
  return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
         "<CIM CIMVERSION=\"2.0\" DTDVERSION=\"2.0\"><MESSAGE ID=\"1001\" PROTOCOLVERSION=\"1.0\">"
         "<SIMPLEREQ>" +
         call + "</SIMPLEREQ></MESSAGE></CIM>";
}

// An intrinsic call; `params` are IPARAMVALUE elements.
inline std::string imethod(const std::string& name, const std::string& params,
                           const std::string& ns = "root/cimv2") {
  return envelope("<IMETHODCALL NAME=\"" + name + "\">" + namespace_path(ns) + params +
                  "</IMETHODCALL>");
}

inline std::string iparam(const std::string& name, const std::string& value) {
  return "<IPARAMVALUE NAME=\"" + name + "\">" + value + "</IPARAMVALUE>";
}

inline std::string class_name(const std::string& cls) {
  return "<CLASSNAME NAME=\"" + cls + "\"/>";
}

inline std::string instance_name(const std::string& cls, const std::string& key,
                                 const std::string& value) {
  return "<INSTANCENAME CLASSNAME=\"" + cls + "\"><KEYBINDING NAME=\"" + key +
         "\"><KEYVALUE VALUETYPE=\"string\">" + value + "</KEYVALUE></KEYBINDING></INSTANCENAME>";
}

// An extrinsic call on an instance; `params` are PARAMVALUE elements.
inline std::string method_call(const std::string& name, const std::string& instance_name_xml,
                               const std::string& params, const std::string& ns = "root/cimv2") {
  // The namespace path comes before the instance name, the order that LOCALINSTANCEPATH has in
  // CIM-XML.
  return envelope("<METHODCALL NAME=\"" + name + "\"><LOCALINSTANCEPATH>" + namespace_path(ns) +
                  instance_name_xml + "</LOCALINSTANCEPATH>" + params + "</METHODCALL>");
}

// The string values of an XPath expression over a response text; empty
// when the text is not XML.
inline std::vector<std::string> xpath(const std::string& document, const std::string& expression) {
  std::vector<std::string> out;
  xmlDoc* doc = xmlReadMemory(document.data(), static_cast<int>(document.size()), "r.xml", nullptr,
                              XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
  if (!doc) return out;
  xmlXPathContext* ctx = xmlXPathNewContext(doc);
  xmlXPathObject* result =
      xmlXPathEvalExpression(reinterpret_cast<const xmlChar*>(expression.c_str()), ctx);
  // nodesetval is set only for expressions that select nodes. One that yields a number or a
  // string, such as count(//ERROR), gives an empty list here.
  if (result && result->nodesetval) {
    for (int i = 0; i < result->nodesetval->nodeNr; ++i) {
      xmlChar* text = xmlNodeGetContent(result->nodesetval->nodeTab[i]);
      // xmlNodeGetContent returns a copy that the caller owns, so it is freed once `out` has its
      // own.
      out.emplace_back(text ? reinterpret_cast<const char*>(text) : "");
      xmlFree(text);
    }
  }
  // The result points at nodes of the document, so the document is freed last.
  xmlXPathFreeObject(result);
  xmlXPathFreeContext(ctx);
  xmlFreeDoc(doc);
  return out;
}

// The one value of an XPath expression, or "<none>" / "<several>".
inline std::string xpath1(const std::string& document, const std::string& expression) {
  auto values = xpath(document, expression);
  if (values.empty()) return "<none>";
  if (values.size() > 1) return "<several>";
  return values[0];
}

}  // namespace cimxml_test

#endif  // CIMXML_TESTS_MESSAGES_H
