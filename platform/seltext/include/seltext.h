/*
 * libseltext: the texts of an IPMI SEL entry, as the BMC's event log shows
 * them.  The alert delivery opens the library by path for each event and
 * looks the three functions up by name.
 *
 * Each takes the 16-byte SEL entry (sensor type in byte 10, event
 * direction and event/reading type in byte 12, the event offset in the low
 * four bits of byte 13) and writes a NUL-terminated text into a buffer of
 * SELTEXT_SIZE bytes; each returns 0, or -1 (nothing written) for a NULL
 * argument.
 *
 * - FindSensorType: the name of the sensor type ("Temperature", ...), or
 *   "Unknown".
 * - AlertSeverityLevel: for a threshold event the severity of the threshold
 *   crossed ("Warning" for non-critical, "Critical", "Non-Recoverable"), for
 *   a generic severity event the severity it moved to ("Ok", "Warning",
 *   "Critical", "Non-Recoverable", "Unspecified" for monitor and
 *   informational states); a deassertion reads "Ok".  Other events have no
 *   severity: the text is empty.
 * - SELLog: the description of the event offset ("Upper Critical - going
 *   high", "Power Supply Failure detected", ...), or "Unknown".  The data
 *   store keys the message numbers of alert indications by these texts.
 */
#ifndef SELTEXT_H
#define SELTEXT_H

#include <stdint.h>

#include "bmc/export.h"

BMC_BEGIN_C

#define SELTEXT_SIZE 1024

BMC_EXPORT int FindSensorType(const uint8_t *sel_entry, char *text);
BMC_EXPORT int AlertSeverityLevel(const uint8_t *sel_entry, char *text);
BMC_EXPORT int SELLog(const uint8_t *sel_entry, char *text);

BMC_END_C

#endif /* SELTEXT_H */
