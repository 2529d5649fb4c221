// The module's readings and rows, shared by the table's handler and
// iterator (zoqMibModule.cpp) and the refresh (SensorTable.cpp).
#ifndef SNMP_SENSOR_MIB_SENSOR_TABLE_H
#define SNMP_SENSOR_MIB_SENSOR_TABLE_H

#include "zoqMibModule.h"

namespace zoqmib {

// The first row of the table (rows run in no particular order; the agent's
// iterator finds each index by comparison).
SensorTableRow *first_row();

// The module's local IPMI session for one operation, closed when it goes.
class LocalSession {
 public:
  LocalSession() { open_ = CreateIPMILocalSession(&session_) == 0; }
  ~LocalSession() {
    if (open_) LIBIPMI_CloseSession(&session_);
  }
  LocalSession(const LocalSession &) = delete;
  LocalSession &operator=(const LocalSession &) = delete;
  bool open() const { return open_; }
  IPMISession *get() { return &session_; }

 private:
  IPMISession session_{};
  bool open_ = false;
};

// Time-out in seconds of the commands the module sends.
constexpr int kTimeout = 30;
// Time-out in seconds of each sensor within the all-sensor reading.  The
// agent answers one request at a time, so whatever a reading waits holds
// every request behind it, the firmware scalars included: a sensor that
// does not answer costs the reading this long and no more, and is reported
// unavailable while the other sensors are read.
constexpr int kSensorTimeout = 2;

// A float field as the integer columns hold it: times 1000 in single
// precision, truncated toward zero, saturated to the int32 range (NaN 0).
int32_t thousandths(float value);

}  // namespace zoqmib

#endif  // SNMP_SENSOR_MIB_SENSOR_TABLE_H
