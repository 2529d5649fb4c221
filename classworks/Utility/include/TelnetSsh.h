/*
 * Telnet sessions and the SSH port, for the management-access classes.
 *
 * A Telnet session is a live, established TCP connection on the Telnet port
 * of /conf/svcconf.conf.  It is named by its endpoints:
 *
 *   TelnetProtocolEndpoint*<local address>-<local port>*<remote address>-<remote port>
 *
 * (the BMC's side first).  An older form, still parsed, joins the parts with
 * "-" and writes each address as "[address]" followed by one character and
 * the port.  The SSH port is the last Port line of /etc/ssh/sshd_config.
 * Every path is taken under the system root.
 *
 * Texts coming in are never trusted to fit: names are cut to 127
 * characters, fields to their widths, and lines of any length are parsed
 * whole.
 */
#ifndef TELNETSSH_H
#define TELNETSSH_H

#include <stddef.h>
#include <stdint.h>

#include "bmc/export.h"

BMC_BEGIN_C

/* One live Telnet session, a node of a singly linked list.  Every session
   carries the same terminal settings. */
typedef struct TelnetSessionInfo {
  char name[128];                  /* the endpoint name */
  int32_t terminal_modes[6];       /* {2, 3} */
  int32_t terminal_mode_count;     /* 2 */
  int32_t terminal_mode;           /* 3 */
  int32_t char_display_modes[6];   /* {2, 3} */
  int32_t char_display_mode_count; /* 2 */
  int32_t char_display_mode;       /* 2 */
  int32_t idle_timeout;            /* 0 */
  char escape_character[64];       /* "~" */
  struct TelnetSessionInfo *next;
} TelnetSessionInfo;

/* The parts of an endpoint name. */
typedef struct PepNameFields {
  char protocol[32];
  char service[16];
  char local_address[64];
  int32_t local_port;
  char remote_address[64];
  int32_t remote_port;
} PepNameFields;

/* The ports that mark the CLP's Telnet service: a connection whose local
   port is either of them is a CLP session. */
typedef struct TelnetPortPair {
  int32_t first;   /* the Telnet port */
  int32_t ignored; /* unused */
  int32_t second;
} TelnetPortPair;

/* Reads the "nonscecure_port" key of the named section of
   /conf/svcconf.conf (section names compared ignoring case; a later match
   wins) into *port; no match leaves *port as it was.  0, or 1 when the file
   cannot be loaded or a section name cannot be read. */
BMC_EXPORT int get_telnet_port(int *port, const char *section);

/* Writes "CLP" into service (4 bytes) when port is either port of the pair;
   otherwise writes nothing. */
BMC_EXPORT void GetTnetServiceName(TelnetPortPair ports, int port, char *service);

/* Builds the list of live Telnet sessions (established connections on the
   Telnet port) into *head, in the connection list's order; *head is NULL
   when there is none.  0, or 1 when the Telnet port cannot be read (*head
   untouched) or memory runs out (*head NULL).  Free the list with
   CPL_free_TelnetSessionInfo_list. */
BMC_EXPORT int CPL_GetAllTelnetSessionInfo(TelnetSessionInfo **head);

/* Fills *session for the connection the endpoint name names (its ports and
   address texts equal the name's; the state and the Telnet port are not
   checked).  0 when found, else 1 (also for a name that is not a Telnet
   endpoint name). */
BMC_EXPORT int CPL_GetTelnetSessionInfo(const char *name, TelnetSessionInfo *session);

/* Frees every node of the list; NULL is allowed. */
BMC_EXPORT void CPL_free_TelnetSessionInfo_list(TelnetSessionInfo *head);

/* Writes the endpoint name of the fields into out (size bytes, cut to fit)
   when the service field is not empty; otherwise writes nothing. */
BMC_EXPORT void form_pep_name(PepNameFields fields, char *out, size_t size);

/* Splits an endpoint name (at most its first 127 characters) at "*" (runs of
   "*" count as one): protocol, then local and remote "address-port".
   Missing parts leave their fields as they were.  0, or 1 when the name
   holds no "*". */
BMC_EXPORT int parse_pep_name_prop(const char *name, PepNameFields *fields);

/* Splits "address-port" at its first "-": the address (address must hold
   64 bytes; cut to 63 characters) and the decimal port.  Text without "-"
   leaves both as they were. */
BMC_EXPORT void get_ip_and_port(const char *text, char *address, int *port);

/* Parses an endpoint name of the older form: the protocol, and from each
   address part with "[" the address up to "]" and the port two characters
   after "]" (0 when the part ends before).  A part with "[" but no "]" is
   left out.  The name is not changed.  Always 0. */
BMC_EXPORT int parse_pep_name(const char *name, PepNameFields *fields);

/* The port of a configuration line that contains the keyword.  The value
   is read at a fixed place: one character past the keyword's length from
   the start of the line (so "#Port 22" is read, "# Port 22" is not).  A line
   without the keyword answers 0 and leaves *port; a value that starts with
   a letter is refused (-1 from PH_GetPortFromLine, 1 from GetPortFromLine)
   and leaves *port; otherwise *port is the decimal value (blanks, colons and
   "=" skipped; of a quoted value, the part after its last colon; 0 when
   there is none) and the answer is 0. */
BMC_EXPORT int PH_GetPortFromLine(const char *line, const char *keyword, int *port);
BMC_EXPORT int GetPortFromLine(const char *line, const char *keyword, int *port);

/* Reads *port from the file's "Port" lines (the last one wins); a file that
   cannot be opened leaves *port.  Always 0. */
BMC_EXPORT int CPL_GetConfiguredPortsForSSH(const char *path, int *port);

/* The SSH port of /etc/ssh/sshd_config, as CPL_GetConfiguredPortsForSSH.
   Always 0. */
BMC_EXPORT int CPL_ProcessTCPConfigFiles(int *port);

/* For an instance name "...Configured...:ssh:..." (ssh ignoring case),
   reads the SSH port as CPL_ProcessTCPConfigFiles and answers 0; any other
   name answers 1. */
BMC_EXPORT int CPL_GetConfiguredInstance(const char *name, int *port);

BMC_END_C

#ifdef __cplusplus
static_assert(offsetof(TelnetSessionInfo, terminal_modes) == 128);
static_assert(offsetof(TelnetSessionInfo, terminal_mode_count) == 152);
static_assert(offsetof(TelnetSessionInfo, char_display_modes) == 160);
static_assert(offsetof(TelnetSessionInfo, idle_timeout) == 192);
static_assert(offsetof(TelnetSessionInfo, escape_character) == 196);
static_assert(offsetof(TelnetSessionInfo, next) == (sizeof(void *) == 4 ? 260 : 264));
static_assert(sizeof(PepNameFields) == 184);
static_assert(offsetof(PepNameFields, local_address) == 48);
static_assert(offsetof(PepNameFields, local_port) == 112);
static_assert(offsetof(PepNameFields, remote_address) == 116);
static_assert(offsetof(PepNameFields, remote_port) == 180);
static_assert(sizeof(TelnetPortPair) == 12);
#endif

#endif /* TELNETSSH_H */
