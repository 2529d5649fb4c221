/*
 * SEL alert delivery: the delivery threads that read SEL alert records from
 * /tmp/SELEvent_fifo (written by libeventrelay) and turn each into an
 * e-mail (kind 1), sent with the BMC's SMTP settings through libmailsend,
 * or a CIM_AlertIndication (kind 2), posted through libindicationlink to
 * the CIM-XML listener named "CIMXML-<destination selector>" in the store.
 * No filter is matched here: the record names its kind and destination.
 *
 * The provider entry library prepares the pipe and the interop table with
 * PH_Init_Indication, runs ReadSELEvents_And_Deliver on threads of its own
 * and removes the pipe with PH_Delete_Pipe.  The other functions are the
 * steps of a delivery and helpers that libClassWorks exports for outside
 * callers.  Results are 0 for success and -1 for failure unless a comment
 * says otherwise.
 */
#ifndef INDICATIONS_ALERTRECORDS_H
#define INDICATIONS_ALERTRECORDS_H

#include <cmpift.h>
#include <stdint.h>

#include "BmcAccess.h"
#include "bmc/export.h"
#include "eventrelay.h"
#include "mailsend.h"

BMC_BEGIN_C

#define ALERT_TEXT_SIZE 1024 /* the text buffers of the libseltext functions */
#define ALERT_ARGUMENTS 8

/* One alert on its way from a SEL record to a mail or an indication;
   zero-filled before use, texts NUL-terminated. */
typedef struct AlertRecord {
  int32_t MessageArgumentCount;      /* 5 */
  char Description[256];             /* the SEL description */
  char EventID[64];                  /* "%02x" of the SEL record id */
  char AlertingManagedElement[256];  /* "%d:%d" sensor type and number */
  int32_t AlertingElementFormat;     /* 1 */
  int32_t AlertType;                 /* 5 */
  char PerceivedSeverity[64];        /* "%d (%s)" code and text, or empty */
  char SystemName[256];              /* never filled */
  char SystemCreationClassName[256]; /* never filled */
  char OwningEntity[64];             /* "ZOQ" */
  int32_t EventTime;                 /* SEL timestamp, seconds since 1970 */
  char MessageID[64];                /* "%d" of the stored message number */
  char MessageArguments[ALERT_ARGUMENTS][64];
} AlertRecord;

/* The severity texts of libseltext and their PerceivedSeverity codes. */
typedef struct EveSeverityEntry {
  int32_t code;
  const char *text;
} EveSeverityEntry;
BMC_EXPORT extern const EveSeverityEntry EveSeverity[5];

/* What the entry library hands each delivery thread it starts: the broker,
   a context prepared for the thread, and a descriptor that becomes
   readable when the thread is to end (-1: it runs until the process
   ends).  The starter owns it and frees it after joining the thread. */
typedef struct IndicationThreadArg {
  const CMPIBroker *broker;
  CMPIContext *context;
  int stop_fd;
} IndicationThreadArg;

/* ---- the interop table ----------------------------------------------------
   Filled once by PH_Init_Indication, never cleared.  The functions of the
   object manager's process are looked up so that these words themselves
   are never found in their place. */
BMC_EXPORT extern void *g_InteropLibHandle;
BMC_EXPORT extern int (*GenerateCIMXML)(const CMPIInstance *indication, char **text);
BMC_EXPORT extern int (*DeliverIndication)(const char *url, const char *text);
BMC_EXPORT extern const CMPIBroker *(*GetBroker)(void);
BMC_EXPORT extern CMPIContext *(*GetContext)(void);
BMC_EXPORT extern int (*GetHeap)(void);
BMC_EXPORT extern int (*ReleaseHeap)(void);

/* ---- called by the provider entry library --------------------------------- */

/* Prepares /tmp/SELEvent_fifo (bmc/fifo.h) and the interop table; 0, or -1
   when the pipe cannot be made (logged; there is no delivery then). */
BMC_EXPORT int PH_Init_Indication(void);
/* The delivery thread: reads records until its stop descriptor (arg, an
   IndicationThreadArg, may be NULL) becomes readable or the pipe fails. */
