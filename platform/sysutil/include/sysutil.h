/*
 * libsysutil: advisory file locks on an open descriptor.
 *
 * The locks belong to the open file description, not to the process, so
 * two threads of one process that each open the file exclude each other as
 * two processes do.  A lock covers the whole file and is released by
 * file_unlock or when the last descriptor of that open file is closed.
 */
#ifndef SYSUTIL_H
#define SYSUTIL_H

#include "bmc/export.h"

BMC_BEGIN_C

/* Takes the write lock, waiting while another holder has it.  0, or -1
   (errno set) when the descriptor cannot be locked. */
BMC_EXPORT int file_lock_write(int fd);

/* Releases the lock taken through fd.  0, or -1 (errno set). */
BMC_EXPORT int file_unlock(int fd);

BMC_END_C

#endif /* SYSUTIL_H */
