// The outcome of an object manager operation: a CMPI return code and its
// message as plain text.  Provider messages are CMPIString objects that die
// with the request that made them, so the object manager copies them here
// before the request's scope ends.
#ifndef OM_STATUS_H
#define OM_STATUS_H

#include <cmpidt.h>

#include <string>

namespace om {

struct Status {
  CMPIrc rc = CMPI_RC_OK;
  std::string message;

  bool ok() const { return rc == CMPI_RC_OK; }
};

}  // namespace om

#endif  // OM_STATUS_H
