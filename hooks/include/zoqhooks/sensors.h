/* Base hooks: sensor readings and redundancy. */
#ifndef ZOQHOOKS_SENSORS_H
#define ZOQHOOKS_SENSORS_H

#include "libbmccmd.h"

BMC_BEGIN_C

/* IPMICMD_GetSensorReading, IPMICMD_GetSensorEventStatus. */
BMC_EXPORT int ZOQ_GetSensorReading(IPMISession *session, GetSensorReadingReq_T *request,
                                    GetSensorReadingRes_T *response, int timeout);
BMC_EXPORT int ZOQ_GetSensorEventStatus(IPMISession *session, GetSensorEventStatusReq_T *request,
                                        GetSensorEventStatusRes_T *response, int timeout);

/* A redundancy set fails over by itself on this BMC: the hook does nothing
   and answers 0, whatever it is given (so it takes any arguments). */
#ifdef __cplusplus
BMC_EXPORT int ZOQ_FailOver_RedundancySet(...);
#else
BMC_EXPORT int ZOQ_FailOver_RedundancySet();
#endif

BMC_END_C

#endif /* ZOQHOOKS_SENSORS_H */
