// Parsing and walking request documents (see xml_doc.h).

#include "cimxml/xml_doc.h"

#include <libxml/parser.h>
#include <libxml/xmlreader.h>

#include <climits>
#include <cstring>
#include <mutex>
#include <new>

#include "errors.h"

namespace cimxml::xml {

namespace {

// Skips from `at` past the next `end`; the body's end when there is none
// (the parser then reports the document as not well-formed).
std::size_t past(std::string_view body, std::size_t at, std::string_view end) {
  std::size_t found = body.find(end, at);
  return found == std::string_view::npos ? body.size() : found + end.size();
}

// The linear pass of parse(): every markup construct is stepped over once,
// quoted attribute values in one jump each.
void check_shape(std::string_view body) {
  std::size_t at = 0;
  while ((at = body.find('<', at)) != std::string_view::npos) {
    std::string_view rest = body.substr(at);
    if (rest.starts_with("<!--")) {
      at = past(body, at + 4, "-->");
    } else if (rest.starts_with("<![CDATA[")) {
      at = past(body, at + 9, "]]>");
    } else if (rest.starts_with("<?")) {
      at = past(body, at + 2, "?>");
    } else {
      // A tag, or a declaration (only the document type belongs in a
      // request, and without an internal subset).  Attributes are the '='
      // signs outside quoted values.
      const bool declaration = rest.starts_with("<!");
      std::size_t attributes = 0;
      ++at;
      while (at < body.size() && body[at] != '>') {
        const char c = body[at];
        if (c == '"' || c == '\'') {
          std::size_t close = body.find(c, at + 1);
          at = close == std::string_view::npos ? body.size() : close + 1;
          continue;
        }
        if (declaration && c == '[') not_valid("a document type with an internal subset");
        if (c == '=' && ++attributes > kMaxAttributes)
          not_valid("an element with more than " + std::to_string(kMaxAttributes) + " attributes");
        ++at;
      }
    }
  }
}

// No network, no error printing (the parser's messages would go to
// standard error for every bad request), blanks kept (values may be blank
// text).
constexpr int kParseOptions = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;

// What parse() and scan_start_tags() check before libxml2 sees the body.
void check_before_parsing(std::string_view body) {
  init();
  if (body.size() > INT_MAX) throw ProtocolError{413, "", "body too large for the parser"};
  check_shape(body);
}

[[noreturn]] void not_well_formed() {
  const xmlError* error = xmlGetLastError();
  std::string detail = error && error->message ? error->message : "not well-formed";
  while (!detail.empty() && detail.back() == '\n') detail.pop_back();
  throw ProtocolError{400, "request-not-well-formed", detail};
}

struct ReaderFree {
  void operator()(xmlTextReader* reader) const { xmlFreeTextReader(reader); }
};

}  // namespace

void init() {
  static std::once_flag once;
  std::call_once(once, [] { xmlInitParser(); });
}

Doc parse(std::string_view body) {
  check_before_parsing(body);
  Doc doc(xmlReadMemory(body.data(), static_cast<int>(body.size()), "request.xml", nullptr,
                        kParseOptions));
  if (!doc) not_well_formed();
  return doc;
}

void scan_start_tags(
    std::string_view body,
    const std::function<bool(std::string_view name, int depth, const AttributeOf& attribute)>&
        visit) {
  check_before_parsing(body);
  // The reader hands the parser the body a piece at a time, so stopping
  // early leaves the rest unparsed.
  std::unique_ptr<xmlTextReader, ReaderFree> reader(xmlReaderForMemory(
      body.data(), static_cast<int>(body.size()), "request.xml", nullptr, kParseOptions));
  if (!reader) throw std::bad_alloc();
  xmlTextReader* r = reader.get();
  const AttributeOf attribute = [r](const char* name) -> std::optional<std::string> {
    xmlChar* value = xmlTextReaderGetAttribute(r, reinterpret_cast<const xmlChar*>(name));
    if (!value) return std::nullopt;
    std::string out(reinterpret_cast<const char*>(value));
    xmlFree(value);
    return out;
  };
  int read;
  while ((read = xmlTextReaderRead(r)) == 1) {
    if (xmlTextReaderNodeType(r) != XML_READER_TYPE_ELEMENT) continue;
    const xmlChar* name = xmlTextReaderConstName(r);
    if (!visit(name ? reinterpret_cast<const char*>(name) : "", xmlTextReaderDepth(r), attribute))
      return;
  }
  if (read < 0) not_well_formed();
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
