/*
 * Operating-system types used by the CMPI broker extension table
 * (threads, mutexes, conditions, thread keys).  POSIX flavour.
 */
#ifndef CMPIOS_H
#define CMPIOS_H

#include <pthread.h>
#include <stddef.h>
#include <time.h>

#define CMPI_THREAD_RETURN void*
#define CMPI_THREAD_TYPE void*
#define CMPI_MUTEX_TYPE void*
#define CMPI_COND_TYPE void*
#define CMPI_THREAD_CDECL
#define CMPI_THREAD_KEY_TYPE pthread_key_t

#ifdef __cplusplus
#define CMPI_EXTERN_C extern "C"
#else
#define CMPI_EXTERN_C
#endif

/* Factory functions must be visible even when a library hides its symbols. */
#define CMPI_EXPORT __attribute__((visibility("default")))

#endif /* CMPIOS_H */
