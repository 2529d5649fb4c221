/*
 * libconfkeep: which configuration survives a configuration reset or a
 * firmware update, and the one way configuration files are copied.
 *
 * The choices live in two files of the configuration tree:
 *
 *   Preserve-ZOQ.ini   the built-in groups, one key each under [preserve]:
 *                      sdr fru sel ipmi network ntp snmp ssh kvm
 *                      authentication syslog = 1 (kept) or 0 (restored to
 *                      the default); a group not named is neither.
 *   Preserve-OEM.ini   further files, one section each:
 *                      [name] file = NAME, preserve = 1 or 0.
 *
 * GetFileOverride reads them from /conf (a configuration reset),
 * GetFileOverrideForUpdate from /mnt/oldconf (the configuration a firmware
 * update comes from), both under the system root.  The list holds the
 * groups in selector order, then the OEM files in file order; the caller
 * frees it with free().
 */
#ifndef CONFKEEP_H
#define CONFKEEP_H

#include <stdint.h>

#include "bmc/export.h"

/* Selectors of the built-in groups; any other value names a file. */
#define PRESERVE_SDR 0
#define PRESERVE_FRU 1
#define PRESERVE_SEL 2
#define PRESERVE_IPMI 3
#define PRESERVE_NETWORK 4
#define PRESERVE_NTP 5
#define PRESERVE_SNMP 6
#define PRESERVE_SSH 7
#define PRESERVE_KVM 8
#define PRESERVE_AUTHENTICATION 9
#define PRESERVE_SYSLOG 10
#define PRESERVE_FILE 11 /* the entry's FileName */

/* Status of an entry. */
#define PRESERVE_RESET 0 /* restored to its default on a reset */
#define PRESERVE_KEEP 1  /* carried through an update */

#define PRESERVE_NAME_SIZE 256

typedef struct PreserveEntry {
  int32_t Selector;
  char FileName[PRESERVE_NAME_SIZE]; /* NUL-terminated; "" for the groups */
  int32_t Status;
} PreserveEntry;

BMC_BEGIN_C

/* The preservation list for a configuration reset: 0 with *list (NULL when
   empty) and *count; -1 when a preservation file exists but cannot be read
   or is malformed (then *list is NULL and *count 0). */
BMC_EXPORT int GetFileOverride(PreserveEntry **list, int *count);

/* The same for a firmware update, from the old configuration tree. */
BMC_EXPORT int GetFileOverrideForUpdate(PreserveEntry **list, int *count);

/* Copies one file (BMC paths, rooted): the destination is replaced whole,
   never written through a link, and gets the source's permission bits (and
   owner, for the superuser), so a secret stays readable by its owner only;
   a link is copied as a link.  0, or -1 (the destination unchanged). */
BMC_EXPORT int copyFile(const char *source, const char *destination);

BMC_END_C

#ifdef __cplusplus
#include <cstddef>
static_assert(sizeof(PreserveEntry) == 264);
static_assert(offsetof(PreserveEntry, FileName) == 4);
static_assert(offsetof(PreserveEntry, Status) == 260);
#endif

#endif /* CONFKEEP_H */
