/*
 * BMC access and conversion helpers of the provider core: data-store
 * handles, the two system names that scope every class, the fields of the
 * Get Device ID text, IPv4 and MAC address texts, the IPMI linear reading
 * conversion, the sensor DeviceID parse, comma lists and the IPMI entity to
 * CIM package-type mapping.  Results are 0 for success and -1 for failure
 * unless a comment says otherwise.
 */
#ifndef BMCACCESS_H
#define BMCACCESS_H

#include <stdint.h>

#include "Utility.h"
#include "smashstore.h"

BMC_BEGIN_C

/* ---- data-store handles (one per operation) ------------------------------ */

BMC_EXPORT int PH_CreateDBHandle(DBHandle *handle);
BMC_EXPORT int PH_CreateTmpDBHandle(DBHandle *handle);
BMC_EXPORT int PH_CreateSmashDBHandle(DBHandle *handle);
BMC_EXPORT int PH_CloseDBHandle(DBHandle handle);

/* ---- system names (256-byte outputs) ------------------------------------- */

/* "IPMI Controller %s" of the BMC's device identifier. */
BMC_EXPORT int PH_GetSPSystemName(char *name);
/* "Unknown.IPMI BMC DeviceID.%s" of the host's device identifier. */
BMC_EXPORT int PH_GetHostSystemName(char *name);

/* ---- device ID text, addresses ------------------------------------------- */

/* The byte at index (0-15) of a Get Device ID text of blank-separated hex
   values; 0 when the index is above 15, the text is missing or too short. */
BMC_EXPORT int GetValueAtIndexFromDeviceID(const char *text, int index);
BMC_EXPORT void ConvertIPorMACnumToStr(const unsigned char *bytes, int ignored, char *out,
                                       const char *separator);
BMC_EXPORT void ConvertMACNumToMACFormatStr(const unsigned char *mac, char *out);
BMC_EXPORT int ConvertStrToMAC(const char *text, unsigned char *mac);
BMC_EXPORT int GetMACAddress(const char *text, unsigned char *mac);
BMC_EXPORT int PH_ConvertStrToIP(const char *text, unsigned char *ip);
/* 0 for a valid dotted IPv4 address, -1 otherwise. */
BMC_EXPORT int IsValidIP(const char *text);

/* ---- sensors --------------------------------------------------------------- */

/* Seven decimal texts in 16-byte slots: slot 2 the exponents byte (result
   exponent in the high nibble, offset exponent in the low), slot 3 the
   analog data format, slot 4 the multiplier M, slot 5 the offset B. */
typedef struct ReadingFactorText {
  char slot[7][16];
} ReadingFactorText;

typedef struct SensorDeviceIdFields {
  char field[6][4];
  char tail[32];
} SensorDeviceIdFields;

BMC_EXPORT int PH_ConvertReading(const ReadingFactorText *factors, const char *raw, float *value);
BMC_EXPORT int PH_Parse_Sensor_DeviceID(const char *text, SensorDeviceIdFields *fields);

/* ---- lists, packages, files ------------------------------------------------ */

/* Splits a comma list into calloc'ed texts (leading blanks and tabs cut);
   the caller frees each text and the array. */
BMC_EXPORT int PH_GetArrayCount(const char *text, char ***items, uint16_t *count);
/* The CIM PackageType (and for some the name, 64 bytes) of an IPMI entity;
   always 0. */
BMC_EXPORT int PH_GetPackageTypeAndName(int entity_id, int *package_type, char *name);
/* 1 when /tmp/<name>.dhcpv6 can be opened for reading as a trusted file
   (bmc/trusted_file.h), else 0. */
BMC_EXPORT int PH_IsDHCPServerAddressFilePresent(const char *interface_name);
BMC_EXPORT int ParseDeviceId(const char *text, int *a, int *b);
/* Seconds of the provider clock, or -1. */
BMC_EXPORT long PH_GetTimeInSeconds(void);

BMC_END_C

#endif /* BMCACCESS_H */
