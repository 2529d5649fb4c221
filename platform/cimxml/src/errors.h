// The two ways a CIM-XML request fails inside the front.
//
// CimError is a CIM status answered inside a well-formed response (an ERROR
// element carrying the code and description); ProtocolError refuses the
// HTTP request itself, with an HTTP status and the CIMError header that
// DSP0200 names for it.  Both are thrown by the decoding and operation code
// and caught in front.cpp; neither leaves the front.
#ifndef CIMXML_SRC_ERRORS_H
#define CIMXML_SRC_ERRORS_H

#include <cmpidt.h>

#include <string>

namespace cimxml {

struct CimError {
  CMPIrc rc;
  std::string message;
};

struct ProtocolError {
  int http_status;
  std::string cim_error;  // CIMError header value, e.g. "request-not-valid"
  std::string detail;     // for the server's log only
};

[[noreturn]] inline void invalid_parameter(std::string message) {
  throw CimError{CMPI_RC_ERR_INVALID_PARAMETER, std::move(message)};
}

[[noreturn]] inline void not_valid(std::string detail) {
  throw ProtocolError{400, "request-not-valid", std::move(detail)};
}

}  // namespace cimxml

#endif  // CIMXML_SRC_ERRORS_H
