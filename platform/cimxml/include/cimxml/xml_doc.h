// Reading a CIM-XML document with libxml2: the parse itself and the few
// ways the decoders walk the tree (element children by name, attributes,
// text).  The tree is never modified.
//
// Parsing never reaches the network or the file system (no DTD loading, no
// external entities), and text is read only from text and CDATA nodes, so
// entity references a request declares in an internal subset are not
// expanded into our strings.
#ifndef CIMXML_XML_DOC_H
#define CIMXML_XML_DOC_H

#include <libxml/tree.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cimxml::xml {

struct DocFree {
  void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
};
using Doc = std::unique_ptr<xmlDoc, DocFree>;

// The most attributes an element may have.  CIM-XML elements have a few
// (PROPERTY, the most, has under ten); libxml2 checks each attribute of an
// element against all the others, so an element with thousands of them
// costs time that grows with their square.
inline constexpr std::size_t kMaxAttributes = 64;

// The parsed body; throws ProtocolError 400 "request-not-well-formed" when
// it is not well-formed XML, and "request-not-valid" when, before any tree
// is built, a linear pass finds what CIM-XML never needs and what could
// cost more than linear time to parse: an element with more than
// kMaxAttributes attributes, or a document type with an internal subset
// (entity declarations).
Doc parse(std::string_view body);

// A start tag's attribute value, or nullopt when absent.
using AttributeOf = std::function<std::optional<std::string>(const char* name)>;

// Reads the body's element start tags in document order without building a
// tree, calling visit(name, depth, attribute) for each (depth 0: the root)
// until it returns false; what follows is never parsed.  Checks the body
// first with parse()'s linear pass, and throws as parse() does when that
// fails or when the part read is not well-formed.
void scan_start_tags(
    std::string_view body,
    const std::function<bool(std::string_view name, int depth, const AttributeOf& attribute)>&
        visit);

// Calls xmlInitParser once; every program that parses from several threads
// calls it (through parse or directly) before its threads start.
void init();

// True when `node` is an element of that name (DSP0201 names are
// case-sensitive).
bool is(const xmlNode* node, const char* name);

// The element children of `node`, in document order.
std::vector<const xmlNode*> elements(const xmlNode* node);

// The first element child of that name, or nullptr.
const xmlNode* child(const xmlNode* node, const char* name);

// The attribute's value, or nullopt when absent.
std::optional<std::string> attribute(const xmlNode* node, const char* name);

// The concatenated text and CDATA children of `node`.
std::string text(const xmlNode* node);

// The element's name as text.
std::string_view name(const xmlNode* node);

}  // namespace cimxml::xml

#endif  // CIMXML_XML_DOC_H
