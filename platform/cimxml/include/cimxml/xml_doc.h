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

#include <cstddef>
#include <cstdint>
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

// What one document may cost.  libxml2's tree takes about 120 bytes for
// each element and text run and 220 for each attribute, so a body of small
// elements with a few attributes each grows some forty-fold; counting the
// nodes before any is built bounds the tree whatever the body holds.
struct Limits {
  std::size_t bytes;  // the document
  // Elements, attributes, character data runs, CDATA sections, comments,
  // processing instructions and references to entities other than the
  // five predefined ones (each may become a node).
  std::size_t nodes;
  std::size_t depth;            // of element nesting
  std::size_t attribute_bytes;  // of one attribute value
  std::size_t content_bytes;    // of what stands between two tags (text, CDATA, comments)
};

// No caps beyond the shape check (a client reading what its own server
// sent).
inline constexpr Limits kAnyDocument{SIZE_MAX, SIZE_MAX, SIZE_MAX, SIZE_MAX, SIZE_MAX};

// What a CIM-XML request needs, with room to spare: the largest ones
// (ModifyInstance of an instance with array properties, CreateInstance of
// an indication filter with its query, InvokeMethod with embedded
// instances) hold a few thousand nodes nested some twenty deep, names of a
// few hundred bytes and values of a few kilobytes.  The tree of a request
// at the caps takes under 8 MB besides its text (each embedded instance,
// parsed on its own under the same caps, is let go before the next).
inline constexpr Limits kRequestLimits{
    .bytes = 1024 * 1024,
    .nodes = 32 * 1024,
    .depth = 64,
    .attribute_bytes = 16 * 1024,
    .content_bytes = 256 * 1024,
};

// The parsed body.  Before any tree is built, a linear pass refuses what
// CIM-XML never needs and what could cost more than linear time to parse,
// with ProtocolError 400 "request-not-valid": an element with more than
// kMaxAttributes attributes, or a document type with an internal subset
// (entity declarations); and with 400 "request-not-well-formed" a comment
// holding "--" (which XML forbids, and which libxml2 reports at a cost
// that grows with the square of the comment's length).  The same pass
// refuses a document past `limits` with ProtocolError 413.  Throws 400
// "request-not-well-formed" when the document is not well-formed XML.
// libxml2's messages are never printed: the answer carries the error.
Doc parse(std::string_view body, const Limits& limits = kAnyDocument);

// A start tag's attribute value, or nullopt when absent.
using AttributeOf = std::function<std::optional<std::string>(const char* name)>;

// Reads the body's element start tags in document order without building a
// tree, calling visit(name, depth, attribute) for each (depth 0: the root)
// until it returns false; what follows is never parsed.  Checks the body
// first with parse()'s linear pass under kRequestLimits (it reads
// requests), and throws as parse() does when that fails or when the part
// read is not well-formed.
void scan_start_tags(std::string_view body,
                     const std::function<bool(std::string_view name, int depth,
                                              const AttributeOf& attribute)>& visit);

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
