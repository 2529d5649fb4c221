/*
 * The class records of the cooling and power devices (CIM_Fan,
 * CIM_RedundancySet, CIM_PowerSupply), the device-health table and
 * functions, and the exported helpers whose signatures differ from the
 * common family.
 *
 * A fan is a fan-speed sensor's SDR row (the store's physical element type
 * 2048), a redundancy set a redundancy sensor's row, a power supply an
 * instance of the power-supply entity that the sensor rows name; the store
 * keeps no other description of them.  The health of a fan or a power
 * supply comes from the sensors that watch it, through
 * logdev_health_state_mapping, the table PH_DeviceInstance derives it from
 * for outside callers (from the discrete sensors alone).
 */
#ifndef HARDWARE_DEVICERECORDS_H
#define HARDWARE_DEVICERECORDS_H

#include <stdint.h>

#include "BmcAccess.h"
#include "Utility.h"
#include "libbmccmd/session.h"
#include "smashstore.h"

BMC_BEGIN_C

typedef struct FanRecord {
  char SystemCreationClassName[256];
  char SystemName[256];
  char CreationClassName[256];
  char DeviceID[256];
  char Description[256];
  int32_t OperationalStatus[32];
  uint16_t HealthState;
  uint64_t DesiredSpeed;
  uint16_t EnabledState;
  uint16_t RequestedState;
  uint8_t VariableSpeed;
  uint8_t ActiveCooling;
  char ElementName[64];
  char Caption[256];
} FanRecord;

typedef struct RedundancySetRecord {
  char InstanceID[256];
  char ElementName[256];
  uint16_t RedundancyStatus;
  int32_t TypeOfSet[16];
  uint32_t MinNumberNeeded;
} RedundancySetRecord;

typedef struct PowerSupplyRecord {
  char SystemCreationClassName[256];
  char SystemName[256];
  char CreationClassName[256];
  char DeviceID[256];
  uint32_t TotalOutputPower;
  char ElementName[64];
  char Caption[64];
  char Description[64];
  int32_t OperationalStatus[4];
  int32_t HealthState;
  int32_t EnabledState;
  int32_t RequestedState;
} PowerSupplyRecord;

/* Fills a fan record's non-key fields from its SDR row and a live reading
   over the open session. */
BMC_EXPORT void PH_Fill_Fan_Full_SDR(FanRecord *record, const full_sdr *row, IPMISession *session);
BMC_EXPORT void PH_Fill_Fan_Compact_SDR(FanRecord *record, const compact_sdr *row,
                                        IPMISession *session);
/* HealthState and OperationalStatus from one reading of the sensor: 0 and
   {0} when it failed, 0 and {11} when unavailable, else 5 and {2}. */
BMC_EXPORT void PH_Fill_HealthState(FanRecord *record, int sensor_number, IPMISession *session);

BMC_EXPORT void PH_Fill_RedundancySet(RedundancySetRecord *record, const char *set_name,
                                      int entity_instance);
/* Runs the redundancy-set hook with no arguments of its own. */
#ifdef __cplusplus
BMC_EXPORT int PH_FailOver_RedundancySet(...);
#else
BMC_EXPORT int PH_FailOver_RedundancySet();
#endif

/* Fills the record of power supply number (its entity instance). */
BMC_EXPORT void PH_Fill_PowerSupply(PowerSupplyRecord *record, int number);
/* The first three numbers of a power-supply DeviceID ("a:b:c", runs of ':'
   one separator, leading ones skipped) into the outputs that are given;
   0, or -1 for no text or fewer than three numbers. */
BMC_EXPORT int ParseDeviceID(const char *text, int32_t *first, int32_t *second, int32_t *third);

/* ---- device health from sensors -------------------------------------------- */

typedef struct LogDevHealthState {
  char state[256]; /* a CurrentState text of the sensor classes */
  int32_t HealthState;
  int32_t OperationalStatus;
} LogDevHealthState;

#define LOGDEV_HEALTH_STATES 89

BMC_EXPORT extern const LogDevHealthState logdev_health_state_mapping[LOGDEV_HEALTH_STATES];

/* 0 when the sensor instance (CIM_Sensor or CIM_NumericSensor) watches the
   device instance (CIM_Fan or CIM_PowerSupply), else -1. */
BMC_EXPORT int IsAssociated(const CMPIInstance *sensor, const CMPIInstance *device);

/* Raises *health and *operational_status to the highest values that the
   current states of the device's discrete sensors (CIM_Sensor; numeric
   sensors are not looked at) map to; 0 when any such state is in the
   table, else -1 (outputs untouched).  The property list must name
   DeviceID and CurrentState, or be NULL. */
BMC_EXPORT int PH_DeviceInstance(const CMPIBroker *broker, const CMPIContext *context,
                                 const void *unused, const CMPIInstance *device,
                                 const char **properties, int32_t *health,
                                 int32_t *operational_status);

BMC_END_C

#endif /* HARDWARE_DEVICERECORDS_H */
