// Parsing and walking request documents (see xml_doc.h).

#include "cimxml/xml_doc.h"

#include <libxml/parser.h>
#include <libxml/xmlreader.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <mutex>
#include <new>

#include "errors.h"

namespace cimxml::xml {

namespace {

[[noreturn]] void too_large(const std::string& what) { throw ProtocolError{413, "", what}; }

bool predefined_entity(std::string_view reference) {
  for (std::string_view name : {"lt;", "gt;", "amp;", "quot;", "apos;"})
    if (reference.starts_with(name)) return true;
  return false;
}

// The linear pass of parse(): every markup construct is stepped over once,
// quoted attribute values in one jump each, while what the tree would hold
// is counted against the limits.
class ShapeCheck {
 public:
  ShapeCheck(std::string_view body, const Limits& limits) : body_(body), limits_(limits) {}

  void run() {
    if (body_.size() > limits_.bytes)
      too_large("a document of more than " + std::to_string(limits_.bytes) + " bytes");
    while (at_ < body_.size()) {
      const std::size_t open = std::min(body_.find('<', at_), body_.size());
      if (open > at_) {
        count_node();
        count_content(open - at_);
        count_references(body_.substr(at_, open - at_));
      }
      at_ = open;
      const std::string_view rest = body_.substr(at_);
      if (rest.empty()) return;
      if (rest.starts_with("<!--")) {
        comment();
      } else if (rest.starts_with("<![CDATA[")) {
        step_over(9, "]]>");
      } else if (rest.starts_with("<?")) {
        step_over(2, "?>");
      } else {
        tag();
      }
    }
  }

 private:
  void count_node() {
    if (++nodes_ > limits_.nodes)
      too_large("a document of more than " + std::to_string(limits_.nodes) + " nodes");
  }

  // Bytes between two tags: character data and what comments, CDATA
  // sections and processing instructions hold.
  void count_content(std::size_t bytes) {
    content_ += bytes;
    if (content_ > limits_.content_bytes)
      too_large("more than " + std::to_string(limits_.content_bytes) + " bytes between two tags");
  }

  // A reference to an undeclared entity may become a node of its own (when
  // the document names an external document type).
  void count_references(std::string_view text) {
    for (std::size_t amp = text.find('&'); amp != std::string_view::npos;
         amp = text.find('&', amp + 1)) {
      const std::string_view reference = text.substr(amp + 1);
      if (!reference.starts_with('#') && !predefined_entity(reference)) count_node();
    }
  }

  // Steps over a construct from its opening (`open` bytes) past `end`, to
  // the body's end when there is none (the parser then reports the
  // document as not well-formed).
  void step_over(std::size_t open, std::string_view end) {
    count_node();
    const std::size_t inside = std::min(at_ + open, body_.size());
    const std::size_t found = body_.find(end, inside);
    const std::size_t stop = found == std::string_view::npos ? body_.size() : found;
    count_content(stop - inside);
    at_ = found == std::string_view::npos ? body_.size() : found + end.size();
  }

  void comment() {
    const std::size_t dashes = body_.find("--", at_ + 4);
    if (dashes != std::string_view::npos && dashes + 2 < body_.size() && body_[dashes + 2] != '>')
      throw ProtocolError{400, "request-not-well-formed", "\"--\" within a comment"};
    step_over(4, "-->");
  }

  // A tag, or a declaration (only the document type belongs in a request,
  // and without an internal subset).  Attributes are the '=' signs outside
  // quoted values.
  void tag() {
    const std::string_view rest = body_.substr(at_);
    const bool declaration = rest.starts_with("<!");
    const bool end_tag = rest.starts_with("</");
    std::size_t attributes = 0;
    char last = 0;  // outside quoted values
    for (++at_; at_ < body_.size() && body_[at_] != '>'; ++at_) {
      const char c = body_[at_];
      if (c == '"' || c == '\'') {
        const std::size_t close = std::min(body_.find(c, at_ + 1), body_.size());
        const std::string_view value = body_.substr(at_ + 1, close - at_ - 1);
        if (value.size() > limits_.attribute_bytes)
          too_large("an attribute value of more than " + std::to_string(limits_.attribute_bytes) +
                    " bytes");
        count_references(value);
        at_ = close;
      } else if (declaration && c == '[') {
        not_valid("a document type with an internal subset");
      } else if (c == '=') {
        if (++attributes > kMaxAttributes)
          not_valid("an element with more than " + std::to_string(kMaxAttributes) + " attributes");
        count_node();
      }
      last = c;
    }
    if (at_ < body_.size()) ++at_;  // the '>'
    content_ = 0;
    if (declaration) return;
    if (end_tag) {
      if (depth_ > 0) --depth_;
      return;
    }
    count_node();
    if (last != '/' && ++depth_ > limits_.depth)
      too_large("elements nested more than " + std::to_string(limits_.depth) + " deep");
  }

  const std::string_view body_;
  const Limits& limits_;
  std::size_t at_ = 0;
  std::size_t nodes_ = 0;
  std::size_t depth_ = 0;
  std::size_t content_ = 0;  // since the last tag
};

// No network, no error printing (the parser's messages would go to
// standard error for every bad request), blanks kept (values may be blank
// text).
constexpr int kParseOptions = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;

// libxml2 prints what it does not tie to a parser (a failed conversion from
// the encoding a document declares, say) through a generic error function,
// to standard error unless told otherwise, for every such request: the
// request's own error is answered instead.  The function is libxml2's per
// thread; init() sets it for threads yet to start.
void ignore(void*, const char*, ...) {}

// What parse() and scan_start_tags() check before libxml2 sees the body.
void check_before_parsing(std::string_view body, const Limits& limits) {
  init();
  xmlSetGenericErrorFunc(nullptr, ignore);
  if (body.size() > INT_MAX) too_large("a document too large for the parser");
  ShapeCheck(body, limits).run();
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
  std::call_once(once, [] {
    xmlInitParser();
    xmlThrDefSetGenericErrorFunc(nullptr, ignore);
  });
}

Doc parse(std::string_view body, const Limits& limits) {
  check_before_parsing(body, limits);
  Doc doc(xmlReadMemory(body.data(), static_cast<int>(body.size()), "request.xml", nullptr,
                        kParseOptions));
  if (!doc) not_well_formed();
  return doc;
}

void scan_start_tags(std::string_view body,
                     const std::function<bool(std::string_view name, int depth,
                                              const AttributeOf& attribute)>& visit) {
  check_before_parsing(body, kRequestLimits);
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
