/*
 * The records of the indication classes and the functions of their modules
 * that libClassWorks exports beside each class's family: the query
 * translation of the filter class, the record builders, the constant-key
 * and URL checks, and the indication service's modify path.
 *
 * Every filter, listener destination and the indication service are scoped
 * to the BMC (SystemCreationClassName "CIM_SPComputerSystem", SystemName the
 * BMC's system name); their keys come first in their records, in key-list
 * order.  Results are 0 for success and -1 for failure.
 */
#ifndef INDICATIONS_INDICATIONRECORDS_H
#define INDICATIONS_INDICATIONRECORDS_H

#include <stdint.h>

#include "Utility.h"
#include "libbmccmd/alerts.h"
#include "smashstore.h"

BMC_BEGIN_C

/* ---- CIM_IndicationFilter ---------------------------------------------- */

typedef struct __attribute__((packed)) IndicationFilterRecord {
  char SystemCreationClassName[256];
  char CreationClassName[256];
  char SystemName[256];
  char Name[256];
  uint8_t IndividualSubscriptionSupported; /* 1 */
  char SourceNamespace[256];               /* "root/interop" */
  char QueryLanguage[256];                 /* "WQL" */
  char Query[512];                         /* the whole stored query */
} IndicationFilterRecord;

/* Writes the WQL text of the entry's severity, sensor type and sensor
   number into query (256 bytes). */
BMC_EXPORT void ConstructFilterQuery(char *query, const PefFilterEntry_T *entry);
/* Compiles a WQL text into the entry's severity, sensor type and sensor
   number (the entry is changed only on success). */
BMC_EXPORT int CompileQueryAndSeverity(const char *query, PefFilterEntry_T *entry);
/* 0 when every key of the path has a name and a value and the constant keys
   are the filter class's. */
BMC_EXPORT int ValidateConstantKeyPropertiesIF(const CMPIObjectPath *path);
/* Appends one filter record (keys only, or filled with the query) to the
   array; a NULL argument, an array without records or records without an
   array frees the array, sets the count to 0 and fails. */
BMC_EXPORT int PH_Create_IndicationFilterInstance(IndicationFilterRecord **array, int *count,
                                                  const char *system_name, const char *name,
                                                  const char *query, int keys_only);

/* ---- listener destinations ------------------------------------------------ */

typedef struct ListenerDestinationCIMXMLRecord {
  char SystemCreationClassName[256];
  char CreationClassName[256];
  char SystemName[256];
  char Name[256];
  char ElementName[256];   /* "CIMXML WBEM Destination" */
  char Destination[256];   /* the listener URL */
  int32_t Protocol;        /* 2 (CIM-XML) */
  int32_t PersistenceType; /* 3 (transient) */
} ListenerDestinationCIMXMLRecord;

/* SMTP (e-mail) and SNMP (PET trap) destinations of the LAN channels. */
typedef struct ListenerDestinationLanRecord {
  char SystemCreationClassName[256];
  char CreationClassName[256];
  char SystemName[256];
  char Name[256];          /* "<word>:<channel, 2 hex digits>:<index>" */
  char ElementName[256];   /* "<word> LAN Listener Destination" */
  char Destination[256];   /* "UID:<user id>" or the trap receiver's address */
  char ProtocolWord[256];  /* "SMTP" or "SNMP"; not published */
  int32_t Protocol;        /* 1 (other) */
  int32_t PersistenceType; /* 3 (transient) */
} ListenerDestinationLanRecord;
typedef ListenerDestinationLanRecord ListenerDestinationSMTPRecord;
typedef ListenerDestinationLanRecord ListenerDestinationSNMPRecord;

/* 0 for an http URL with an IPv4 host and a port, an optional path after. */
BMC_EXPORT int ValidateCIMXMLDestination(const char *url);
BMC_EXPORT int ValidateConstantKeyPropertiesLDCIMXML(const CMPIObjectPath *path);
BMC_EXPORT int ValidateConstantKeyPropertiesLD(const CMPIObjectPath *path);
BMC_EXPORT int ValidateConstantKeyPropertiesLDSNMP(const CMPIObjectPath *path);

BMC_EXPORT void PH_Fill_ListenerDestinationSMTP(ListenerDestinationSMTPRecord *record,
                                                const char *destination, const char *word);
BMC_EXPORT void PH_Fill_ListenerDestinationSNMP(ListenerDestinationSNMPRecord *record,
                                                const char *destination, const char *word);
BMC_EXPORT int PH_Create_ListenerDestinationSMTPInstance(ListenerDestinationSMTPRecord **array,
                                                         int *count, const char *system_name,
                                                         const char *destination, const char *name,
                                                         const char *word, int keys_only);
BMC_EXPORT int PH_Create_ListenerDestinationSNMPInstance(ListenerDestinationSNMPRecord **array,
                                                         int *count, const char *system_name,
                                                         const char *destination, const char *name,
                                                         const char *word, int keys_only);

/* ---- the indication service ----------------------------------------------- */

typedef struct IndicationServiceRecord {
  char SystemCreationClassName[256];
  char CreationClassName[256];
  char SystemName[256];
  char Name[256];
  uint8_t FilterCreationEnabled;
  uint16_t DeliveryRetryAttempts;
  uint64_t DeliveryRetryInterval; /* the row's value widened with its sign */
  uint16_t SubscriptionRemovalAction;
  uint64_t SubscriptionRemovalTimeInterval;
} IndicationServiceRecord;

typedef struct IndicationServiceCapabilitiesRecord {
  char InstanceID[64];
  char ElementName[64];
  uint8_t FilterCreationEnabledIsSettable;
  uint8_t DeliveryRetryAttemptsIsSettable;
  uint8_t DeliveryRetryIntervalIsSettable;
  uint8_t SubscriptionRemovalActionIsSettable;
  uint8_t SubscriptionRemovalTimeIntervalIsSettable;
  int32_t MaxListenerDestinations;
  int32_t MaxActiveSubscriptions;
  uint8_t SubscriptionsPersisted;
} IndicationServiceCapabilitiesRecord;

typedef struct IndicationServiceSettingDataRecord {
  char InstanceID[64];
  uint8_t FilterCreationEnabled;
  uint16_t DeliveryRetryAttempts;
  uint64_t DeliveryRetryInterval;
  uint16_t SubscriptionRemovalAction;
  uint64_t SubscriptionRemovalTimeInterval;
} IndicationServiceSettingDataRecord;

/* The service's modify path (nothing in the system calls it): checks the
   properties to change against the modifiable ones and the capabilities'
   settable flags, applies them to the record and stores the row. */
BMC_EXPORT int Modify_IndicationServiceCondition(
    const CMPIBroker *broker, const CMPIContext *context, const CMPIObjectPath *path,
    IndicationServiceRecord *record, const CMPIInstance *modified, const char **properties,
    CMPIStatus *status, const CMPIInstance *current);
BMC_EXPORT int ModifyIndicationServiceInstance(const CMPIInstance *modified,
                                               const DefaultList *names, int index,
                                               const CMPIInstance *capabilities,
                                               IndicationServiceRecord *record, CMPIStatus *status);

BMC_END_C

#endif /* INDICATIONS_INDICATIONRECORDS_H */
