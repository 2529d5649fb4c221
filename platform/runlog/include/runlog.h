/*
 * librunlog: the firmware's run-time log.
 *
 * A process starts it once with rt_log_init and writes lines with _rt_log,
 * each naming its source file and line, a facility, a topic and a level
 * (syslog severities: 0 emergency to 7 debug).  Lines at or below the level
 * in BMC_RUNLOG_LEVEL (default 7: all) are appended to the file named by
 * BMC_RUNLOG_FILE, or to the system root's /var/log/runlog.log when it is
 * unset, as "FACILITY.topic source:line: message".
 */
#ifndef RUNLOG_H
#define RUNLOG_H

#include "bmc/export.h"

BMC_BEGIN_C

/* Starts the log for the process; 0 (safe to call again). */
BMC_EXPORT int rt_log_init(void);

BMC_EXPORT void _rt_log(const char *source, int line, const char *facility, const char *topic,
                        int level, const char *format, ...) __attribute__((format(printf, 6, 7)));

BMC_END_C

#endif /* RUNLOG_H */
