// The registry of live broker objects and the memory scopes that own them.
// One mutex guards the registry and every scope's lists: objects of one
// scope may be released from another thread, and lookups must never see a
// half-freed object.  Objects are deleted outside the lock because a
// container's destructor frees its children through the heap again.

#include "heap.h"

#include <cstdlib>
#include <deque>
#include <mutex>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "om/scope.h"

namespace om::detail {

namespace {

// Tracks each live object by the header address its holder uses, and each raw block by its own
// address. New entries go to the innermost scope on the calling thread's stack, or to the process
// scope when that stack is empty. Objects, blocks and marks draw their numbers from one counter,
// so a scope can be cut at a mark by comparing numbers. Freeing has two steps: entries leave the
// registry and their scope under the mutex, then are deleted after it is dropped. Header cells
// have a pool and a mutex of their own, since destructors return cells while objects are being
// deleted.
enum Tag : int { kRequestTag = 0 };

struct StackEntry {
  Scope* scope;
  int tag;
  bool owned;  // false for the process scope pushed by push_process()
};

// The scopes of one thread, innermost last.  Scopes a thread leaves open
// (attached and never detached) are ended when the thread exits.
struct ThreadScopes {
  std::vector<StackEntry> stack;
  ~ThreadScopes() {
    while (!stack.empty()) {
      // A copy, because end() erases this entry from the same stack; that erasure is also what
      // moves the loop on.
      StackEntry top = stack.back();
      if (top.owned)
        Heap::get().end(top.scope);
      else
        stack.pop_back();
    }
  }
};

thread_local ThreadScopes t_scopes;

}  // namespace

namespace {

struct HeaderCell {
  alignas(void*) unsigned char bytes[2 * sizeof(void*)];
};

// Cells come from chunks that are never freed.  Released cells wait in a
// FIFO until kQuarantine newer ones have been released.
class HeaderCells {
 public:
  void* acquire() {
    std::lock_guard lock(mutex_);
    // Reuse starts once 4097 cells wait: the oldest is taken and 4096 stay behind. Below that,
    // acquire() carves a new cell even though released ones exist.
    if (released_.size() > kQuarantine) {
      void* cell = released_.front();
      released_.pop_front();
      return cell;
    }
    // next_ starts at kChunk, so the very first call allocates a chunk. A full chunk's pointer is
    // simply overwritten; its cells live on in their holders' hands or in released_.
    if (next_ == kChunk) {
      chunk_ = new HeaderCell[kChunk];
      next_ = 0;
    }
    return &chunk_[next_++];
  }
  void release(void* cell) {
    std::lock_guard lock(mutex_);
    released_.push_back(cell);
  }

