/*
 * alertmaild, the mail alert daemon: it reads alert texts that BMC services
 * write into /tmp/Alert_fifo and mails each one to the e-mail destination 1
 * of LAN channel 1 with the BMC's SMTP settings, read over a local IPMI
 * session for every alert.
 *
 * The program also carries a CIM-XML indication listener, an indication
 * parser that turns a received indication into an alert text, and a
 * subscription client that subscribes a listener to a CIM server's
 * indications.  Its main loop starts none of them.
 *
 * Functions answer 0 for success and -1 for failure unless their comment
 * says otherwise.
 */
#ifndef ALERTMAILD_H
#define ALERTMAILD_H

#include <stdint.h>

#include "bmc/export.h"
#include "mailsend.h"
#include "wbemclient.h"

BMC_BEGIN_C

/* ---- the mail loop ------------------------------------------------------- */

#define ALERT_FIFO "/tmp/Alert_fifo"
#define SEL_EVENT_FIFO "/tmp/SELEvent_fifo"

/* The record of /tmp/Alert_fifo: 1024 bytes of text, NUL-terminated when
   shorter.  A writer writes one record in one write. */
#define ALERT_TEXT_SIZE 1024
typedef char AlertText[ALERT_TEXT_SIZE];

/* The CIM client settings.  Each field is a setting of the configuration
   file /conf/alertmaild.conf (see config.cpp); the daemon's mail loop reads
   only the listener URL. */
typedef struct ClientConfig {
  char ServerHost[16]; /* the CIM server's IPv4 address */
  int32_t ServerPort;
  char Namespace[16];
  char InteropNamespace[16];
  char UserName[256];
  char Password[256];
  char ListenerURL[256];
} ClientConfig;

extern ClientConfig g_oClientConfig;

/* Fills the settings: the built-in defaults, then what the configuration
   file sets (a value that does not fit its field, or a port outside
   1-65535, is ignored and logged).  Always 0. */
int GetClientConfigInfo(ClientConfig *config);

/* 0 for an argument count of 1 or 2 (the program and one ignored
   argument), -1 otherwise. */
BMC_EXPORT int CheckCommandLine(int argc);
/* Counts its calls and prints nothing; always 0. */
BMC_EXPORT int DummyPrintf(void);

/* Detaches from the terminal and the process group (unless the parent is
   process 1 or BMC_DAEMON_FOREGROUND is set, when a supervisor keeps the
   process), closes descriptors 3 to 24, changes to "/" and clears the
   file-creation mask. */
int daemonize(void);
/* Makes /tmp/Alert_fifo (bmc/fifo.h: an owner-only pipe; a file or link
   in its place is refused and left alone).  0, or -1 when it cannot be
   made, which is logged: no alert is mailed then. */
int prepare_alert_pipe(void);
/* Makes /tmp/SELEvent_fifo, then /tmp/Alert_fifo (prepare_alert_pipe).  A
   pipe that cannot be made is logged once and left out; nothing else
   changes.  0 when the alert pipe is ready, -1 when it is not. */
int init_pipe(void);
/* Reads one alert text from the pipe and mails it.  -1 when the read
   fails (the pipe is broken); 0 otherwise, also when the alert could not
   be mailed. */
int ReceiveAndMailAlert(int fd);
/* Fills the server, recipient, sender and SMTP texts of the mail for the
   e-mail destination of the channel; -1 (the reason logged) when any
   setting is missing or SMTP is disabled. */
int Get_SMTPServerInfo(MailRecord *mail, uint8_t destination_selector, uint8_t channel);

/* ---- the indication listener ---------------------------------------------- */

/* A TCP socket listening on 127.0.0.1:port (0: an ephemeral port) with a
   backlog of 1, in *sock. */
int MakeServerConnection(int port, int *sock);
/* Accepts one connection on the listening socket and takes one CIM-XML
   export request from it, answering 100 to "Expect:" and 200 once the
   document's end ("</CIM>") arrived.  The connection has 5 seconds in all
   and may send at most 256 KiB.  0 with the request in *text (malloc'ed,
   NUL-terminated; the caller frees it); -1 with *text NULL. */
int ReceiveAlert(int listening_socket, char **text);

/* ---- the indication parser ------------------------------------------------- */

/* What an indication says (GetIndicationValues). */
typedef struct IndicationValues {
  int32_t PerceivedSeverity;
  char Description[512];
  char MessageArguments[4][256];
  char OwningEntity[256];
  int32_t MessageArgumentCount;
} IndicationValues;

/* An alert record as a listener's sender lays it out (3180 bytes); the
   parser reads its description, severity, sensor type and event type. */
typedef struct IndicationAlertRecord {
  int32_t Reserved0;
  char Description[1544];
  int32_t PerceivedSeverity;
  uint8_t Reserved1[604];
  char SensorType[128];
  char EventType[896];
} IndicationAlertRecord;

/* The instance of the first indication of the export message in text (an
   export request, with or without its HTTP head), cloned into *instance
   for the caller to free with Free_Instance. */
BMC_EXPORT int GetIndicationInstance(const char *text, CIMInstance **instance);
/* Zeroes *values and fills it from the indication's OwningEntity,
   PerceivedSeverity, Description and first four MessageArguments. */
int GetIndicationValues(const char *text, IndicationValues *values);
/* The alert text of a DMTF indication (OwningEntity "DMTF"): its sensor
   type, severity, description and event type lines, in *text (1024 bytes,
   malloc'ed; the caller frees it, also when -1 is answered), and message
   arguments 2 and 3 as numbers in *first and *second.  Prints the text. */
