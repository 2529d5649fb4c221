// Parsing and walking request documents (see xml_doc.h).

#include "cimxml/xml_doc.h"

#include <libxml/parser.h>

#include <climits>
#include <cstring>
#include <mutex>

#include "errors.h"

namespace cimxml::xml {

void init() {
  static std::once_flag once;
  std::call_once(once, [] { xmlInitParser(); });
}

Doc parse(std::string_view body) {
  init();
  if (body.size() > INT_MAX) throw ProtocolError{413, "", "body too large for the parser"};
  // No network, no error printing (the parser's messages would go to
  // standard error for every bad request), blanks kept (values may be
  // blank text).
  const int options = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;
  Doc doc(
      xmlReadMemory(body.data(), static_cast<int>(body.size()), "request.xml", nullptr, options));
  if (!doc) {
    const xmlError* error = xmlGetLastError();
    std::string detail = error && error->message ? error->message : "not well-formed";
    while (!detail.empty() && detail.back() == '\n') detail.pop_back();
    throw ProtocolError{400, "request-not-well-formed", detail};
  }
  return doc;
}

bool is(const xmlNode* node, const char* name) {
  return node && node->type == XML_ELEMENT_NODE &&
         std::strcmp(reinterpret_cast<const char*>(node->name), name) == 0;
}

std::vector<const xmlNode*> elements(const xmlNode* node) {
  std::vector<const xmlNode*> out;
  for (const xmlNode* c = node ? node->children : nullptr; c; c = c->next)
    if (c->type == XML_ELEMENT_NODE) out.push_back(c);
  return out;
}

const xmlNode* child(const xmlNode* node, const char* name) {
  for (const xmlNode* c = node ? node->children : nullptr; c; c = c->next)
    if (is(c, name)) return c;
  return nullptr;
}

std::optional<std::string> attribute(const xmlNode* node, const char* name) {
  if (!node) return std::nullopt;
  for (const xmlAttr* a = node->properties; a; a = a->next) {
    if (std::strcmp(reinterpret_cast<const char*>(a->name), name) != 0) continue;
    std::string value;
    for (const xmlNode* t = a->children; t; t = t->next)
      if (t->type == XML_TEXT_NODE && t->content)
        value += reinterpret_cast<const char*>(t->content);
    return value;
  }
  return std::nullopt;
}

std::string text(const xmlNode* node) {
  std::string out;
  for (const xmlNode* c = node ? node->children : nullptr; c; c = c->next)
    if ((c->type == XML_TEXT_NODE || c->type == XML_CDATA_SECTION_NODE) && c->content)
      out += reinterpret_cast<const char*>(c->content);
  return out;
}

std::string_view name(const xmlNode* node) {
  return node && node->name ? reinterpret_cast<const char*>(node->name) : "";
}

}  // namespace cimxml::xml
