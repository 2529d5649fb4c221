// Reading an export message (see xmltree.h).

#include "xmltree.h"

#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include "cimxml/xml_doc.h"
#include "dsp0201.h"
#include "records.h"

namespace {

namespace xml = cimxml::xml;

// Turns the text of an export message, bare or still behind its HTTP head, into a tree of message
// and indications. parseXML picks out the document, parses it and requires a CIM root, then
// read_indications fills the chain of indications. Every node is attached to the tree before its
// content is read, so a throw at any depth lets TreePtr release everything through freeXML.
// Failures end as a null return.
struct TreeFree {
  void operator()(XmlTree *tree) const { freeXML(tree); }
};
using TreePtr = std::unique_ptr<XmlTree, TreeFree>;

// The document of the text: all of it when it starts as XML does,
// otherwise what follows the head of the HTTP message it is.
std::string_view document(std::string_view text) {
  const std::size_t start = text.find_first_not_of(" \t\r\n");
  if (start != std::string_view::npos && text[start] == '<') return text;
  // A text such as "POST / HTTP/1.1\r\nHost: x\r\n" has no blank line, so the view comes back
  // empty and parseXML answers null.
  const std::size_t end = text.find("\r\n\r\n");
  return end == std::string_view::npos ? std::string_view() : text.substr(end + 4);
}

// The indications of SIMPLEEXPREQ or MULTIEXPREQ: each ExportIndication
// call's NewIndication instance.
void read_indications(const xmlNode *message, XmlMessage *out) {
  std::vector<const xmlNode *> requests;
  if (const xmlNode *one = xml::child(message, "SIMPLEEXPREQ")) requests.push_back(one);
  if (const xmlNode *many = xml::child(message, "MULTIEXPREQ"))
    for (const xmlNode *r : xml::elements(many))
      if (xml::is(r, "SIMPLEEXPREQ")) requests.push_back(r);
  // The chain follows the order of requests: a direct SIMPLEEXPREQ first, then those inside
  // MULTIEXPREQ in document order.
  wbem::Chain<XmlIndication> chain(&out->indications);
  for (const xmlNode *r : requests) {
    const xmlNode *call = xml::child(r, "EXPMETHODCALL");
    if (xml::attribute(call, "NAME").value_or("") != "ExportIndication") continue;
    XmlIndication *indication = wbem::zeroed<XmlIndication>();
    // Appended even if no instance can be read, so an indication in the list may have a null
    // instance.
    chain.append(indication);
    for (const xmlNode *p : xml::elements(call))
      if (xml::is(p, "EXPPARAMVALUE") && xml::attribute(p, "NAME").value_or("") == "NewIndication")
        indication->instance = wbem::read_instance(xml::child(p, "INSTANCE"));
  }
}

}  // namespace

XmlTree *parseXML(const char *text) {
  if (!text) return nullptr;
  try {
    const std::string_view body = document(text);
    if (body.empty()) return nullptr;
    xml::Doc doc = xml::parse(body);
    const xmlNode *root = xmlDocGetRootElement(doc.get());
    if (!xml::is(root, "CIM")) return nullptr;
    TreePtr tree(wbem::zeroed<XmlTree>());
    if (const xmlNode *message = xml::child(root, "MESSAGE")) {
      // Stored in the tree at once, so that a failure while copying the ID or reading the
      // indications leaves it to freeXML.
      tree->message = wbem::zeroed<XmlMessage>();
      tree->message->id = wbem::dup(xml::attribute(message, "ID").value_or(""));
      read_indications(message, tree->message);
    }
    return tree.release();
  } catch (...) {
    return nullptr;
  }
}

// Accepts a null tree, a tree without a message and indications without an instance, the states a
// partly built tree can be in.
void freeXML(XmlTree *tree) {
  if (!tree) return;
  if (XmlMessage *m = tree->message) {
    for (XmlIndication *i = m->indications; i;) {
      XmlIndication *next = i->next;
      Free_Instance(i->instance);
      std::free(i);
      i = next;
    }
    std::free(m->id);
    std::free(m);
  }
  std::free(tree);
}
