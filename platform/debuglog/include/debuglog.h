/*
 * libdebuglog: the firmware's debug log.
 *
 * Both functions take a level and a printf format.  A level is 128 plus a
 * syslog severity (130 critical, 132 warning, 134 informational, 135 debug).
 * A line is written when its severity is at or below the threshold in force:
 * BMC_DEBUGLOG_LEVEL (a level or a severity, default 132 for the plain log;
 * the run-time log follows the same threshold).  Lines go to the file named
 * by BMC_DEBUGLOG_FILE (appended, under no system root: the path is the
 * developer's own) or to standard error.
 */
#ifndef DEBUGLOG_H
#define DEBUGLOG_H

#include "bmc/export.h"

BMC_BEGIN_C

BMC_EXPORT void IDBG_LINUXAPP_DbgOut(int level, const char *format, ...)
    __attribute__((format(printf, 2, 3)));
BMC_EXPORT void IDBG_LINUXAPP_Runtime_DbgOut(int level, const char *format, ...)
    __attribute__((format(printf, 2, 3)));

BMC_END_C

#endif /* DEBUGLOG_H */
