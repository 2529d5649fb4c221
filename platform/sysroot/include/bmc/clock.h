/*
 * The clock the providers read for their own bookkeeping (cache ages, job
 * times).  It is the machine's time shifted by BMC_TIME_OFFSET seconds
 * (default 0), so tests can age a cache without waiting and without ever
 * touching the machine's clock.
 */
#ifndef BMC_CLOCK_H
#define BMC_CLOCK_H

#include <time.h>

#include "bmc/export.h"

BMC_BEGIN_C

/* Seconds since the epoch, shifted by BMC_TIME_OFFSET. */
BMC_EXPORT time_t bmc_time(void);

BMC_END_C

#endif /* BMC_CLOCK_H */
