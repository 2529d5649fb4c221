// CIM-XML export requests for the listener and parser tests: an
// indication's properties rendered as the body a CIM server posts.
#ifndef ALERTMAILD_TESTS_INDICATION_H
#define ALERTMAILD_TESTS_INDICATION_H

#include <string>
#include <utility>
#include <vector>

namespace alertmaild_test {

struct Indication {
  std::vector<std::pair<std::string, std::string>> properties;  // name, value (string typed)
  std::vector<std::string> message_arguments;
  bool with_arguments = true;

  std::string body() const {
    std::string out =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
        "<CIM CIMVERSION=\"2.0\" DTDVERSION=\"2.0\"><MESSAGE ID=\"1001\" PROTOCOLVERSION=\"1.0\">"
        "<SIMPLEEXPREQ><EXPMETHODCALL NAME=\"ExportIndication\">"
        "<EXPPARAMVALUE NAME=\"NewIndication\"><INSTANCE CLASSNAME=\"CIM_AlertIndication\">";
    for (const auto &[name, value] : properties)
      out +=
          "<PROPERTY NAME=\"" + name + "\" TYPE=\"string\"><VALUE>" + value + "</VALUE></PROPERTY>";
    if (with_arguments) {
      out += "<PROPERTY.ARRAY NAME=\"MessageArguments\" TYPE=\"string\"><VALUE.ARRAY>";
      for (const std::string &a : message_arguments) out += "<VALUE>" + a + "</VALUE>";
      out += "</VALUE.ARRAY></PROPERTY.ARRAY>";
    }
    return out + "</INSTANCE></EXPPARAMVALUE></EXPMETHODCALL></SIMPLEEXPREQ></MESSAGE></CIM>";
  }
};

// A fan failure as a DMTF-owned indication reports it.
inline Indication fan_failure() {
  return {{{"OwningEntity", "DMTF"}, {"PerceivedSeverity", "6"}, {"Description", "Fan 3 stopped"}},
          {"Fan", "Lower Critical going low", "1", "7"}};
}

}  // namespace alertmaild_test

#endif  // ALERTMAILD_TESTS_INDICATION_H
