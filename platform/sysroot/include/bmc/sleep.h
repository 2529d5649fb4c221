/*
 * The one way the system waits.  Retries and settling delays that the
 * providers must observe go through these, so tests can count them instead
 * of waiting: BMC_SLEEP_SCALE (a factor, default 1; 0 means no wait) scales
 * every sleep of every process, and bmc_set_sleep_hook replaces the wait in
 * this process.
 */
#ifndef BMC_SLEEP_H
#define BMC_SLEEP_H

#include "bmc/export.h"

BMC_BEGIN_C

BMC_EXPORT void bmc_sleep(unsigned int seconds);
BMC_EXPORT void bmc_usleep(unsigned long microseconds);

/* A hook that receives each requested wait in microseconds instead of
   waiting; NULL restores real waiting. */
typedef void (*bmc_sleep_hook)(unsigned long microseconds);
BMC_EXPORT void bmc_set_sleep_hook(bmc_sleep_hook hook);

BMC_END_C

#endif /* BMC_SLEEP_H */
