// The fuzz mutator (see mutator.h).

#include "mutator.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string_view>

namespace cimxml_fuzz {

namespace {

// Values a mutation puts in place of a text or an attribute value: names
// and values at the edges of their types, in well-formed text.
const char* const kValues[] = {
    "",
    " ",
    "-1",
    "0",
    "0x",
    "0xFFFFFFFF",
    "18446744073709551616",
    "-9223372036854775809",
    "1e999",
    "-1.5e-310",
    "NaN",
    "INF",
    "true",
    "FALSE",
    "x",
    "\xC3\xA9",
    "&lt;",
    "&amp;",
    "&#x10FFFF;",
    "99999999999999.999999+999",
    "00000000000000.000000:000",
    "20240230250000.000000+000",
    "root/cimv2",
    "root/interop",
    "w2",
    "denied",
    "fail",
    "CimTest_Widget",
    "CimTest_AllTypes",
    "CIM_IndicationFilter",
    "CIM_ManagedElement",
    "Name",
    "Value",
    "Embedded",
    "instance",
    "string",
    "reference",
    "uint8",
    "sint64",
    "char16",
    "datetime",
    "real32",
    "numeric",
    "boolean",
    "SELECT * FROM CIM_AlertIndication WHERE PerceivedSeverity = 6 OR (a &lt;&gt; 'b'",
};

// What a mutation inserts anywhere: the values, markup that CIM-XML uses,
// markup it never needs, and bytes that are not UTF-8.
const char* const kMarkup[] = {
    "<",
    ">",
    "/>",
    "</",
    "\"",
    "'",
    "=",
    "&",
    "&#0;",
    "&undeclared;",
    "<!--",
    "-->",
    "--",
    "<![CDATA[",
    "]]>",
    "<?pi x?>",
    "<!DOCTYPE CIM SYSTEM \"cim.dtd\">",
    "\xFF",
    "\xE2\x82",
    "\0",
    "\t\n",
    "<VALUE>",
    "</VALUE>",
    "<VALUE.NULL/>",
    "<VALUE.ARRAY>",
    "</VALUE.ARRAY>",
    "<VALUE.REFERENCE>",
    "</VALUE.REFERENCE>",
    "<INSTANCENAME CLASSNAME=\"CimTest_Widget\">",
    "</INSTANCENAME>",
    "<KEYBINDING NAME=\"Name\">",
    "</KEYBINDING>",
    "<KEYVALUE VALUETYPE=\"numeric\">",
    "</KEYVALUE>",
    "<INSTANCE CLASSNAME=\"CimTest_Widget\">",
    "</INSTANCE>",
    "<PROPERTY NAME=\"Value\" TYPE=\"uint32\">",
    "</PROPERTY>",
    "<PROPERTY.ARRAY NAME=\"U16s\">",
    "<IPARAMVALUE NAME=\"PropertyList\">",
    "</IPARAMVALUE>",
    "<PARAMVALUE NAME=\"Extra\">",
    "</PARAMVALUE>",
    " EmbeddedObject=\"instance\"",
    " TYPE=\"reference\"",
    " PARAMTYPE=\"uint64\"",
    "MULTIREQ",
    "IMETHODCALL",
};

// Element names of DSP0201, for swapping one name for another.
const char* const kNames[] = {
    "CIM",
    "MESSAGE",
    "SIMPLEREQ",
    "IMETHODCALL",
    "METHODCALL",
    "LOCALNAMESPACEPATH",
    "NAMESPACE",
    "IPARAMVALUE",
    "PARAMVALUE",
    "VALUE",
    "VALUE.ARRAY",
    "VALUE.NULL",
    "VALUE.REFERENCE",
    "VALUE.REFARRAY",
    "VALUE.NAMEDINSTANCE",
    "INSTANCENAME",
    "KEYBINDING",
    "KEYVALUE",
    "INSTANCE",
    "PROPERTY",
    "PROPERTY.ARRAY",
    "PROPERTY.REFERENCE",
    "CLASSNAME",
    "LOCALINSTANCEPATH",
    "INSTANCEPATH",
    "NAMESPACEPATH",
    "HOST",
    "LOCALCLASSPATH",
    "QUALIFIER",
};

std::string attribute_after(const std::string& body, const std::string& before) {
  const std::size_t at = body.find(before);
  if (at == std::string::npos) return "";
  const std::size_t start = at + before.size();
  return body.substr(start, body.find('"', start) - start);
}

// The CIM headers a seed's body calls for.
void find_headers(Seed& s) {
  s.method = attribute_after(s.body, "CALL NAME=\"");
  std::string ns;
  const std::size_t path = s.body.find("<LOCALNAMESPACEPATH>");
  const std::size_t end = s.body.find("</LOCALNAMESPACEPATH>");
  for (std::size_t at = s.body.find("<NAMESPACE NAME=\"", path); at < end;
       at = s.body.find("<NAMESPACE NAME=\"", at + 1)) {
    if (!ns.empty()) ns += '/';
    ns += attribute_after(s.body.substr(at), "NAME=\"");
  }
  s.object = ns;
  if (s.body.find("<METHODCALL") != std::string::npos)
    s.object += ":" + attribute_after(s.body.substr(end), "CLASSNAME=\"");
  if (s.method.empty() || ns.empty())
    throw std::runtime_error("seed " + s.name + ": no method call or namespace");
}

}  // namespace

std::vector<Seed> load_seeds(const std::string& folder) {
  std::vector<Seed> seeds;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.path().extension() != ".xml") continue;
    std::ifstream in(entry.path(), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    Seed s{entry.path().filename().string(), "", "", text.str()};
    find_headers(s);
    seeds.push_back(std::move(s));
  }
  if (seeds.empty()) throw std::runtime_error("no seed requests in " + folder);
  std::sort(seeds.begin(), seeds.end(),
            [](const Seed& a, const Seed& b) { return a.name < b.name; });
  return seeds;
}

