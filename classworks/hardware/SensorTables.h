/*
 * The constant tables that turn IPMI sensor codes into CIM texts: sensor
 * type names, the generic and sensor-specific state texts, the DMTF
 * Good/Bad/Unknown states, the threshold names and codes, and the IPMI
 * entity names.  They are exported as plain C data (constant-initialised,
 * no start-up code) because code outside this library reads them by name.
 */
#ifndef HARDWARE_SENSORTABLES_H
#define HARDWARE_SENSORTABLES_H

#include <stdint.h>

#include "bmc/export.h"

BMC_BEGIN_C

typedef struct IpmiSensorTypeName {
  uint32_t type;
  char name[132];
  int32_t default_entity_id;
} IpmiSensorTypeName;

typedef struct IpmiCimPossibleState {
  int32_t event_reading_type;
  int32_t state_mask; /* 1 << offset */
  int32_t dmtf_index; /* into DMTF_PossibleStates */
  char text[512];
} IpmiCimPossibleState;

typedef struct SensorSpecificPossibleState {
  int32_t sensor_type;
  int32_t offset;
  char text[256];
} SensorSpecificPossibleState;

#define IPMI_SENSOR_TYPE_NAMES 45
#define IPMI_CIM_POSSIBLE_STATES 45
#define SENSOR_SPECIFIC_POSSIBLE_STATES 193
#define IPMI_ENTITY_NAMES 54

/* Row n names IPMI sensor type n (0-44). */
BMC_EXPORT extern const IpmiSensorTypeName ipmi_sensor_type_names[IPMI_SENSOR_TYPE_NAMES];
/* The states of the generic event/reading types 2-12, in type and offset
   order. */
BMC_EXPORT extern const IpmiCimPossibleState
    ipmi_cim_Possible_States_Mapping[IPMI_CIM_POSSIBLE_STATES];
/* The states of the sensor-specific types, in type and offset order. */
BMC_EXPORT extern const SensorSpecificPossibleState
    sensor_specific_possible_state_mapping[SENSOR_SPECIFIC_POSSIBLE_STATES];
/* "Good", "Bad", "Unknown". */
BMC_EXPORT extern const char DMTF_PossibleStates[3][20];
/* Threshold names by IPMI threshold bit: LNC, LC, LNR, UNC, UC, UNR. */
BMC_EXPORT extern const char DMTF_IPMI_Analog_Possible_States[6][30];
/* The DMTF threshold code of each IPMI threshold bit. */
BMC_EXPORT extern const uint16_t ipmi_threshold_dmtf_mapping[6];
/* Entry n names IPMI entity ID n (0-53). */
BMC_EXPORT extern const char ipmi_entity_id_mapping[IPMI_ENTITY_NAMES][64];

BMC_END_C

#ifdef __cplusplus
namespace hw {

// The name of an IPMI entity ID; "Other" for IDs without an entry.
inline const char *entity_name(long id) {
  return id >= 0 && id < IPMI_ENTITY_NAMES ? ipmi_entity_id_mapping[id] : "Other";
}

// The name of an IPMI sensor type, or nullptr for types without a row.
inline const char *sensor_type_name(long type) {
  return type >= 0 && type < IPMI_SENSOR_TYPE_NAMES ? ipmi_sensor_type_names[type].name : nullptr;
}

}  // namespace hw
#endif

#endif /* HARDWARE_SENSORTABLES_H */
