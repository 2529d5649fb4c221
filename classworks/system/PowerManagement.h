/*
 * Power management: CIM_PowerManagementService, whose RequestPowerStateChange
 * switches the host's chassis power or reboots the BMC, and the functions
 * beyond the class family that its module exports.
 */
#ifndef SYSTEM_POWERMANAGEMENT_H
#define SYSTEM_POWERMANAGEMENT_H

#include <cmpift.h>

#include "bmc/export.h"

BMC_BEGIN_C

/* Carries out a host power change (DMTF PowerState: 1 and 2 on, 5 power
   cycle off soft, 6 off hard, 8 off soft, 9 power cycle off hard, 10 master
   bus reset, 11 diagnostic interrupt); 0 when the (last) power hook answered
   0, else -1.  The element name is passed by the caller and not used. */
BMC_EXPORT int PH_SetPowerState(const char *element_name, int power_state);

/* The body of RequestPowerStateChange; 0, or -1 with *status set. */
BMC_EXPORT int PH_RequestPowerStateChange(const CMPIBroker *broker, const CMPIResult *result,
                                          const CMPIObjectPath *path, const CMPIArgs *in,
                                          CMPIArgs *out, CMPIString **keys, CMPIStatus *status);

BMC_END_C

#endif /* SYSTEM_POWERMANAGEMENT_H */