int ParseIndication(const char *xml, char **text, int *first, int *second);
/* Copies up to four of the property's values into args; their number. */
int ExtractMsgArgs(const CIMProperty *property, char args[4][256]);
/* The alert text of a record, as ParseIndication makes it; both flags 1. */
int ReadAlert(IndicationAlertRecord record, char **text, int *first, int *second);
/* Appends "\r\n\t<name>  :  <value>" to the text in buffer, which holds
   ALERT_TEXT_SIZE bytes and keeps at most ALERT_TEXT_SIZE - 1 characters
   (a line that does not fit is cut); -1 (nothing appended) for an empty
   value. */
int AddPropertyValToBuffer(char *buffer, const char *name, const char *value);
/* Appends the "Severity" line of a PerceivedSeverity code (none for a code
   without a text); always 0. */
int GetEventSev(int severity, char *buffer);

/* ---- the subscription client ------------------------------------------------ */

/* What to subscribe: a filter's query, the listener (its URL, also the
   identity a handler is found by), the listener's ElementName (empty:
   "Other"), the query language (empty: "WQL") and the protocol (0: 2). */
typedef struct SubscriptionRequest {
  char Query[256];
  char ListenerDestination[256];
  char ElementName[256];
  char QueryLanguage[256];
  int32_t Protocol;
} SubscriptionRequest;

/* A connection to a CIM server's namespace. */
typedef struct ClientHandle {
  int32_t Reserved;
  CIMClient *Client;
} ClientHandle;

/* A handle for the server at host:port and namespace, logging in as user;
   NULL when the settings are not usable. */
ClientHandle *OpenHandle(const char *host, int port, const char *name_space, const char *user,
                         const char *password);
int CloseHandle(ClientHandle *handle);
/* Makes sure that a filter with the request's query, a listener
   destination with its URL and the subscription joining them exist. */
int CreateSubscription(ClientHandle *handle, const SubscriptionRequest *request);
/* The instances associated with the named one through the association
   class that are of the result class (any when NULL); NULL on failure or
   when there are none.  The caller frees the list. */
CIMNamedInstance *ExecuteAssociators(ClientHandle *handle, const char *association_class,
                                     const char *result_class, const CIMInstanceName *name);
/* Every instance of the class in *list (NULL when none). */
int GetNamedInstance(ClientHandle *handle, const char *class_name, CIMNamedInstance **list);
/* The RegisteredName of the "Indications Profile" in name (64 bytes). */
int GetRegisteredName(ClientHandle *handle, char *name);
/* The name of the last CIM_IndicationFilter with the request's query, or
   of the last listener destination with that URL; NULL when there is none.
   The caller frees it. */
CIMInstanceName *EnumerateFilterInstance(ClientHandle *handle, const SubscriptionRequest *request);
CIMInstanceName *EnumerateHandlerInstance(ClientHandle *handle, const char *destination);
/* Create the filter, the listener destination and the subscription; the
   created instance's name, or NULL. */
CIMInstanceName *createFilterInstance(ClientHandle *handle, const SubscriptionRequest *request);
CIMInstanceName *createHandlerInstance(ClientHandle *handle, const SubscriptionRequest *request);
CIMInstanceName *createSubscriptionInstance(ClientHandle *handle, const CIMInstanceName *filter,
                                            const CIMInstanceName *handler);
/* The text of the named key, at most length - 1 characters, in value. */
int GetKeyBindingValue(const CIMKeyBinding *bindings, const char *name, char *value, int length);

/* ---- instance helpers ------------------------------------------------------- */

/* The first property of that name that has a value, or NULL. */
CIMProperty *GetPropertyFromInstance(const CIMInstance *instance, const char *name);
CIMProperty *GetPropertyThrInstance(const CIMInstance *instance, const char *name);
/* The property's value text, at most length - 1 characters, in out (emptied
   first). */
int GetStringPropertyFromInstance(const CIMInstance *instance, const char *name, char *out,
                                  int length);
/* The property's value read as a decimal int in *out (0 first). */
int GetIntegerPropertyFromInstance(const CIMInstance *instance, const char *name, int *out);
/* 0 when a property of that name has exactly that value text. */
int PropertyHasValue(const CIMInstance *instance, const char *name, const char *value);
/* Appends a property (copies of the texts) to the list at *list. */
void AppendProperty(CIMProperty **list, const char *name, const char *type, const char *value);
/* Records with copies of their texts (NULL when memory runs out), and
   their release (each frees what it is given with everything it holds). */
char *createClassName(const char *name);
CIMValue *createValue(const char *value);
CIMProperty *createProperty(const char *name, const char *type, const char *value);
CIMPropertyRef *createPropertyRef(const char *name, const CIMInstanceName *instance_name);
void freeClassName(char *name);
void freeValue(CIMValue *value);
void freeProperty(CIMProperty *property);
void freePropertyRef(CIMPropertyRef *reference);
/* Appends an empty array property of that name and type. */
int CIMCWL_CreatePropertyArray(CIMInstance *object, const char *name, const char *type);
/* 0 when the instance has an array property of that name. */
int IsPropertyArrayPresent(const CIMInstance *object, const char *name);
/* Makes the array property's values one copy of value (the property, of
   type "string", is appended first when missing). */
int CIMCWL_CreateValueArrayValue(CIMInstance *object, const char *name, const char *value);

BMC_END_C

#endif /* ALERTMAILD_H */
