// Whether a stack runs on a system root.  run.sh holds an exclusive lock
// (flock) on the root's .stack.lock while its stack runs, and writes there
// which stack it is.  cimbench's in-process walk loads the root's providers
// into cimbench itself, whose clean-ups act on the root as the stack's own
// would: it is not made beside a running stack unless asked for.
#ifndef CIMBENCH_STACK_LOCK_H
#define CIMBENCH_STACK_LOCK_H

#include <optional>
#include <string>

namespace cimbench {

// What the lock file says (or "a stack that is starting" when it says
// nothing) while a stack holds the root's lock; nullopt when none does: no
// lock file, or its lock is free.
std::optional<std::string> running_stack(const std::string& root);

}  // namespace cimbench

#endif  // CIMBENCH_STACK_LOCK_H
