// Reading a CIM-XML export request as a listener receives it: the message
// envelope and the indication's properties with their declared types, for
// tests that check what was exported property by property.
#ifndef TESTS_SUPPORT_EXPORT_REQUEST_H
#define TESTS_SUPPORT_EXPORT_REQUEST_H

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace testing_support {

struct ExportedIndication {
  struct Property {
    std::string type;  // the TYPE attribute ("uint16", "string", ...)
    bool array = false;
    std::vector<std::string> values;  // one for a scalar, none when null
  };
  std::string method;      // EXPMETHODCALL NAME
  std::string parameter;   // EXPPARAMVALUE NAME
  std::string class_name;  // INSTANCE CLASSNAME
  std::map<std::string, Property> properties;

  bool has(const std::string &name) const { return properties.count(name) != 0; }
  // The scalar value of a property, "" when it is missing or null.
  std::string value(const std::string &name) const {
    auto it = properties.find(name);
    return it == properties.end() || it->second.values.empty() ? "" : it->second.values[0];
  }
};

namespace export_detail {
inline std::string attr(xmlNode *n, const char *name) {
  xmlChar *v = xmlGetProp(n, reinterpret_cast<const xmlChar *>(name));
  std::string out = v ? reinterpret_cast<const char *>(v) : "";
  xmlFree(v);
  return out;
}
inline bool is(xmlNode *n, const char *name) {
  return n && n->type == XML_ELEMENT_NODE &&
         xmlStrcmp(n->name, reinterpret_cast<const xmlChar *>(name)) == 0;
}
inline xmlNode *child(xmlNode *n, const char *name) {
  for (xmlNode *c = n ? n->children : nullptr; c; c = c->next)
    if (is(c, name)) return c;
  return nullptr;
}
inline std::string text(xmlNode *n) {
  xmlChar *v = xmlNodeGetContent(n);
  std::string out = v ? reinterpret_cast<const char *>(v) : "";
  xmlFree(v);
  return out;
}
}  // namespace export_detail

// The indication of an export request body; nullopt when the body is not
// CIM/MESSAGE/SIMPLEEXPREQ/EXPMETHODCALL/EXPPARAMVALUE/INSTANCE.
inline std::optional<ExportedIndication> read_export_request(const std::string &body) {
  using namespace export_detail;
  xmlDoc *doc = xmlReadMemory(body.data(), static_cast<int>(body.size()), "export.xml", nullptr,
                              XML_PARSE_NONET | XML_PARSE_NOBLANKS);
  if (!doc) return std::nullopt;
  ExportedIndication out;
  xmlNode *call =
      child(child(child(xmlDocGetRootElement(doc), "MESSAGE"), "SIMPLEEXPREQ"), "EXPMETHODCALL");
  xmlNode *param = child(call, "EXPPARAMVALUE");
  xmlNode *instance = child(param, "INSTANCE");
  if (!is(xmlDocGetRootElement(doc), "CIM") || !instance) {
    xmlFreeDoc(doc);
    return std::nullopt;
  }
  out.method = attr(call, "NAME");
  out.parameter = attr(param, "NAME");
  out.class_name = attr(instance, "CLASSNAME");
  for (xmlNode *p = instance->children; p; p = p->next) {
    if (!is(p, "PROPERTY") && !is(p, "PROPERTY.ARRAY")) continue;
    ExportedIndication::Property property;
    property.type = attr(p, "TYPE");
    property.array = is(p, "PROPERTY.ARRAY");
    if (property.array) {
      if (xmlNode *a = child(p, "VALUE.ARRAY"))
        for (xmlNode *v = a->children; v; v = v->next)
          if (is(v, "VALUE")) property.values.push_back(text(v));
    } else if (xmlNode *v = child(p, "VALUE")) {
      property.values.push_back(text(v));
    }
    out.properties[attr(p, "NAME")] = property;
  }
  xmlFreeDoc(doc);
  return out;
}

}  // namespace testing_support

#endif  // TESTS_SUPPORT_EXPORT_REQUEST_H
