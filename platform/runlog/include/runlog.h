/*
 * librunlog: the run-time log of a BMC program, which is the program's
 * standard output (a daemon's is its log file).
 */
#ifndef RUNLOG_H
#define RUNLOG_H

#include "bmc/export.h"

BMC_BEGIN_C

/* Starts the run-time log: standard output becomes line-buffered, so each
   message line reaches the log as it is printed, even when the output is a
   file.  Calling it again changes nothing.  Always 0. */
BMC_EXPORT int rt_log_init(void);

BMC_END_C

#endif /* RUNLOG_H */
