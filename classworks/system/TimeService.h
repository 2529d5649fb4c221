/*
 * The BMC's time service: the functions beyond the class family that the
 * CIM_TimeService module exports.  All answer 0 for success and -1 for
 * failure; error texts are written into 64-byte buffers.
 */
#ifndef SYSTEM_TIMESERVICE_H
#define SYSTEM_TIMESERVICE_H

#include <cmpift.h>

#include "bmc/export.h"

BMC_BEGIN_C

/* The body of ManageTime; *status is the method's status. */
BMC_EXPORT int PH_ManageTime(CMPIStatus *status, const CMPIBroker *broker,
                             const CMPIContext *context, const CMPIObjectPath *path,
                             const CMPIArgs *in, const CMPIResult *result, CMPIArgs *out);

/* The BMC's current time, with its offset from UTC, as a CMPI date-time. */
BMC_EXPORT int GetTimeDateData(const CMPIBroker *broker, CMPIDateTime **time, char *error);

/* Checks an absolute date-time (the TimeData argument) and sets the BMC's
   time zone and local time from it; nothing changes when it is refused. */
BMC_EXPORT int SetTimeDateData(const CMPIBroker *broker, CMPIData time_data, char *error);

/* A CMPI date-time, or a date-time text (absolute, or an interval), as a
   CMPI date-time.  The second argument is not used. */
BMC_EXPORT int GetDateTimeValue(const CMPIBroker *broker, const CMPIContext *ignored, CMPIData data,
                                CMPIDateTime **time);

/* Sets the BMC's time zone to the offset from UTC in minutes ("GMT+5:30"). */
BMC_EXPORT int SetTimezone(int offset);

/* Whether a date exists: month 1-12, day 1 to the month's last. */
BMC_EXPORT int ValidateDate(int year, int month, int day);
/* Whether hour 0-23, minute 0-59 and second 0-59. */
BMC_EXPORT int ValidateTime(int hour, int minute, int second);
/* Whether an offset from UTC is -720 to 720 minutes and a multiple of 30. */
BMC_EXPORT int ValidateTimeZone(int offset);

/* Whether the ManagedElement reference names the BMC and the object manager
   associates it with the time service through CIM_ServiceAffectsElement. */
BMC_EXPORT int ValidateManagedElement(const CMPIBroker *broker, const CMPIContext *context,
                                      const CMPIObjectPath *time_service,
                                      const CMPIObjectPath *element);

BMC_END_C

#endif /* SYSTEM_TIMESERVICE_H */
