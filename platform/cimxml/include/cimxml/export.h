// Exporting indications to CIM-XML listeners (DSP0200 export requests):
// rendering one indication as the body of an ExportIndication request, and
// posting such a body to a listener's URL.
//
// This part uses nothing of the object manager but the CMPI function
// tables of the objects it renders, so it also serves libraries loaded into
// the object manager's process (the interop library libindicationlink).
#ifndef CIMXML_EXPORT_H
#define CIMXML_EXPORT_H

#include <cmpift.h>

#include <string>
#include <string_view>

namespace cimxml {

// <CIM><MESSAGE ID=id><SIMPLEEXPREQ><EXPMETHODCALL NAME="ExportIndication">
// <EXPPARAMVALUE NAME="NewIndication"><INSTANCE ...> with every property of
// the indication; "" when the indication cannot be read.
std::string export_request(const CMPIInstance* indication, std::string_view message_id);

// A message ID for the next export request of this process.
std::string next_export_message_id();

struct PostLimits {
  long connect_seconds = 5;  // to reach the listener
  long total_seconds = 10;   // for the whole exchange
};

struct PostResult {
  bool delivered = false;
  std::string problem;  // why not, for the log
};

// POSTs the body to the listener with the export headers (CIMExport:
// MethodRequest, CIMExportMethod: ExportIndication).  Delivered means HTTP
// 200 without an ERROR element in the answer.  Only http URLs are
// followed, and no redirection: https is not spoken, since nothing here
// keeps the certificates a listener's identity would be checked against.
PostResult post_export_request(const std::string& url, const std::string& body,
                               const PostLimits& limits = {});

}  // namespace cimxml

#endif  // CIMXML_EXPORT_H
