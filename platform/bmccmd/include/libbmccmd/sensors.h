/*
 * libbmccmd: live sensor readings.
 *
 * Each reading of an analog sensor moves its value a little, within the
 * bounds the BMC keeps for it, so repeated reads see a live sensor.  Raw
 * readings convert to units with the factors of the sensor's SDR:
 * value = (M * raw + B * 10^K1) * 10^K2.
 */
#ifndef LIBBMCCMD_SENSORS_H
#define LIBBMCCMD_SENSORS_H

#include "libbmccmd/session.h"

typedef struct LIBIPMI_PACKED GetSensorReadingReq_T {
  uint8_t SensorNum;
} GetSensorReadingReq_T;
LIBIPMI_LAYOUT(GetSensorReadingReq_T, 1);

/* The IPMI Get Sensor Reading response (five bytes). */
typedef struct LIBIPMI_PACKED GetSensorReadingRes_T {
  uint8_t CompletionCode;
  uint8_t SensorReading;    /* raw reading (threshold sensors) */
  uint8_t Flags;            /* bit 7 events enabled, bit 6 scanning enabled, bit 5 unavailable */
  uint8_t ComparisonStatus; /* threshold sensors: bit 0 LNC, 1 LC, 2 LNR, 3 UNC, 4 UC, 5 UNR;
                               discrete sensors: states 0-7 */
  uint8_t OptionalStatus;   /* discrete sensors: states 8-14 */
} GetSensorReadingRes_T;
LIBIPMI_LAYOUT(GetSensorReadingRes_T, 5);

#define LIBIPMI_READING_UNAVAILABLE 0x20

typedef struct LIBIPMI_PACKED GetSensorEventStatusReq_T {
  uint8_t SensorNum;
} GetSensorEventStatusReq_T;
LIBIPMI_LAYOUT(GetSensorEventStatusReq_T, 1);

/* The IPMI Get Sensor Event Status response.  Threshold sensors: assertion
   byte 1 bit 0 LNC going low, 2 LC going low, 4 LNR going low, 7 UNC going
   high; byte 2 bit 1 UC going high, bit 3 UNR going high.  Discrete
   sensors: the asserted states 0-7 and 8-14. */
typedef struct LIBIPMI_PACKED GetSensorEventStatusRes_T {
  uint8_t CompletionCode;
  uint8_t Flags; /* as in GetSensorReadingRes_T */
  uint8_t AssertionEvents1;
  uint8_t AssertionEvents2;
  uint8_t DeassertionEvents1;
  uint8_t DeassertionEvents2;
} GetSensorEventStatusRes_T;
LIBIPMI_LAYOUT(GetSensorEventStatusRes_T, 6);

/* One sensor of the all-sensor reading (72 bytes).  The SNMP sensor module
   reads the number, name, type, value, state and four thresholds at the
   offsets checked below; the rest is our own choice.  Thresholds a sensor
   does not have read 0. */
typedef struct LIBIPMI_PACKED SensorReadingRecord_T {
  uint8_t SensorNum;        /* 0 */
  char SensorName[22];      /* 1, NUL-terminated */
  uint8_t SensorType;       /* 23 */
  uint8_t EventReadingType; /* 24: 0x01 threshold, 0x6F sensor-specific */
  uint8_t BaseUnit;         /* 25: IPMI unit code (1 degrees C, 4 volts, 18 RPM) */
  uint8_t EntityID;         /* 26 */
  uint8_t EntityInstance;   /* 27 */
  float SensorReading;      /* 28: value in units (0 for discrete sensors) */
  uint8_t RawReading;       /* 32 */
  uint8_t Flags;            /* 33: as in GetSensorReadingRes_T */
  uint16_t SensorState;     /* 34: comparison status, or discrete states 0-14 */
  float LowNonRecoverable;  /* 36 */
  float HighNonRecoverable; /* 40 */
  float LowCritical;        /* 44 */
  float LowNonCritical;     /* 48 */
  float HighNonCritical;    /* 52 */
  float HighCritical;       /* 56 */
  uint8_t ThresholdMask;    /* 60: readable thresholds, bits as ComparisonStatus */
  uint8_t Reserved[11];     /* 61 */
} SensorReadingRecord_T;
LIBIPMI_LAYOUT(SensorReadingRecord_T, 72);
LIBIPMI_FIELD_AT(SensorReadingRecord_T, SensorName, 1);
LIBIPMI_FIELD_AT(SensorReadingRecord_T, SensorType, 23);
LIBIPMI_FIELD_AT(SensorReadingRecord_T, SensorReading, 28);
LIBIPMI_FIELD_AT(SensorReadingRecord_T, SensorState, 34);
LIBIPMI_FIELD_AT(SensorReadingRecord_T, LowCritical, 44);
LIBIPMI_FIELD_AT(SensorReadingRecord_T, LowNonCritical, 48);
LIBIPMI_FIELD_AT(SensorReadingRecord_T, HighNonCritical, 52);
LIBIPMI_FIELD_AT(SensorReadingRecord_T, HighCritical, 56);

BMC_BEGIN_C

/* One sensor's reading.  An unknown sensor: 0xCB.  (Sensor classes, fans.) */
BMC_EXPORT int IPMICMD_GetSensorReading(IPMISession *session, GetSensorReadingReq_T *request,
                                        GetSensorReadingRes_T *response, int timeout);

/* The events a sensor asserts at its present reading.  (Our own signature:
   nothing calls it yet.) */
BMC_EXPORT int IPMICMD_GetSensorEventStatus(IPMISession *session,
                                            GetSensorEventStatusReq_T *request,
                                            GetSensorEventStatusRes_T *response, int timeout);

/* The number of sensors.  (SNMP sensor module.) */
BMC_EXPORT int LIBIPMI_HL_GetSensorCount(IPMISession *session, int *count, int timeout);

/* Every sensor's reading, in sensor-number order; *count receives the number
   of records written.  records must hold as many records as the last
   LIBIPMI_HL_GetSensorCount on this session reported; never more are
   written.  The time-out applies to each sensor in turn: a sensor that does
   not answer within it is reported with its reading unavailable
   (LIBIPMI_READING_UNAVAILABLE in Flags, reading and state 0) and the
   reading goes on.  (SNMP sensor module.) */
BMC_EXPORT int LIBIPMI_HL_GetAllSensorReadings(IPMISession *session, SensorReadingRecord_T *records,
                                               int *count, int timeout);

BMC_END_C

#endif /* LIBBMCCMD_SENSORS_H */
