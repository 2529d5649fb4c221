// Base hooks: sensor readings and redundancy.

#include "zoqhooks/sensors.h"

// Passes sensor requests and their response structures to the command library and returns its
// result unchanged.
int ZOQ_GetSensorReading(IPMISession *session, GetSensorReadingReq_T *request,
                         GetSensorReadingRes_T *response, int timeout) {
  return IPMICMD_GetSensorReading(session, request, response, timeout);
}

int ZOQ_GetSensorEventStatus(IPMISession *session, GetSensorEventStatusReq_T *request,
                             GetSensorEventStatusRes_T *response, int timeout) {
  return IPMICMD_GetSensorEventStatus(session, request, response, timeout);
}

// The parameter list has no named argument, so nothing passed in is read.
int ZOQ_FailOver_RedundancySet(...) { return 0; }
