// Whether an entry found at one of the stack's paths may be used, and the
// line that says why one was refused.  Shared by the named pipes
// (fifo.cpp) and the files and folders (trusted_file.cpp), so that every
// path another local user could plant something at is judged by the same
// rules and refused with the same kind of line.

#ifndef BMC_SYSROOT_TRUST_H
#define BMC_SYSROOT_TRUST_H

#include <sys/stat.h>

#include <string>

namespace bmc::trust {

// What the stack expects at a path.
enum class Expect {
  kFile,    // a regular file of this user or root, with no other name
  kFifo,    // a named pipe of this user or root
  kFolder,  // a folder of this user that no other user may enter
};

// Why st cannot be trusted where `expect` belongs, with the errno that
// says it (ELOOP a symbolic link, EINVAL another kind of entry, EPERM
// another owner, other links or access for others); nullptr when it can.
const char *distrust(const struct stat &st, Expect expect, int *error);

// Writes one line to standard error naming the program, the path and why
// what stands there was refused.  Never follows or opens the path.
void refuse(const std::string &path, const char *why);

// Fails with errno set to error (closing fd when given): -1.
int fail(int error, int fd = -1);

}  // namespace bmc::trust

#endif  // BMC_SYSROOT_TRUST_H
