/*
 * The BMC's named pipes (/tmp/SELEvent_fifo and its siblings): made and
 * opened so that nothing but a pipe of a trusted owner is ever used.
 *
 * A path that is not a FIFO (a regular file, a device, a symbolic link
 * planted where the pipe should be) is refused without being followed or
 * written.  A pipe is trusted when this process's user or root owns it.
 * The reading side also refuses a pipe that other users may write, since
 * they could feed it forged records: it narrows the mode of its own pipe to
 * owner read and write, and refuses one of another owner that is open to
 * others.  Every refusal is named in one line on standard error (the same
 * rules and lines as bmc/trusted_file.h); a pipe that is missing or has no
 * reader is no refusal.
 *
 * Paths are BMC paths, rooted under BMC_SYSROOT (bmc/sysroot.h).
 */
#ifndef BMC_FIFO_H
#define BMC_FIFO_H

#include "bmc/export.h"

BMC_BEGIN_C

/* The mode a pipe is made with and narrowed to: owner read and write. */
#define BMC_FIFO_MODE 0600

/* Makes the pipe at path with BMC_FIFO_MODE when nothing is there; an
   existing path must be a trusted pipe, whose mode is narrowed as above.
   0, or -1 with errno (EINVAL: not a pipe, EPERM: untrusted owner or mode,
   ELOOP: a link, or the error of the failed call). */
BMC_EXPORT int bmc_fifo_prepare(const char *path);

/* Opens the trusted pipe at path without blocking (O_NONBLOCK, O_CLOEXEC
   and O_NOFOLLOW are added to flags); a descriptor, or -1 with errno as
   bmc_fifo_prepare sets it (and ENOENT, or ENXIO for a write-only open
   while no reader has the pipe open).  Opens for reading also check the
   mode. */
BMC_EXPORT int bmc_fifo_open(const char *path, int flags);

BMC_END_C

#endif /* BMC_FIFO_H */
