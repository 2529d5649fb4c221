/*
 * The time stamp that begins every line of the stack's logs: the machine's
 * local time to the millisecond, "2025-03-14 09:26:53.589" (never shifted
 * by BMC_TIME_OFFSET, nor by the simulated BMC's clock, so the lines of
 * every log and every process line up).
 */
#ifndef BMC_LOGTIME_H
#define BMC_LOGTIME_H

#include <stddef.h>

#include "bmc/export.h"

BMC_BEGIN_C

/* Characters of a stamp, without the NUL. */
#define BMC_LOG_TIME_LENGTH 23

/* Writes the stamp of now into out (n bytes, at least BMC_LOG_TIME_LENGTH
   + 1) and returns its length; 0 (out holding "" when n > 0) when it does
   not fit. */
BMC_EXPORT size_t bmc_log_time(char *out, size_t n);

BMC_END_C

#endif /* BMC_LOGTIME_H */
