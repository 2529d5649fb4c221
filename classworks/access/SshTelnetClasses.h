/*
 * Exports of the SSH and Telnet class modules beyond their class families:
 * the SSH port of a configuration file, and the Telnet endpoint's fill
 * from one live session.
 */
#ifndef ACCESS_SSHTELNETCLASSES_H
#define ACCESS_SSHTELNETCLASSES_H

#include <stdint.h>

#include "TelnetSsh.h"

BMC_BEGIN_C

/* Reads the port of the file's "Port" lines (under the system root; lines
   parsed whole, the last one that parses wins) into *port, which keeps its
   value when none does.  0, or -1 when the file cannot be opened. */
BMC_EXPORT int PH_Get_Configured_SSH_Ports(const char *path, int *port);

/* One live Telnet session as CIM_TelnetProtocolEndpoint publishes it. */
typedef struct TelnetProtocolEndpointRecord {
  char SystemName[256];
  char Name[256];
  char SystemCreationClassName[256];
  char CreationClassName[256];
  char NameFormat[64];
  uint16_t ProtocolIFType;
  char OtherTypeDescription[16];
  int32_t EnabledTerminalModes[6]; /* ended by -1 */
  uint16_t TerminalMode;
  int32_t EnabledCharacterDisplayModes[6]; /* ended by -1 */
  uint16_t CharacterDisplayMode;
  uint32_t IdleTimeout;
  char EscapeCharacter[16];
  char ElementName[16];
} TelnetProtocolEndpointRecord;

/* Fills a record (keys set) from a copy of one session node; always 0. */
BMC_EXPORT int PH_Fill_TelnetProtocolEndpoint(TelnetProtocolEndpointRecord *record,
                                              TelnetSessionInfo session);

BMC_END_C

#endif /* ACCESS_SSHTELNETCLASSES_H */
