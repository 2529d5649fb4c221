// The provider loader: opens provider libraries, calls their MI factories
// once per library, provider and kind, keeps the MI objects, and at
// shutdown calls every MI's cleanup and closes the libraries.
#ifndef OM_SRC_PROVIDER_LOADER_H
#define OM_SRC_PROVIDER_LOADER_H

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "om/registry.h"
#include "om/status.h"

namespace om::detail {

class ProviderLoader {
 public:
  ProviderLoader() = default;
  ~ProviderLoader();
  ProviderLoader(const ProviderLoader&) = delete;
  ProviderLoader& operator=(const ProviderLoader&) = delete;

  // The MI object (CMPIInstanceMI*, CMPIMethodMI*, ...) of `kind` for the
  // provider `entry` names, loading it on first use.  nullptr with
  // {CMPI_RC_ERR_FAILED, reason} in `error` when the library cannot be
  // opened, lacks the factory, or the factory fails; the failure is kept
  // and answered again without retrying.
  void* mi(const ClassEntry& entry, ProviderKind kind, Status* error);

  // Calls cleanup(terminating = true) on every MI, newest first, then
  // closes the libraries unless a cleanup asked to stay loaded.  Built-in
  // providers are left to their owners.
  void shutdown();

  // A provider the program carries itself (library kBuiltinLibrary).
  void add_builtin(const std::string& provider, ProviderKind kind, void* mi);
  void remove_builtin(const std::string& provider);

 private:
  struct Library {
    std::string path;
    void* handle = nullptr;
    std::string error;  // set when opening failed
    bool keep = false;  // a cleanup answered DO_NOT_UNLOAD / NEVER_UNLOAD
  };
  enum class SlotState { kEmpty, kLoading, kLoaded, kFailed };
  struct Slot {
    SlotState state = SlotState::kEmpty;
    void* mi = nullptr;
    std::string error;
    std::thread::id loader;
  };
  struct Provider {
    Library* library;
    std::string name;
    Slot slots[4];  // by ProviderKind bit index
  };
  struct Loaded {
    Provider* provider;
    int slot;
  };

  Library* library_for(const std::string& path);
  std::string load(Provider& provider, int slot, void** mi);

  std::mutex state_mutex_;           // guards the lists and slots
  std::recursive_mutex load_mutex_;  // one load at a time; a factory may load others
  std::vector<std::unique_ptr<Library>> libraries_;
  std::vector<std::unique_ptr<Provider>> providers_;
  std::vector<Loaded> loaded_;                             // in load order
  std::map<std::pair<std::string, int>, void*> builtins_;  // by provider and slot
};

}  // namespace om::detail

#endif  // OM_SRC_PROVIDER_LOADER_H
