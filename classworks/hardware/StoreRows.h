// Reading the data store for one operation: the core's scoped handle, and
// texts of store rows taken within their fields whether or not the row
// terminates them.

#ifndef HARDWARE_STOREROWS_H
#define HARDWARE_STOREROWS_H

#include <cstring>
#include <string>

#include "ScopedAccess.h"

namespace hw {

// The store handle of one operation.
using cw::Store;

// Row texts, which may fill their fields.
using cw::text_of;

}  // namespace hw

#endif  // HARDWARE_STOREROWS_H
