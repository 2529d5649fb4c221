/*
 * The one way the system runs shell commands.  Without a system root these
 * are system() and popen().  Under a root, every absolute path in the command
 * text is rooted, the shell is the root's /bin/sh and programs are found only
 * in the root's bin folders, so a command naming a program that was not
 * staged fails (status 127) instead of reaching the real machine.
 * Commands built from outside input run without a shell (bmc_run), so no
 * input can change what they do.
 */
#ifndef BMC_COMMAND_H
#define BMC_COMMAND_H

#include <stdio.h>
#include <sys/types.h>

#include "bmc/export.h"

BMC_BEGIN_C

/* Runs the command and returns its wait status as system() does (-1 when it
   could not be started). */
BMC_EXPORT int bmc_system(const char *command);

/* Runs a program with the given argument vector (argv[0] the program,
   NULL-terminated), without a shell, and returns its wait status as
   system() does (-1 when it could not be started).  The arguments reach the
   program exactly as given.  Under a root a program named without a '/' is
   found only in the root's bin folders and a path is rooted; a program that
   is not there gives the status 127, as the shell does. */
BMC_EXPORT int bmc_run(const char *const argv[]);

/* Starts a program as bmc_run does without waiting for it: its pid, which
   the caller must reap, or -1 with errno (ENOENT: under a root, the
   program is not staged). */
BMC_EXPORT pid_t bmc_spawn(const char *const argv[]);

/* Starts the command with a pipe to its standard output ("r") or input ("w");
   NULL on failure.  Close with bmc_pclose, which returns the wait status. */
BMC_EXPORT FILE *bmc_popen(const char *command, const char *mode);
BMC_EXPORT int bmc_pclose(FILE *stream);

/* The command text that would run under the current root (rooted paths);
   returns the length needed, like snprintf. */
BMC_EXPORT int bmc_rewrite_command(const char *command, char *out, size_t n);

BMC_END_C

#endif /* BMC_COMMAND_H */