 private:
  static constexpr std::size_t kChunk = 1024;
  static constexpr std::size_t kQuarantine = 4096;
  std::mutex mutex_;
  std::deque<void*> released_;
  HeaderCell* chunk_ = nullptr;
  std::size_t next_ = kChunk;
};

HeaderCells& header_cells() {
  static HeaderCells* cells = new HeaderCells;  // lives as long as the process
  return *cells;
}

}  // namespace

void* acquire_header_cell() { return header_cells().acquire(); }
void release_header_cell(void* cell) { header_cells().release(cell); }

const char* kind_name(Kind kind) {
  switch (kind) {
    case Kind::kString:
      return "CMPIString";
    case Kind::kArray:
      return "CMPIArray";
    case Kind::kInstance:
      return "CMPIInstance";
    case Kind::kObjectPath:
      return "CMPIObjectPath";
    case Kind::kArgs:
      return "CMPIArgs";
    case Kind::kDateTime:
      return "CMPIDateTime";
    case Kind::kEnumeration:
      return "CMPIEnumeration";
    case Kind::kResult:
      return "CMPIResult";
    case Kind::kContext:
      return "CMPIContext";
    case Kind::kError:
      return "CMPIError";
    case Kind::kSelectExp:
      return "CMPISelectExp";
  }
  // Reached when kind holds a value outside the enumerators; the switch has no default.
  return "CMPIUnknown";
}

struct Heap::State {
  std::mutex mutex;
  std::unordered_map<const void*, Object*> objects;
  struct BlockInfo {
    Scope* scope;
    // Key of the block in its scope's blocks_, so free() and realloc() reach that entry without a
    // search.
    std::uint64_t seq;
  };
  std::unordered_map<void*, BlockInfo> blocks;
  // The marks release_to() may accept. A caller's pointer is compared with these before it is
  // dereferenced.
  std::unordered_set<const Scope::Mark*> marks;
  Scope process;
  std::uint64_t next_seq = 1;
};

// The flag makes end() empty this scope without deleting it, as it is a member of State and not an
// allocation of its own.
Heap::Heap() : state_(new State) { state_->process.process_ = true; }

Heap& Heap::get() {
  // Never destroyed: detached provider threads may still use the heap while
  // the process runs its exit handlers.
  static Heap* heap = new Heap;
  return *heap;
}

// The caller holds the mutex because it goes on to change the lists of the scope returned. The
// stack itself is thread-local and needs no lock.
Scope* Heap::current_locked() {
  return t_scopes.stack.empty() ? &state_->process : t_scopes.stack.back().scope;
}

void Heap::add(std::unique_ptr<Object> object, Owner owner) {
  std::lock_guard lock(state_->mutex);
  Object* raw = object.get();
  raw->owner_ = owner;
  raw->seq_ = state_->next_seq++;
  // Other owners keep a null scope_, so no scope's end frees them: they wait for release() or
  // destroy().
  if (owner == Owner::kScope) {
    raw->scope_ = current_locked();
    raw->scope_->objects_.emplace(raw->seq_, raw);
  }
  state_->objects.emplace(raw->address(), raw);
  object.release();
}

Object* Heap::find(const void* address) {
  if (!address) return nullptr;
  std::lock_guard lock(state_->mutex);
  auto it = state_->objects.find(address);
  return it == state_->objects.end() ? nullptr : it->second;
}

CMPIrc Heap::release(const void* address, Kind kind) {
  Object* victim = nullptr;
  {
    std::lock_guard lock(state_->mutex);
    auto it = address ? state_->objects.find(address) : state_->objects.end();
    // Null, unknown and already released addresses get the same answer as a live object of another
    // kind, so releasing a scoped string twice gives OK and then an invalid handle.
    if (it == state_->objects.end() || it->second->kind() != kind)
      return CMPI_RC_ERR_INVALID_HANDLE;
    victim = it->second;
    if (victim->owner_ == Owner::kContainer || victim->owner_ == Owner::kHost) return CMPI_RC_OK;
    state_->objects.erase(it);
    if (victim->scope_) victim->scope_->objects_.erase(victim->seq_);
    victim->owner_ = Owner::kUnregistered;
    victim->scope_ = nullptr;
  }
  delete victim;
  return CMPI_RC_OK;
}

// Ignores the owner, so it also frees the container and host objects that release() leaves alone.
// An object that was never registered is just deleted.
void Heap::destroy(Object* object) {
  if (!object) return;
  {
    std::lock_guard lock(state_->mutex);
    auto it = state_->objects.find(object->address());
    if (it != state_->objects.end() && it->second == object) state_->objects.erase(it);
    if (object->scope_) object->scope_->objects_.erase(object->seq_);
    object->owner_ = Owner::kUnregistered;
    object->scope_ = nullptr;
  }
  delete object;
}

// Call without the mutex and with the entries already unregistered, because destructors may come
// back into the heap.
void Heap::free_entries(std::map<std::uint64_t, Object*> objects,
                        std::map<std::uint64_t, void*> blocks) {
  // Newest first, the order in which a request would give them up.
  for (auto it = objects.rbegin(); it != objects.rend(); ++it) delete it->second;
  for (auto& [seq, block] : blocks) std::free(block);
}

Scope* Heap::begin() { return begin_tagged(kRequestTag); }

Scope* Heap::begin_tagged(int tag) {
  auto* scope = new Scope;
  t_scopes.stack.push_back({scope, tag, true});
  return scope;
}

void Heap::end(Scope* scope) {
  auto& stack = t_scopes.stack;
  // The scope may be missing from this stack, as when the process scope is emptied; its contents
  // are freed all the same. With A, B, C open, ending B leaves A and C in place and C's entries
  // untouched.
  for (auto it = stack.end(); it != stack.begin();) {
    --it;
    if (it->scope == scope) {
      stack.erase(it);
      break;
    }
  }
  std::map<std::uint64_t, Object*> objects;
  std::map<std::uint64_t, void*> blocks;
  {
    std::lock_guard lock(state_->mutex);
    objects.swap(scope->objects_);
    blocks.swap(scope->blocks_);
    for (auto& [seq, object] : objects) {
      state_->objects.erase(object->address());
      object->owner_ = Owner::kUnregistered;
      object->scope_ = nullptr;
    }
    for (auto& [seq, block] : blocks) state_->blocks.erase(block);
    // Unregister the marks before clear() frees them, or the set would keep dangling pointers that
    // release_to() could match.
    for (auto& mark : scope->marks_) state_->marks.erase(mark.get());
    scope->marks_.clear();
  }
  free_entries(std::move(objects), std::move(blocks));
  if (!scope->process_) delete scope;
}

bool Heap::end_tagged(int tag) {
  auto& stack = t_scopes.stack;
  for (auto it = stack.rbegin(); it != stack.rend(); ++it) {
    // Entries from push_process() carry kRequestTag too; the owned test keeps them from being
    // ended here.
    if (it->owned && it->tag == tag) {
      // Returning straight after matters: end() erases from this stack and invalidates the
      // iterator.
      end(it->scope);
      return true;
    }
  }
  return false;
}

void Heap::push_process() { t_scopes.stack.push_back({&state_->process, kRequestTag, false}); }

void Heap::pop_process() {
  auto& stack = t_scopes.stack;
  // Does nothing unless the process scope is on top, so a scope opened since push_process() is not
  // popped by mistake.
  if (!stack.empty() && stack.back().scope == &state_->process) stack.pop_back();
}

void Heap::release_process() { end(&state_->process); }

void* Heap::alloc(std::size_t size, bool zero) {
  // A zero size becomes one byte, so a null result means failure and nothing else.
  void* block = zero ? std::calloc(1, size ? size : 1) : std::malloc(size ? size : 1);
  if (!block) return nullptr;
  std::lock_guard lock(state_->mutex);
  Scope* scope = current_locked();
  std::uint64_t seq = state_->next_seq++;
  scope->blocks_.emplace(seq, block);
  state_->blocks.emplace(block, State::BlockInfo{scope, seq});
  return block;
}

void* Heap::realloc(void* block, std::size_t size) {
  if (!block) return alloc(size, false);
  std::lock_guard lock(state_->mutex);
  auto it = state_->blocks.find(block);
  if (it == state_->blocks.end()) return nullptr;  // not ours: never touch it
  // Runs under the mutex: once the old address is given up, another thread's malloc may return it,
  // and alloc() must not register it before the old entry is erased. On failure the old block
  // stays valid and registered.
  void* grown = std::realloc(block, size ? size : 1);
  if (!grown) return nullptr;
  State::BlockInfo info = it->second;
  state_->blocks.erase(it);
  state_->blocks.emplace(grown, info);
  // The block keeps its scope and number. One numbered 5 and grown after mark 7 still counts as
  // older than the mark and survives release_to().
  info.scope->blocks_[info.seq] = grown;
  return grown;
}

void Heap::free(void* block) {
  if (!block) return;
  {
    std::lock_guard lock(state_->mutex);
    auto it = state_->blocks.find(block);
    // A pointer we did not hand out (or already freed) is left alone: freeing
    // it could be a double free.
    if (it == state_->blocks.end()) return;
    it->second.scope->blocks_.erase(it->second.seq);
    // Unregister before std::free: afterwards the address may be handed out again, and its new
    // entry would collide with this one.
    state_->blocks.erase(it);
  }
  std::free(block);
}

Scope::Mark* Heap::mark() {
  std::lock_guard lock(state_->mutex);
  Scope* scope = current_locked();
  // The mark uses up a number itself, so no entry shares it. Each mark is allocated separately,
  // which keeps its address steady while the vector grows.
  scope->marks_.push_back(std::make_unique<Scope::Mark>(Scope::Mark{scope, state_->next_seq++}));
  Scope::Mark* mark = scope->marks_.back().get();
  state_->marks.insert(mark);
  return mark;
}

CMPIrc Heap::release_to(const void* mark_address) {
  std::map<std::uint64_t, Object*> objects;
  std::map<std::uint64_t, void*> blocks;
  {
    std::lock_guard lock(state_->mutex);
    auto it = state_->marks.find(static_cast<const Scope::Mark*>(mark_address));
    if (it == state_->marks.end()) return CMPI_RC_ERR_INVALID_HANDLE;
    const Scope::Mark* mark = *it;
    Scope* scope = mark->scope;
    // With objects 3 and 5, mark 6 and object 8, this finds 8 and leaves 3 and 5. The scope is the
    // mark's own, not the thread's current one. The mark stays registered and can be released to
    // again.
    auto first_object = scope->objects_.lower_bound(mark->seq);
    objects.insert(first_object, scope->objects_.end());
    scope->objects_.erase(first_object, scope->objects_.end());
    auto first_block = scope->blocks_.lower_bound(mark->seq);
    blocks.insert(first_block, scope->blocks_.end());
    scope->blocks_.erase(first_block, scope->blocks_.end());
    for (auto& [seq, object] : objects) {
      state_->objects.erase(object->address());
      object->owner_ = Owner::kUnregistered;
      object->scope_ = nullptr;
    }
    for (auto& [seq, block] : blocks) state_->blocks.erase(block);
  }
  free_entries(std::move(objects), std::move(blocks));
  return CMPI_RC_OK;
}

std::size_t Heap::object_count() {
  std::lock_guard lock(state_->mutex);
  return state_->objects.size();
}

std::size_t Heap::block_count() {
  std::lock_guard lock(state_->mutex);
  return state_->blocks.size();
}

Object* duplicate_as(const Object& object, Owner owner) {
  std::unique_ptr<Object> copy = object.duplicate();
  return copy ? Heap::get().adopt(std::move(copy), owner) : nullptr;
}

}  // namespace om::detail

namespace om {

// Construct and destroy on the same thread: end() searches the calling thread's stack for the
// entry that begin() pushed.
RequestScope::RequestScope() : scope_(detail::Heap::get().begin()) {}
RequestScope::~RequestScope() { detail::Heap::get().end(scope_); }

void release_process_objects() { detail::Heap::get().release_process(); }
std::size_t live_object_count() { return detail::Heap::get().object_count(); }
std::size_t live_block_count() { return detail::Heap::get().block_count(); }

}  // namespace om
