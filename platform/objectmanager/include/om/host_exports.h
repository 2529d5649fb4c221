/*
 * The four functions a program that hosts providers exports into the
 * process's global symbol scope, where providers look them up by name with
 * dlsym(RTLD_DEFAULT, ...).  They are defined in the om_host object library;
 * om_host_executable(<target>) in this folder's CMakeLists.txt links it and
 * exports exactly these names from the executable.
 */
#ifndef OM_HOST_EXPORTS_H
#define OM_HOST_EXPORTS_H

#include <cmpift.h>

#include "bmc/export.h"

BMC_BEGIN_C

/* The object manager's broker. */
BMC_EXPORT const CMPIBroker *GetBroker(void);

/* A new context for the calling thread, owned by the thread's current
   scope (the process scope when none is active). */
BMC_EXPORT CMPIContext *GetContext(void);

/* Starts a memory scope on the calling thread; returns 1 (non-zero: the
   thread's memory is now associated with the broker). */
BMC_EXPORT int vyr_get_heap(void);

/* Ends the scope the last vyr_get_heap started on this thread, freeing what
   it owns; returns 0, or -1 when the thread has none. */
BMC_EXPORT int vyr_release_heap(void);

BMC_END_C

#endif /* OM_HOST_EXPORTS_H */
