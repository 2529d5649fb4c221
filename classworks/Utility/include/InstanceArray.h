/*
 * PH_GetInstArray: every instance of a class as one CMPI array, for
 * association and health code outside the class modules.  The array belongs
 * to the caller.  CIM_Sensor, CIM_NumericSensor, CIM_DNSSettingData,
 * CIM_DNSProtocolEndpoint, CIM_DHCPProtocolEndpoint and CIM_DHCPSettingData
 * are answered from a 180-second cache when the instance_cache feature word
 * is 1.
 */
#ifndef INSTANCEARRAY_H
#define INSTANCEARRAY_H

#include "Utility.h"

BMC_BEGIN_C

BMC_EXPORT CMPIArray *PH_GetInstArray(const CMPIObjectPath *op, const CMPIBroker *broker,
                                      const CMPIContext *context, const char **properties);

BMC_END_C

#endif /* INSTANCEARRAY_H */
