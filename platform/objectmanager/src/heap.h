// The broker's object heap: the registry of live objects and the memory
// scopes that own them.
//
// Callers hold CMPI objects as pointers to a two-pointer header {hdl, ft}.
// We never trust such a pointer: every function-table entry first looks the
// address up in the registry, which answers only for objects that are alive
// and of the expected kind.  A released object leaves the registry before it
// is freed, so a stale pointer is answered with CMPI_RC_ERR_INVALID_HANDLE
// instead of being dereferenced.
//
// Ownership of a registered object is one of:
//   scope      made for a caller while a scope was active on its thread (or
//              in the process scope); freed with the scope or by release();
//   caller     a clone; lives until release();
//   container  a value held inside another object (a property's string, an
//              enumeration's instances); lives and dies with its container,
//              and release() on it is a no-op;
//   host       an object the broker lends (a Recorder's result); release()
//              is a no-op.
#ifndef OM_SRC_HEAP_H
#define OM_SRC_HEAP_H

#include <cmpift.h>

#include <cstdint>
#include <map>
#include <memory>
#include <new>
#include <vector>

namespace om::detail {

enum class Kind : std::uint8_t {
  kString,
  kArray,
  kInstance,
  kObjectPath,
  kArgs,
  kDateTime,
  kEnumeration,
  kResult,
  kContext,
  kError,
  kSelectExp,
};

// The CMPI type name of a kind ("CMPIInstance", ...).
const char* kind_name(Kind kind);

enum class Owner : std::uint8_t { kUnregistered, kScope, kCaller, kContainer, kHost };

class Scope;

class Object {
 public:
  virtual ~Object() = default;
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;

  Kind kind() const { return kind_; }
  // The address callers hold (the CMPI header).
  virtual const void* address() const = 0;
  // A deep copy, not yet registered; nullptr for kinds that cannot be copied.
  virtual std::unique_ptr<Object> duplicate() const = 0;

 protected:
  explicit Object(Kind kind) : kind_(kind) {}

 private:
  friend class Heap;
  const Kind kind_;
  Owner owner_ = Owner::kUnregistered;
  Scope* scope_ = nullptr;
  std::uint64_t seq_ = 0;
};

// Header cells.  The two-pointer CMPI header {hdl, ft} that callers hold
// lives in a cell of its own, and cells are never given back to the system
// allocator: a provider that calls through a released object (CMRelease
// twice, say) reads the ft of a dead header, reaches our table and gets
// CMPI_RC_ERR_INVALID_HANDLE instead of touching freed memory.  A released
// cell keeps its ft, gets a null hdl (so CMIsNullObject sees it as null),
// and is reused only after many later releases, so that a stale pointer
// rarely lands on a new object.
void* acquire_header_cell();
void release_header_cell(void* cell);

// Base of every encapsulated object: owns the CMPI header whose hdl points
// back at the object.
template <class Cmpi, class Table, Kind K>
class Encapsulated : public Object {
 public:
  static constexpr Kind kKind = K;
  Cmpi* cmpi() { return header_; }
  const void* address() const override { return header_; }

 protected:
  explicit Encapsulated(const Table* table)
      : Object(K), header_(new (acquire_header_cell()) Cmpi{this, table}) {}
  ~Encapsulated() override {
    header_->hdl = nullptr;
    release_header_cell(header_);
  }

 private:
  Cmpi* header_;
};

// A memory scope.  Its entries are kept in creation order so that mark and
// release can free what was made after a mark.
class Scope {
 public:
  struct Mark {
    Scope* scope;
    std::uint64_t seq;
  };

 private:
  friend class Heap;
  std::map<std::uint64_t, Object*> objects_;
  std::map<std::uint64_t, void*> blocks_;
  std::vector<std::unique_ptr<Mark>> marks_;
  bool process_ = false;
};

class Heap {
 public:
  static Heap& get();

  // Registers a new object.  kScope puts it in the calling thread's current
  // scope.  Returns the object (still owned by the heap).
  template <class T>
  T* adopt(std::unique_ptr<T> object, Owner owner) {
    T* raw = object.get();
    add(std::move(object), owner);
    return raw;
  }

  // The live object at `address` (any kind), or nullptr.
  Object* find(const void* address);
  template <class T>
  T* find(const void* address) {
    Object* found = find(address);
    return found && found->kind() == T::kKind ? static_cast<T*>(found) : nullptr;
  }

  // release() of an encapsulated object: frees it when it is owned by a
  // scope or by the caller, does nothing for container and host objects.
  // CMPI_RC_ERR_INVALID_HANDLE when it is not a live object of that kind.
  CMPIrc release(const void* address, Kind kind);
  // Frees an object its container or host is done with.
  void destroy(Object* object);

  // Scopes of the calling thread.  begin() pushes a new scope; end() frees
  // what it owns and removes it from the thread's stack wherever it is.
  Scope* begin();
  void end(Scope* scope);
  // Makes the process scope current on this thread until pop_process().
  void push_process();
  void pop_process();
  // Tagged scopes: begin_tagged pushes a scope marked with `tag`;
  // end_tagged ends the one of that tag nearest the top of this thread's
  // stack, false when there is none.  Tags keep attachThread and
  // vyr_get_heap scopes apart.
  Scope* begin_tagged(int tag);
  bool end_tagged(int tag);
  // Frees everything the process scope owns.
  void release_process();

  // cmpiMalloc family: blocks owned by the current scope.
  void* alloc(std::size_t size, bool zero);
  void* realloc(void* block, std::size_t size);
  void free(void* block);

  // mark/release of the memory services: a mark in the current scope, and
  // freeing everything that scope gained after it.
  Scope::Mark* mark();
  CMPIrc release_to(const void* mark);

  std::size_t object_count();
  std::size_t block_count();

 private:
  void add(std::unique_ptr<Object> object, Owner owner);
  Scope* current_locked();
  void free_entries(std::map<std::uint64_t, Object*> objects,
                    std::map<std::uint64_t, void*> blocks);
  struct State;
  State* state_;
  Heap();
};

// Makes the process scope current on this thread while it lives: for what
// must outlive the request in progress (provider factories, contexts
// prepared for other threads).
class ProcessScopeGuard {
 public:
  ProcessScopeGuard() { Heap::get().push_process(); }
  ~ProcessScopeGuard() { Heap::get().pop_process(); }
  ProcessScopeGuard(const ProcessScopeGuard&) = delete;
  ProcessScopeGuard& operator=(const ProcessScopeGuard&) = delete;
};

// Shorthands for the object factories.
template <class T, class... Args>
T* make_scoped(Args&&... args) {
  return Heap::get().adopt(std::make_unique<T>(std::forward<Args>(args)...), Owner::kScope);
}
template <class T, class... Args>
T* make_owned(Args&&... args) {
  return Heap::get().adopt(std::make_unique<T>(std::forward<Args>(args)...), Owner::kCaller);
}
template <class T, class... Args>
T* make_child(Args&&... args) {
  return Heap::get().adopt(std::make_unique<T>(std::forward<Args>(args)...), Owner::kContainer);
}

// A registered copy of `object` with the given owner; nullptr when the kind
// cannot be copied.
Object* duplicate_as(const Object& object, Owner owner);

}  // namespace om::detail

#endif  // OM_SRC_HEAP_H
