// Memory scopes of the broker's objects.
//
// Every CMPI object the broker makes for a caller (newInstance, newString,
// getObjectPath, toString, an up-call's enumeration, ...) belongs to the
// innermost scope active on the calling thread and is freed when that scope
// ends, unless the caller released it earlier.  Clones belong to whoever
// cloned them and live until they are released.  A thread with no scope
// active puts its objects in the process scope, which lives until
// release_process_objects() (the object manager program calls it at exit).
//
// A scope starts with RequestScope (RAII), with the broker's attachThread
// (ended by detachThread) or with vyr_get_heap (ended by vyr_release_heap).
// The object manager runs every provider call inside a scope of its own.
#ifndef OM_SCOPE_H
#define OM_SCOPE_H

#include <cstddef>

namespace om {

namespace detail {
class Scope;
}

// Starts a scope on the calling thread; the destructor frees every object
// and memory block the scope still owns.  Scopes nest and must end in
// reverse order of their start on a thread.
class RequestScope {
 public:
  RequestScope();
  ~RequestScope();
  RequestScope(const RequestScope&) = delete;
  RequestScope& operator=(const RequestScope&) = delete;

 private:
  detail::Scope* scope_;
};

// Frees every object and block of the process scope (objects made while no
// scope was active).  Pointers to them become invalid handles.
void release_process_objects();

// Number of live broker objects (all owners together) and of memory blocks
// from the broker's cmpiMalloc family; tests use them to prove that a loop
// returns to where it started.
std::size_t live_object_count();
std::size_t live_block_count();

}  // namespace om

#endif  // OM_SCOPE_H