BMC_EXPORT void *ReadSELEvents_And_Deliver(void *arg);
/* Removes /tmp/SELEvent_fifo when it is the pipe PH_Init_Indication of
   this process made (same device and inode); 0, or -1 when it was not
   there or is not that pipe (another process's pipe is left in place). */
BMC_EXPORT int PH_Delete_Pipe(void);

/* ---- the steps of one delivery ---------------------------------------------- */

/* Builds the alert from the record: sensor, texts, message number.  -1
   when a sensor enumeration fails. */
BMC_EXPORT int SelToAlert(const SelAlertRecord *record, AlertRecord *alert,
                          int destination_selector, int channel);
/* The mail of an alert for the e-mail destination of the channel; 0 when
   the record is ready to send. */
BMC_EXPORT int ConvertAlertToMail(const AlertRecord *alert, MailRecord *mail,
                                  uint8_t destination_selector, uint8_t channel);
/* A new CIM_AlertIndication in root/interop (*instance, released by the
   caller even on failure); 0, or 1 on failure. */
BMC_EXPORT int Create_AlertIndication_Instance(const CMPIBroker *broker, const CMPIContext *context,
                                               const AlertRecord *alert, CMPIInstance **instance,
                                               const SelAlertRecord *record);
BMC_EXPORT int Set_AlertIndication_Properties(const CMPIBroker *broker, const CMPIContext *context,
                                              const AlertRecord *alert, CMPIInstance *instance,
                                              const SelAlertRecord *record);
/* The stored message number of a description ("Unknown" for an empty
   one), or -1. */
BMC_EXPORT int get_message_id(const char *description);
/* The texts of the SEL entry through the libseltext this thread has open
   for its event (nothing when none is open); text holds ALERT_TEXT_SIZE
   bytes. */
BMC_EXPORT int get_description(const uint8_t *sel_entry, char *text);
BMC_EXPORT int get_alert_severity_level(const uint8_t *sel_entry, char *text);
BMC_EXPORT int get_sensor_type(const uint8_t *sel_entry, char *text);
/* Appends "\r\n<name><tabs>:\t<value>" (one tab before the colon for names
   of 16 characters or more, two for shorter ones) to the text in buffer,
   which holds ALERT_TEXT_SIZE + 1 bytes and keeps at most ALERT_TEXT_SIZE
   characters; -1 (nothing appended) for an empty value. */
BMC_EXPORT int AddPropertyValToBuffer(char *buffer, const char *name, const char *value);

/* ---- exported for outside callers ------------------------------------------- */

/* Writes one 1024-byte alert text into /tmp/Alert_fifo without blocking. */
BMC_EXPORT int SendIndication(const char *text);
/* Appends the "Severity" line of a PerceivedSeverity code; always 0. */
BMC_EXPORT int GetEventSev(int severity, char *buffer);
/* Delivers the indication into root/interop; 0, else the answer of
   RetryDeliverIndication. */
BMC_EXPORT int Deliver_SEL_Indication(const CMPIBroker *broker, const CMPIContext *context,
                                      const CMPIInstance *indication);
/* Tries again as the indication service's retry settings say; 0 delivered,
   1 not. */
BMC_EXPORT int RetryDeliverIndication(const CMPIBroker *broker, const CMPIContext *context,
                                      const CMPIInstance *indication);
BMC_EXPORT CMPIEnumeration *CacheSensorInstances(const CMPIBroker *broker,
                                                 const CMPIContext *context);
BMC_EXPORT CMPIInstance *GetSpecificEventSensorObjectInstances(int sensor_number,
                                                               CMPIEnumeration *sensors);
/* 1 when the second field of the sensor DeviceID is the sensor number. */
BMC_EXPORT int IsEventingSensor(const char *device_id, int sensor_number);
BMC_EXPORT int ReturnParsedSensorDeviceID(const char *device_id, SensorDeviceIdFields *fields);
BMC_EXPORT int get_cmpi_str_property_value(const CMPIInstance *instance, const char *name,
                                           char *buffer, int length);
BMC_EXPORT int get_alerting_managed_element_from_instance(const CMPIInstance *instance,
                                                          const char *name, char *buffer,
                                                          int length, char *path, int path_length);

BMC_END_C

#endif /* INDICATIONS_ALERTRECORDS_H */
