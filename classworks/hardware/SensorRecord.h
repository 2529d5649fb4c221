/*
 * The records of the two sensor classes and the helpers they share.
 *
 * CIM_Sensor publishes one instance per compact SDR row of the store,
 * CIM_NumericSensor one per full SDR row; both add a live Get Sensor Reading
 * per sensor.  NumericSensorRecord begins with exactly the fields of
 * SensorRecord, so the state helpers serve both.  The PossibleStates texts
 * belong to the record (separately allocated, NULL-ended) and are freed by
 * the classes' clean functions before the array itself.
 *
 * The ElementName of a sensor is "<name>(<sensor number>.<x>.<y>)": the first
 * number after "(" is the sensor number, which the alert delivery matches
 * against the sensor number of a SEL entry.
 */
#ifndef HARDWARE_SENSORRECORD_H
#define HARDWARE_SENSORRECORD_H

#include <stdint.h>

#include "BmcAccess.h"
#include "Utility.h"
#include "libbmccmd/sensors.h"
#include "smashstore.h"

BMC_BEGIN_C

#define SENSOR_LIST_MAX 64
#define THRESHOLD_LIST_MAX 12

typedef struct SensorRecord {
  char SystemCreationClassName[256];
  char SystemName[256];
  char CreationClassName[256];
  char DeviceID[256];
  uint16_t SensorType;
  char OtherSensorTypeDescription[128];
  char RowText[256];
  uint16_t HealthState;
  int32_t OperationalStatus[SENSOR_LIST_MAX];
  char *PossibleStates[SENSOR_LIST_MAX];
  char CurrentState[128];
  char Caption[256];
  char Description[256];
  char ElementName[256];
  uint16_t RequestedState;
  uint16_t EnabledState;
  uint16_t EventReadingType;
  uint16_t IPMISensorType;
  uint16_t AssertionMask;
  uint16_t DeassertionMask;
  uint16_t StateMask;
} SensorRecord;

typedef struct NumericSensorRecord {
  /* the fields of SensorRecord, in its order */
  char SystemCreationClassName[256];
  char SystemName[256];
  char CreationClassName[256];
  char DeviceID[256];
  uint16_t SensorType;
  char OtherSensorTypeDescription[128];
  char RowText[256];
  uint16_t HealthState;
  int32_t OperationalStatus[SENSOR_LIST_MAX];
  char *PossibleStates[SENSOR_LIST_MAX];
  char CurrentState[128];
  char Caption[256];
  char Description[256];
  char ElementName[256];
  uint16_t RequestedState;
  uint16_t EnabledState;
  uint16_t EventReadingType;
  uint16_t IPMISensorType;
  uint16_t AssertionMask;
  uint16_t DeassertionMask;
  uint16_t StateMask;
  /* the numeric fields */
  int32_t RawReading;
  uint16_t BaseUnits;
  int32_t UnitModifier;
  uint16_t RateUnits;
  int32_t NominalReading;
  int32_t NormalMax;
  int32_t NormalMin;
  int32_t MaxReadable;
  int32_t MinReadable;
  uint32_t Resolution;
  int32_t Tolerance;
  int32_t Accuracy;
  int32_t Linearization;
  int32_t Hysteresis;
  int32_t SupportedThresholds[THRESHOLD_LIST_MAX];
  int32_t EnabledThresholds[THRESHOLD_LIST_MAX];
  int32_t SettableThresholds[THRESHOLD_LIST_MAX];
  int32_t LowerThresholdNonCritical;
  int32_t UpperThresholdNonCritical;
  int32_t LowerThresholdCritical;
  int32_t UpperThresholdCritical;
  int32_t LowerThresholdFatal;
  int32_t UpperThresholdFatal;
} NumericSensorRecord;

/* ---- CIM_Sensor ------------------------------------------------------------ */

BMC_EXPORT int PH_Enum_All_Sensor(SensorRecord **array, int *count, int keys_only);
BMC_EXPORT void PH_Clean_Sensor(SensorRecord **array, int count);
BMC_EXPORT int PH_Fill_Sensor(SensorRecord *record, const compact_sdr *row);
BMC_EXPORT int PH_Fill_Caption_Description_ElementName_Sensor(SensorRecord *record,
                                                              const compact_sdr *row);
