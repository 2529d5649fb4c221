// Loading provider libraries the way a standard CMPI object manager does.
//
// Libraries are opened with RTLD_NOW | RTLD_GLOBAL:
//   - RTLD_NOW, so that a library with an unresolved symbol fails to load
//     here, with the loader's message naming the symbol, instead of killing
//     the process at the first call that needs it;
//   - RTLD_GLOBAL, because provider libraries rely on the process's global
//     symbol scope: the entry libraries open the class libraries themselves,
//     and those resolve the data-store, loader and thread functions from
//     whatever the entry library brought in.  Our own host exports
//     (GetBroker, ...) come first in that scope because the executable
//     precedes every opened library, so a library exporting data under the
//     same names never shadows them.
//
// Factories are called lazily, on the first request that needs a kind of a
// provider, so a library whose classes are never asked for is never loaded
// (as in a standard object manager).  Loads are serialised by a recursive
// mutex: a factory may call the broker, and that may load another provider
// on the same thread; a factory that re-enters its own provider is told so
// instead of deadlocking.

#include "provider_loader.h"

#include <dlfcn.h>

#include "bmc/sysroot.h"
#include "broker_tables.h"
#include "objects.h"
#include "om/broker.h"
#include "om/scope.h"

namespace om::detail {

namespace {

constexpr const char* kFactorySuffix[4] = {"_Create_InstanceMI", "_Create_MethodMI",
                                           "_Create_IndicationMI", "_Create_AssociationMI"};

int slot_of(ProviderKind kind) {
  switch (kind) {
    case kInstanceProvider:
      return 0;
    case kMethodProvider:
      return 1;
    case kIndicationProvider:
      return 2;
    default:
      return 3;
  }
}

std::string library_path(const std::string& name) {
  if (name.find('/') != std::string::npos) return name;
  return bmc::rooted("/usr/local/lib/lib" + name + ".so");
}

// Calls the factory at `symbol` through its own type.
void* call_factory(void* symbol, int slot, const CMPIContext* ctx, CMPIStatus* rc) {
  switch (slot) {
    case 0:
      return reinterpret_cast<CMPIInstanceMIFactory*>(symbol)(broker(), ctx, rc);
    case 1:
      return reinterpret_cast<CMPIMethodMIFactory*>(symbol)(broker(), ctx, rc);
    case 2:
      return reinterpret_cast<CMPIIndicationMIFactory*>(symbol)(broker(), ctx, rc);
    default:
      return reinterpret_cast<CMPIAssociationMIFactory*>(symbol)(broker(), ctx, rc);
  }
}

// Every MI table starts with ftVersion, miVersion, miName and cleanup; the
// cleanup differs only in the MI pointer type, so each kind is cast back to
// its own table.
CMPIStatus call_cleanup(void* mi, int slot, const CMPIContext* ctx) {
  switch (slot) {
    case 0: {
      auto* m = static_cast<CMPIInstanceMI*>(mi);
      if (m->ft && m->ft->cleanup) return m->ft->cleanup(m, ctx, 1);
      break;
    }
    case 1: {
      auto* m = static_cast<CMPIMethodMI*>(mi);
      if (m->ft && m->ft->cleanup) return m->ft->cleanup(m, ctx, 1);
      break;
    }
    case 2: {
      auto* m = static_cast<CMPIIndicationMI*>(mi);
      if (m->ft && m->ft->cleanup) return m->ft->cleanup(m, ctx, 1);
      break;
    }
    default: {
      auto* m = static_cast<CMPIAssociationMI*>(mi);
      if (m->ft && m->ft->cleanup) return m->ft->cleanup(m, ctx, 1);
      break;
    }
  }
  return status_of(CMPI_RC_OK);
}

bool has_table(void* mi) {
  // The four MI structs share the {hdl, ft} layout.
  return static_cast<CMPIInstanceMI*>(mi)->ft != nullptr;
}

}  // namespace

ProviderLoader::~ProviderLoader() { shutdown(); }

ProviderLoader::Library* ProviderLoader::library_for(const std::string& path) {
  for (auto& library : libraries_)
    if (library->path == path) return library.get();
  libraries_.push_back(std::make_unique<Library>());
  libraries_.back()->path = path;
  return libraries_.back().get();
}

void ProviderLoader::add_builtin(const std::string& provider, ProviderKind kind, void* mi) {
  std::lock_guard lock(state_mutex_);
  builtins_[{provider, slot_of(kind)}] = mi;
}

void ProviderLoader::remove_builtin(const std::string& provider) {
  std::lock_guard lock(state_mutex_);
  std::erase_if(builtins_, [&](const auto& b) { return b.first.first == provider; });
}

void* ProviderLoader::mi(const ClassEntry& entry, ProviderKind kind, Status* error) {
  const int slot = slot_of(kind);
  if (entry.library == kBuiltinLibrary) {
    std::lock_guard lock(state_mutex_);
    auto it = builtins_.find({entry.provider, slot});
    if (it != builtins_.end()) return it->second;
    if (error)
      *error = Status{CMPI_RC_ERR_FAILED, "the object manager runs no built-in provider " +
                                              entry.provider + " (" + entry.origin + ")"};
    return nullptr;
  }
  auto answer = [&](Slot& s) -> void* {
    if (s.state == SlotState::kLoaded) return s.mi;
    if (error) *error = Status{CMPI_RC_ERR_FAILED, s.error};
    return nullptr;
  };
  Provider* provider = nullptr;
  {
    std::lock_guard lock(state_mutex_);
    const std::string path = library_path(entry.library);
    for (auto& p : providers_)
      if (p->library->path == path && p->name == entry.provider) provider = p.get();
    if (!provider) {
      providers_.push_back(std::make_unique<Provider>());
      provider = providers_.back().get();
      provider->library = library_for(path);
      provider->name = entry.provider;
    }
    Slot& s = provider->slots[slot];
    if (s.state == SlotState::kLoaded || s.state == SlotState::kFailed) return answer(s);
  }
  std::lock_guard load_lock(load_mutex_);
  {
    std::lock_guard lock(state_mutex_);
    Slot& s = provider->slots[slot];
    if (s.state == SlotState::kLoaded || s.state == SlotState::kFailed) return answer(s);
    if (s.state == SlotState::kLoading) {  // only this thread can hold the load lock
      if (error)
        *error = Status{CMPI_RC_ERR_FAILED,
                        "provider " + provider->name + " was called while its factory was running"};
      return nullptr;
    }
    s.state = SlotState::kLoading;
    s.loader = std::this_thread::get_id();
  }
  void* loaded_mi = nullptr;
  std::string problem = load(*provider, slot, &loaded_mi);
  std::lock_guard lock(state_mutex_);
  Slot& s = provider->slots[slot];
  if (problem.empty()) {
    s.state = SlotState::kLoaded;
    s.mi = loaded_mi;
    loaded_.push_back({provider, slot});
  } else {
    // Reported once in the log; every request that needs it gets the reason.
    write_log({false, CMPI_SEV_ERROR, "provider-loader", problem});
    s.state = SlotState::kFailed;
    s.error = std::move(problem);
  }
  return answer(s);
}

// Opens the library if needed and runs the factory; the MI in `mi`, or the
// reason on failure.  Runs under the load lock only, so the factory may make
// up-calls.
std::string ProviderLoader::load(Provider& provider, int slot, void** mi_out) {
  Library& library = *provider.library;
  if (!library.handle && library.error.empty()) {
    library.handle = dlopen(library.path.c_str(), RTLD_NOW | RTLD_GLOBAL);
    if (!library.handle) {
      const char* reason = dlerror();
      library.error = "cannot load provider library " + library.path + ": " +
                      (reason ? reason : "unknown error");
    }
  }
  if (!library.handle) return library.error;

  const std::string factory_name = provider.name + kFactorySuffix[slot];
  dlerror();
  void* factory = dlsym(library.handle, factory_name.c_str());
  if (!factory) return "provider library " + library.path + " has no factory " + factory_name;

  // What the factory makes may be kept for the provider's lifetime, so it
  // goes to the process scope rather than to the request that got here.
  CMPIStatus rc{CMPI_RC_OK, nullptr};
  void* mi = nullptr;
  std::string message;
  {
    ProcessScopeGuard process_scope;
    Owned<CMPIContext> ctx(new_context());
    mi = call_factory(factory, slot, ctx.get(), &rc);
    message = string_text(rc.msg);
  }
  if (rc.rc != CMPI_RC_OK || !mi || !has_table(mi)) {
    std::string reason = "factory " + factory_name + " of " + library.path;
    reason += mi ? (has_table(mi) ? " failed" : " returned an MI without a function table")
                 : " returned no MI";
    if (rc.rc != CMPI_RC_OK) reason += " (rc " + std::to_string(rc.rc) + ")";
    if (!message.empty()) reason += ": " + message;
    return reason;
  }
  *mi_out = mi;
  return {};
}

void ProviderLoader::shutdown() {
  std::vector<Loaded> loaded;
  {
    std::lock_guard lock(state_mutex_);
    loaded.swap(loaded_);
  }
  for (auto it = loaded.rbegin(); it != loaded.rend(); ++it) {
    om::RequestScope scope;  // whatever a cleanup makes dies with it
    Owned<CMPIContext> ctx(new_context());
    CMPIStatus st = call_cleanup(it->provider->slots[it->slot].mi, it->slot, ctx.get());
    if (st.rc == CMPI_RC_DO_NOT_UNLOAD || st.rc == CMPI_RC_NEVER_UNLOAD)
      it->provider->library->keep = true;
  }
  std::lock_guard lock(state_mutex_);
  for (auto it = libraries_.rbegin(); it != libraries_.rend(); ++it) {
    Library& library = **it;
    if (library.handle && !library.keep) dlclose(library.handle);
    library.handle = nullptr;
  }
  libraries_.clear();
  providers_.clear();
}

}  // namespace om::detail