std::string Mutator::mutate(const Seed& seed, const std::vector<Seed>& corpus) {
  std::string body = seed.body;
  for (std::size_t n = 1 + below(2); n > 0; --n) mutate_once(body, corpus);
  return body;
}

void Mutator::mutate_once(std::string& body, const std::vector<Seed>& corpus) {
  const std::size_t at = below(body.size() + 1);
  const std::size_t span = std::min<std::size_t>(1 + below(64), body.size() - at);
  auto value = [&] { return std::string(kValues[below(std::size(kValues))]); };
  auto markup = [&] {
    if (below(2) == 0) return value();
    const std::string_view t = kMarkup[below(std::size(kMarkup))];
    return t.empty() ? std::string(1, '\0') : std::string(t);  // "\0": one NUL byte
  };
  switch (below(14)) {
    // Mutations that keep the document well-formed (most of the time), so
    // that they reach the decoders: twice as likely as the others.
    case 0:
    case 1: {  // a text value replaced
      const std::size_t open = body.find('>', at);
      const std::size_t close = body.find('<', open);
      if (close == std::string::npos) break;
      body.replace(open + 1, close - open - 1, value());
      break;
    }
    case 2:
    case 3: {  // an attribute value replaced
      const std::size_t open = body.find("=\"", at);
      const std::size_t close = body.find('"', open + 2);
      if (close == std::string::npos) break;
      body.replace(open + 2, close - open - 2, value());
      break;
    }
    case 4:
    case 5: {  // every element of one name renamed
      const std::string from = kNames[below(std::size(kNames))];
      const std::string to = kNames[below(std::size(kNames))];
      for (const char* opening : {"<", "</"}) {
        const std::string tag = opening + from;
        for (std::size_t found = body.find(tag); found != std::string::npos;
             found = body.find(tag, found + 1)) {
          const char next = found + tag.size() < body.size() ? body[found + tag.size()] : 0;
          if (next == ' ' || next == '>' || next == '/')
            body.replace(found + std::string_view(opening).size(), from.size(), to);
        }
      }
      break;
    }
    case 6:
    case 7: {  // an empty element repeated
      const std::size_t close = body.find("/>", at);
      const std::size_t open = body.rfind('<', close);
      if (close == std::string::npos || open == std::string::npos) break;
      body.insert(open, body.substr(open, close + 2 - open));
      break;
    }
    // Byte-wise mutations.
    case 8:  // a byte changed
      if (at < body.size()) body[at] = static_cast<char>(random_());
      break;
    case 9:  // a span dropped
      body.erase(at, span);
      break;
    case 10: {  // a span repeated, up to 200 times (at times up to 20,000)
      const std::string piece = body.substr(at, span);
      std::string copies;
      for (std::size_t i = 1 + below(below(8) == 0 ? 20000 : 200); i > 0; --i) copies += piece;
      body.insert(at, copies);
      break;
    }
    case 11:  // a token inserted
      body.insert(at, markup());
      break;
    default: {  // a piece of another seed spliced in
      const std::string& other = corpus[below(corpus.size())].body;
      body.insert(at, other.substr(below(other.size()), 1 + below(256)));
      break;
    }
  }
}

}  // namespace cimxml_fuzz