/* 0, or the comma-list splitter's non-zero answer. */
BMC_EXPORT int PH_Fill_PossibleStates_Sensor(SensorRecord *record);
/* 0, or -1 when the reading failed. */
BMC_EXPORT int PH_Get_CurrentState_Sensor(SensorRecord *record, IPMISession *session);
BMC_EXPORT int PH_Get_Reading_Sensor(SensorRecord *record, IPMISession *session,
                                     const SensorDeviceIdFields *fields);
BMC_EXPORT int PH_Get_Sensor_CurrentState(SensorRecord *record, uint8_t state1, uint8_t state2);
/* Threshold sensors: PossibleStates from the readable thresholds, and
   CurrentState from the threshold status (bits 6 and 7 cleared).  They use
   only the leading fields, which a NumericSensorRecord shares. */
BMC_EXPORT void PH_Fill_PossibleStates_NumericSensor(SensorRecord *record);
BMC_EXPORT int PH_Get_Analog_CurrentState(SensorRecord *record, uint8_t threshold_status);
/* The keyed read (key values in the key list's order: DeviceID,
   SystemName, CreationClassName, SystemCreationClassName) and every
   instance as one CMPI array, with one slot per sensor; a sensor whose
   reading failed leaves its slot unset. */
BMC_EXPORT int PH_Get_Sensor(SensorRecord **out, CMPIString **keys);
BMC_EXPORT CMPIArray *PH_Sensor_GetInstArray(const CMPIObjectPath *path, const CMPIBroker *broker,
                                             const CMPIContext *context, const char **properties);
/* 1 exactly when the first OperationalStatus value is 0 (Unknown). */
BMC_EXPORT int IsSkipUnkwonError(const char *device_id, const char *text,
                                 int32_t first_operational_status);

/* ---- CIM_NumericSensor ------------------------------------------------------- */

BMC_EXPORT int PH_Enum_All_NumericSensor(NumericSensorRecord **array, int *count, int keys_only);
BMC_EXPORT void PH_Clean_NumericSensor(NumericSensorRecord **array, int count);
BMC_EXPORT int PH_Fill_NumericSensor(NumericSensorRecord *record, const full_sdr *row);
BMC_EXPORT int PH_Fill_Caption_Description_ElementName_NumericSensor(NumericSensorRecord *record,
                                                                     const full_sdr *row);
BMC_EXPORT int PH_Fill_Settable_SupportedThresholds_NumericSensor(NumericSensorRecord *record,
                                                                  const full_sdr *row);
BMC_EXPORT int PH_Get_CurrentState_NumericSensor(NumericSensorRecord *record, IPMISession *session);
BMC_EXPORT int PH_Get_Reading_NumericSensor(NumericSensorRecord *record, IPMISession *session,
                                            const SensorDeviceIdFields *fields);
BMC_EXPORT float PH_ConvertRawReading(int32_t raw, const NumericSensorRecord *record);
BMC_EXPORT int PH_Get_NumericSensor(NumericSensorRecord **out, CMPIString **keys);
BMC_EXPORT CMPIArray *PH_NumericSensor_GetInstArray(const CMPIObjectPath *path,
                                                    const CMPIBroker *broker,
                                                    const CMPIContext *context,
                                                    const char **properties);
/* Index of the first element equal to value in a list ended by a negative
   value, or -1. */
BMC_EXPORT int PH_Get_Index_uint16A(const int32_t *list, int32_t value);

BMC_END_C

#ifdef __cplusplus
#include <cstddef>
#include <type_traits>

static_assert(std::is_standard_layout_v<SensorRecord> &&
              std::is_standard_layout_v<NumericSensorRecord>);
static_assert(offsetof(NumericSensorRecord, StateMask) == offsetof(SensorRecord, StateMask),
              "a numeric sensor record begins with a sensor record");
#endif

#endif /* HARDWARE_SENSORRECORD_H */
