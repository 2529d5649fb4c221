// The object manager: request checks, routing through the registration
// table, and the provider calls themselves, each in a scope of its own.

#include "om/object_manager.h"

#include <atomic>
#include <deque>
#include <mutex>
#include <stdexcept>

#include "bmc/text.h"
#include "objects.h"
#include "provider_loader.h"
#include "result.h"

namespace om {

using detail::Heap;
using detail::ObjectPathObj;

namespace {

// Carries client requests to the providers registered for a class and hands back one Status. The
// path, context and result are checked first, then the registry picks one entry or a family of
// them and the loader supplies each provider's function table. Each call runs in its own memory
// scope with a private context and a path in the class's own spelling, and instances may pass a
// check on their way to the caller. Indications travel the other way, from provider to a bounded
// record and an optional sink. This pointer names the one running manager.
std::atomic<ObjectManager*> g_current{nullptr};

// Limit on the indications kept for delivered_indications(); the 257th pushes out the first.
constexpr std::size_t kKeptIndications = 256;

const char* kind_word(ProviderKind kind) {
  switch (kind) {
    case kInstanceProvider:
      return "instance";
    case kMethodProvider:
      return "method";
    case kIndicationProvider:
      return "indication";
    default:
      return "association";
  }
}

Status fail(CMPIrc rc, std::string message) { return Status{rc, std::move(message)}; }

// A provider call made through `call`, inside a new scope with a clone of
// the caller's context naming the request's namespace.  The status message
// is copied out before the scope frees it.
template <class F>
Status call_provider(const CMPIContext* ctx, std::string_view name_space, F&& call) {
  // Declared first so that it is destroyed last: the context clone, a respelled path and whatever
  // else the call puts in the current scope go together when it ends.
  RequestScope scope;
  detail::ContextObj* request_ctx = nullptr;
  // A null context is not found either and takes the branch that makes a new one. The clone means
  // that the entries set below never show up in the caller's context.
  if (auto* given = Heap::get().find<detail::ContextObj>(ctx))
    request_ctx =
        static_cast<detail::ContextObj*>(detail::duplicate_as(*given, detail::Owner::kScope));
  else
    request_ctx = Heap::get().find<detail::ContextObj>(detail::new_context_object());
  // Flags given by the caller are kept; zero is filled in just when there are none, so a provider
  // can count on the entry being there.
  if (!request_ctx->entries.find(CMPIInvocationFlags)) {
    CMPIValue flags;
    flags.uint32 = 0;
    request_ctx->entries.set(CMPIInvocationFlags, &flags, CMPI_uint32);
  }
  // Set unconditionally, so a namespace left in the caller's context from another request is
  // replaced by the one of this path.
  request_ctx->entries.put_text(CMPIInitNameSpace, name_space);
  CMPIStatus st = call(static_cast<const CMPIContext*>(request_ctx->cmpi()));
  return Status{st.rc, detail::string_text(st.msg)};
}

// A request's property list as a provider gets it: each name spelled by
// `spell`; no list stays no list, an empty one empty.
class SpelledList {
 public:
  template <class Spell>
  SpelledList(const char** given, Spell&& spell) : given_(given) {
    if (!given) return;
    for (const char** p = given; *p; ++p) names_.push_back(spell(*p));
    // A second loop on purpose: while names_ still grows it may move its strings, and c_str()
    // pointers taken earlier would dangle.
    for (const std::string& n : names_) pointers_.push_back(n.c_str());
    pointers_.push_back(nullptr);
  }
  // Null means no list was given. An empty list gives an array holding just the terminator, which
  // a provider reads as no properties wanted.
  const char** get() { return given_ ? pointers_.data() : nullptr; }

 private:
  const char** given_;
  std::vector<std::string> names_;
  // Points into names_, so the SpelledList has to stay alive until the provider call returns.
  std::vector<const char*> pointers_;
};

CMPIStatus missing_function(const std::string& provider, const char* function) {
  return CMPIStatus{
      CMPI_RC_ERR_NOT_SUPPORTED,
      detail::new_string("provider " + provider + " has no " + function + " function")};
}

// Stands between a provider and the caller's result: what the provider
// returns is passed on, each instance only once the check let it pass.
// After a refusal no instance passes any more.
class CheckingSink final : public detail::ResultSink {
 public:
  // Keeps a reference to the check and the bare target pointer; both must outlive the sink.
  CheckingSink(const CMPIResult* target, const InstanceCheck& check)
      : target_(target), check_(check) {}

  CMPIrc on_data(const CMPIValue* value, CMPIType type) override {
    // Plain data is not checked and passes even after an instance was refused; the same goes for
    // paths and errors below.
    return target_->ft->returnData(target_, value, type).rc;
  }
  CMPIrc on_instance(const detail::InstanceObj& instance) override {
    // The first refusal sticks. If the second of three instances is refused, the first has already
    // reached the caller, and the third is turned away with the same code without running the
    // check.
    if (!refusal_.ok()) return refusal_.rc;
    // The cast is needed because cmpi() is not a const member; the pointer handed on is const
    // again.
    const CMPIInstance* inst = const_cast<detail::InstanceObj&>(instance).cmpi();
    Status st = check_(inst);
    if (!st.ok()) {
      refusal_ = std::move(st);
      return refusal_.rc;
    }
    return target_->ft->returnInstance(target_, inst).rc;
  }
  CMPIrc on_path(const detail::ObjectPathObj& path) override {
    return target_->ft->returnObjectPath(target_, const_cast<detail::ObjectPathObj&>(path).cmpi())
        .rc;
  }
  CMPIrc on_done() override { return target_->ft->returnDone(target_).rc; }
  CMPIrc on_error(const detail::ErrorObj& error) override {
    return target_->ft->returnError(target_, const_cast<detail::ErrorObj&>(error).cmpi()).rc;
  }

  // Read by checked() after the call, because a provider may ignore the code that on_instance()
  // gave it.
  const Status& refusal() const { return refusal_; }

 private:
  const CMPIResult* target_;
  const InstanceCheck& check_;
  Status refusal_;
};

}  // namespace

struct ObjectManager::Impl {
  // Assigned once, in the constructor. Requests hold pointers and references to its entries while
  // they run, so it must not change afterwards.
  Registry registry;
  detail::ProviderLoader loader;
  mutable std::mutex mutex;  // guards the indication sink and records
  IndicationSink sink;
  InstanceCheck instance_check;  // set before requests run
  std::deque<detail::InstanceObj*> delivered;
  // Runs parallel to delivered: index i of both belongs to one indication, so push and pop them
  // together.
  std::deque<std::string> delivered_ns;
  PropertySpelling spelling;  // set before requests run

  // A key or property name as class `cls` spells it: a registered key's
  // spelling, else the declared one, else the name as given.
  std::string spelled(const std::string& cls, std::string_view name) const {
    for (const std::string& key : registry.key_names(cls))
      if (bmc::equal_ignoring_case(key, name)) return key;
    // An empty answer means the class declares no such name, and the name then goes through as the
    // client wrote it.
    if (spelling) {
      std::string declared = spelling(cls, name);
      if (!declared.empty()) return declared;
    }
    return std::string(name);
  }

  // The request's path when it names `cls` and its keys exactly as the
  // class spells them, else a copy (in the current scope) that does:
  // providers build symbol names and messages from the class name and
  // look their keys up by name, so they get the class's spelling whatever
  // case the client used.
  const CMPIObjectPath* provider_path(const CMPIObjectPath* op, const ObjectPathObj& path,
                                      const std::string& cls) const {
    // Differences are collected before anything is copied, so a path that is already spelled right
    // costs no new object. The comparison is exact: a registered key Name and a request with NAME
    // give one entry here, and the copy gets Name.
    std::vector<std::pair<std::size_t, std::string>> respelled;
    for (std::size_t i = 0; i < path.keys.size(); ++i) {
      std::string name = spelled(cls, path.keys.name_at(i));
      if (name != path.keys.name_at(i)) respelled.emplace_back(i, std::move(name));
    }
    if (path.class_name == cls && respelled.empty()) return op;
    // Owned by the current scope, so call this from inside call_provider(): the copy then lasts
    // exactly as long as the provider call.
    auto* copy = detail::make_scoped<ObjectPathObj>(path);
    copy->class_name = cls;
    for (auto& [i, name] : respelled) copy->keys.rename_at(i, std::move(name));
    return copy->cmpi();
  }

  SpelledList spelled_list(const std::string& cls, const char** properties) const {
    return SpelledList(properties, [&](const char* name) { return spelled(cls, name); });
  }

  // The checks every request starts with.  On success `path` is the live
  // path object.
  Status check(const CMPIContext* ctx, const CMPIObjectPath* op, const CMPIResult* result,
               ObjectPathObj** path) const {
    *path = Heap::get().find<ObjectPathObj>(op);
    if (!*path) return fail(CMPI_RC_ERR_INVALID_HANDLE, "the object path is not a live object");
    // A null context is allowed, as call_provider() makes one. A non-null one must be live, or it
    // would silently be swapped for a new context there.
    if (ctx && !Heap::get().find<detail::ContextObj>(ctx))
      return fail(CMPI_RC_ERR_INVALID_HANDLE, "the context is not a live object");
    // Tested for null alone, unlike the path and context, which are looked up in the registry.
    if (!result) return fail(CMPI_RC_ERR_INVALID_HANDLE, "no result was given");
    const std::string& ns = (*path)->name_space;
    if (!registry.serves_namespace(ns))
      return fail(CMPI_RC_ERR_INVALID_NAMESPACE, "namespace " + ns + " is not served");
    return {};
  }

  Status check_class(const ObjectPathObj& path) const {
    if (!registry.known_in(path.class_name, path.name_space))
      return fail(CMPI_RC_ERR_INVALID_CLASS,
                  "class " + path.class_name + " is not served in namespace " + path.name_space);
    return {};
  }

  // A request for one class's own provider of `kind`.
  template <class Call>
  Status single(const CMPIContext* ctx, const CMPIObjectPath* op, const CMPIResult* result,
                ProviderKind kind, Call&& call) {
    ObjectPathObj* path;
    Status st = check(ctx, op, result, &path);
    // Runs after check() because it uses the path which that call fills in.
    if (st.ok()) st = check_class(*path);
    if (!st.ok()) return st;
    const ClassEntry* entry = registry.find(path->class_name);
    // The class is known at this point, so a missing provider is reported as not supported and not
    // as an invalid class. kinds is a bit set: an entry with instance and method bits passes for
    // either kind.
    if (!entry || !(entry->kinds & kind) || !entry->serves(path->name_space))
      return fail(CMPI_RC_ERR_NOT_SUPPORTED, "class " + path->class_name + " has no " +
                                                 kind_word(kind) + " provider in namespace " +
                                                 path->name_space);
    void* mi = loader.mi(*entry, kind, &st);
    if (!mi) return st;
    // The nesting order matters. checked() picks the result to write to, call_provider() opens the
    // scope, and provider_path() runs within it so that a copied path is freed with the call.
    return checked(result, [&](const CMPIResult* r) {
      return call_provider(ctx, path->name_space, [&](const CMPIContext* c) {
        return call(mi, c, provider_path(op, *path, entry->name), *entry, r);
      });
    });
  }

  // A provider call given the result it writes to: the caller's, or a
  // checking one in front of it while instances are checked.
  template <class Call>
  Status checked(const CMPIResult* result, Call&& call) {
    // Without a check the provider writes straight to the caller's result, with no sink in
    // between.
    if (!instance_check) return call(result);
    CheckingSink sink(result, instance_check);
    // Declared after the sink it points to, so it is destroyed first.
    detail::LentResult lent(&sink);
    Status st = call(lent.get());
    // A refusal outranks the provider's own status: a provider that carries on and returns OK
    // still ends in the refusal.
    return sink.refusal().ok() ? st : sink.refusal();
  }

  // A request that reaches every target in turn.  Answers of
  // CMPI_RC_ERR_NOT_SUPPORTED are passed over while another target serves
  // the request; any other failure ends it.
  template <class Call>
  Status each(const CMPIContext* ctx, const ObjectPathObj& path, const CMPIResult* result,
              const std::vector<const ClassEntry*>& targets, ProviderKind kind, Call&& call) {
    // Holds the latest not-supported answer, which is used only if no target served the request.
    Status not_supported;
    bool served = false;
    for (const ClassEntry* target : targets) {
      Status st;
      void* mi = loader.mi(*target, kind, &st);
      // A provider that cannot be obtained ends the whole request, even if earlier targets
      // succeeded.
      if (!mi) return st;
      st = checked(result, [&](const CMPIResult* r) {
        return call_provider(ctx, path.name_space,
                             [&](const CMPIContext* c) { return call(mi, c, *target, r); });
      });
      if (st.rc == CMPI_RC_ERR_NOT_SUPPORTED) {
        not_supported = st;
        continue;
      }
      // Later targets are not called after this, but what earlier ones wrote has already gone to
      // the result.
      if (!st.ok()) return st;
      served = true;
    }
    // Reads as (served or no targets) ? success : not_supported. Answers of not supported, OK, not
    // supported make a success; three times not supported returns the third one's status.
    return served || targets.empty() ? Status{} : not_supported;
  }

  // getInstance, createInstance, ...: the class's own instance provider,
  // called through the table member `Member`.
  template <auto Member, class... Args>
  Status instance_call(const char* function, const CMPIContext* ctx, const CMPIObjectPath* op,
                       const CMPIResult* result, Args... args) {
    return single(ctx, op, result, kInstanceProvider,
                  [&](void* m, const CMPIContext* c, const CMPIObjectPath* p, const ClassEntry& e,
                      const CMPIResult* r) {
                    auto* mi = static_cast<CMPIInstanceMI*>(m);
                    // Member is a pointer to a table member fixed at compile time, so one body
                    // serves several functions. A provider may leave the slot null, which becomes
                    // a not-supported status naming the function.
                    auto entry_point = mi->ft->*Member;
                    if (!entry_point) return missing_function(e.provider, function);
                    // The provider interface takes the result before the path, the reverse of the
                    // lambda's own parameters.
                    return entry_point(mi, c, r, p, args...);
                  });
  }

  // Enumerations and queries: the class and its descendants, each given a
  // path naming its own class.  A class that no instance provider serves
  // has only the instances the object manager keeps itself, which are
  // none: with no target the answer is success with nothing.
  template <class Call>
  Status family(const CMPIContext* ctx, const CMPIObjectPath* op, const CMPIResult* result,
                Call&& call) {
    ObjectPathObj* path;
    Status st = check(ctx, op, result, &path);
    if (st.ok()) st = check_class(*path);
    if (!st.ok()) return st;
    // One request can mean several provider calls: a class with two served descendants gives up to
    // three targets, all writing to the same result.
    auto targets = registry.family(path->class_name, path->name_space, kInstanceProvider);
    return each(ctx, *path, result, targets, kInstanceProvider,
                [&](void* mi, const CMPIContext* c, const ClassEntry& target, const CMPIResult* r) {
                  // The path is made anew for each target: when a base class is enumerated, the
                  // provider of a derived class sees a path naming the derived class.
                  return call(static_cast<CMPIInstanceMI*>(mi), c,
                              provider_path(op, *path, target.name), target, r);
                });
  }
};

ObjectManager::ObjectManager(Registry registry) : impl_(std::make_unique<Impl>()) {
  impl_->registry = std::move(registry);
  ObjectManager* expected = nullptr;
  // Succeeds only while no manager is registered. When it throws, the destructor does not run for
  // this half-built object, so g_current still names the first manager.
  if (!g_current.compare_exchange_strong(expected, this))
    throw std::logic_error("another ObjectManager is running");
}

ObjectManager::~ObjectManager() {
  impl_->loader.shutdown();  // providers may still call the broker from cleanup
  // Cleared after the shutdown so that current() still answers while providers clean up.
  g_current = nullptr;
  std::lock_guard lock(impl_->mutex);
  // These are container-owned, so release() would leave them alone and destroy() is needed.
  // Freeing them after the shutdown also covers indications that providers deliver during cleanup.
  for (auto* indication : impl_->delivered) Heap::get().destroy(indication);
}

ObjectManager* ObjectManager::current() { return g_current.load(); }

const Registry& ObjectManager::registry() const { return impl_->registry; }

Status ObjectManager::enumerate_instance_names(const CMPIContext* ctx, const CMPIObjectPath* cls,
                                               const CMPIResult* result) {
  return impl_->family(ctx, cls, result,
                       [&](CMPIInstanceMI* mi, const CMPIContext* c, const CMPIObjectPath* p,
                           const ClassEntry& e, const CMPIResult* r) {
                         if (!mi->ft->enumerateInstanceNames)
                           return missing_function(e.provider, "enumerateInstanceNames");
                         return mi->ft->enumerateInstanceNames(mi, c, r, p);
                       });
}

Status ObjectManager::enumerate_instances(const CMPIContext* ctx, const CMPIObjectPath* cls,
                                          const char** properties, const CMPIResult* result) {
  return impl_->family(ctx, cls, result,
                       [&](CMPIInstanceMI* mi, const CMPIContext* c, const CMPIObjectPath* p,
                           const ClassEntry& e, const CMPIResult* r) {
                         if (!mi->ft->enumerateInstances)
                           return missing_function(e.provider, "enumerateInstances");
                         // A named local, so that the strings behind list.get() last through the
                         // provider call. It is built per target because each class may spell the
                         // names differently.
                         SpelledList list = impl_->spelled_list(e.name, properties);
                         return mi->ft->enumerateInstances(mi, c, r, p, list.get());
                       });
}

Status ObjectManager::exec_query(const CMPIContext* ctx, const CMPIObjectPath* cls,
                                 const char* query, const char* language,
                                 const CMPIResult* result) {
  return impl_->family(ctx, cls, result,
                       [&](CMPIInstanceMI* mi, const CMPIContext* c, const CMPIObjectPath* p,
                           const ClassEntry& e, const CMPIResult* r) {
                         if (!mi->ft->execQuery) return missing_function(e.provider, "execQuery");
                         // The query text goes through untouched; just the path is respelled.
                         return mi->ft->execQuery(mi, c, r, p, query, language);
                       });
}

Status ObjectManager::get_instance(const CMPIContext* ctx, const CMPIObjectPath* path,
                                   const char** properties, const CMPIResult* result) {
  // Goes to the class's own provider alone, with no descendants, unlike the enumerations.
  return impl_->single(ctx, path, result, kInstanceProvider,
                       [&](void* m, const CMPIContext* c, const CMPIObjectPath* p,
                           const ClassEntry& e, const CMPIResult* r) {
                         auto* mi = static_cast<CMPIInstanceMI*>(m);
                         if (!mi->ft->getInstance)
                           return missing_function(e.provider, "getInstance");
                         SpelledList list = impl_->spelled_list(e.name, properties);
                         return mi->ft->getInstance(mi, c, r, p, list.get());
                       });
}

Status ObjectManager::create_instance(const CMPIContext* ctx, const CMPIObjectPath* path,
                                      const CMPIInstance* instance, const CMPIResult* result) {
  // The instance is forwarded as the client built it; its property names are not respelled, though
  // the path's keys are.
  return impl_->instance_call<&CMPIInstanceMIFT::createInstance>("createInstance", ctx, path,
                                                                 result, instance);
}

Status ObjectManager::modify_instance(const CMPIContext* ctx, const CMPIObjectPath* path,
                                      const CMPIInstance* instance, const char** properties,
                                      const CMPIResult* result) {
  return impl_->single(ctx, path, result, kInstanceProvider,
                       [&](void* m, const CMPIContext* c, const CMPIObjectPath* p,
                           const ClassEntry& e, const CMPIResult* r) {
                         auto* mi = static_cast<CMPIInstanceMI*>(m);
                         if (!mi->ft->modifyInstance)
                           return missing_function(e.provider, "modifyInstance");
                         // Respells the property list but not the names inside the instance, so
                         // the two can differ in case when they reach the provider.
                         SpelledList list = impl_->spelled_list(e.name, properties);
                         return mi->ft->modifyInstance(mi, c, r, p, instance, list.get());
                       });
}

Status ObjectManager::delete_instance(const CMPIContext* ctx, const CMPIObjectPath* path,
                                      const CMPIResult* result) {
  return impl_->instance_call<&CMPIInstanceMIFT::deleteInstance>("deleteInstance", ctx, path,
                                                                 result);
}

Status ObjectManager::invoke_method(const CMPIContext* ctx, const CMPIObjectPath* path,
                                    const char* method, const CMPIArgs* in, CMPIArgs* out,
                                    const CMPIResult* result) {
  return impl_->single(ctx, path, result, kMethodProvider,
                       [&](void* m, const CMPIContext* c, const CMPIObjectPath* p,
                           const ClassEntry& e, const CMPIResult* r) {
                         auto* mi = static_cast<CMPIMethodMI*>(m);
                         if (!mi->ft->invokeMethod)
                           return missing_function(e.provider, "invokeMethod");
                         CMPIArgs* out_args = out;
                         // A caller may pass no output arguments. The provider then writes to a
                         // throwaway set that is freed with the call's scope, so it need not test
                         // for null.
                         if (!out_args) out_args = detail::make_scoped<detail::ArgsObj>()->cmpi();
                         return mi->ft->invokeMethod(mi, c, r, p, method, in, out_args);
                       });
}

Status ObjectManager::associator_names(const CMPIContext* ctx, const CMPIObjectPath* path,
                                       const char* assoc_class, const char* result_class,
                                       const char* role, const char* result_role,
                                       const CMPIResult* result) {
  ObjectPathObj* source;
  Status st = impl_->check(ctx, path, result, &source);
  if (!st.ok()) return st;
  const Registry& registry = impl_->registry;
  const std::string& ns = source->name_space;
  // Bad class names are reported as invalid parameters here, where single() and family() answer
  // with an invalid class; that is why check_class() is not used.
  auto unknown = [&](std::string_view what, std::string_view cls) {
    return fail(CMPI_RC_ERR_INVALID_PARAMETER,
                std::string(what) + " " + std::string(cls) + " is not a class of namespace " + ns);
  };
  if (!registry.known_in(source->class_name, ns))
    return unknown("the object's class", source->class_name);
  // A null association or result class means no restriction and skips its tests. Being known is
  // tested before being an association, so a misspelled name gets the more exact message.
  if (assoc_class && !registry.known_in(assoc_class, ns))
    return unknown("the association", assoc_class);
  if (assoc_class && !registry.is_association(assoc_class))
    return fail(CMPI_RC_ERR_INVALID_PARAMETER,
                std::string(assoc_class) + " is not an association class");
  if (result_class && !registry.known_in(result_class, ns))
    return unknown("the result class", result_class);
  std::vector<const ClassEntry*> targets;
  if (assoc_class) {
    // A named association brings in its descendants. Without one, the loop below takes each
    // association class that serves the namespace.
    targets = registry.family(assoc_class, ns, kAssociationProvider);
  } else {
    for (const ClassEntry& e : registry.classes())
      if ((e.kinds & kAssociationProvider) && e.serves(ns)) targets.push_back(&e);
  }
  // Only the object manager's own association instances, of which there are none.
  if (targets.empty()) return {};
  // The class can be known in the namespace without an entry of its own; the client's spelling is
  // then all there is to use.
  const ClassEntry* own = registry.find(source->class_name);
  const std::string& own_name = own ? own->name : source->class_name;
  return impl_->each(ctx, *source, result, targets, kAssociationProvider,
                     [&](void* m, const CMPIContext* c, const ClassEntry& e, const CMPIResult* r) {
                       auto* mi = static_cast<CMPIAssociationMI*>(m);
                       if (!mi->ft->associatorNames)
                         return missing_function(e.provider, "associatorNames");
                       // The provider is given its own class as the association, not the client's
                       // argument. With no association named and two classes serving the
                       // namespace, each is called once with its own name.
                       return mi->ft->associatorNames(
                           mi, c, r, impl_->provider_path(path, *source, own_name), e.name.c_str(),
                           result_class, role, result_role);
                     });
}

Status ObjectManager::deliver_indication(std::string_view name_space,
                                         const CMPIInstance* indication) {
  auto* given = Heap::get().find<detail::InstanceObj>(indication);
  if (!given) return fail(CMPI_RC_ERR_INVALID_HANDLE, "the indication is not a live instance");
  auto* kept =
      static_cast<detail::InstanceObj*>(detail::duplicate_as(*given, detail::Owner::kContainer));
  IndicationSink sink;
  {
    std::lock_guard lock(impl_->mutex);
    impl_->delivered.push_back(kept);
    impl_->delivered_ns.emplace_back(name_space);
    // Tested after the push, so 256 remain. The oldest instance and its namespace leave together.
    if (impl_->delivered.size() > kKeptIndications) {
      Heap::get().destroy(impl_->delivered.front());
      impl_->delivered.pop_front();
      impl_->delivered_ns.pop_front();
    }
    // Copied so that it can be called without the mutex: a sink that asks for
    // delivered_indications() or replaces itself takes the same mutex and would otherwise
    // deadlock.
    sink = impl_->sink;
  }
  return sink ? sink(name_space, kept->cmpi()) : Status{};
}

void ObjectManager::set_instance_check(InstanceCheck check) {
  impl_->instance_check = std::move(check);
}

void ObjectManager::set_property_spelling(PropertySpelling spelling) {
  impl_->spelling = std::move(spelling);
}

void ObjectManager::set_indication_sink(IndicationSink sink) {
  std::lock_guard lock(impl_->mutex);
  impl_->sink = std::move(sink);
}

std::vector<DeliveredIndication> ObjectManager::delivered_indications() const {
  std::lock_guard lock(impl_->mutex);
  std::vector<DeliveredIndication> out;
  // Hands out the kept instances themselves, not copies. A pointer goes stale once its instance is
  // pushed out, which for the newest takes 256 further deliveries.
  for (std::size_t i = 0; i < impl_->delivered.size(); ++i)
    out.push_back({impl_->delivered_ns[i], impl_->delivered[i]->cmpi()});
  return out;
}

std::vector<Status> ObjectManager::load_providers() {
  std::vector<Status> failures;
  for (const ClassEntry& entry : impl_->registry.classes()) {
    for (ProviderKind kind :
         {kInstanceProvider, kMethodProvider, kIndicationProvider, kAssociationProvider}) {
      Status st;
      // Failures do not stop the loop, so one pass covers all classes and kinds; an empty answer
      // means that everything registered could be loaded.
      if ((entry.kinds & kind) && !impl_->loader.mi(entry, kind, &st)) {
        // Several classes of one provider share its failure: report it once.
        bool known = false;
        for (const Status& f : failures) known = known || f.message == st.message;
        if (!known) failures.push_back(st);
      }
    }
  }
  return failures;
}

namespace {

template <class MI>
MI* mi_for(const Registry& registry, detail::ProviderLoader& loader, std::string_view cls,
           ProviderKind kind, Status* error) {
  // Looks at the class and kind but not at a namespace, unlike the request path through single().
  const ClassEntry* entry = registry.find(cls);
  Status st;
  void* mi = nullptr;
  if (!entry)
    st = fail(CMPI_RC_ERR_INVALID_CLASS, "class " + std::string(cls) + " is not registered");
  else if (!(entry->kinds & kind))
    st = fail(CMPI_RC_ERR_NOT_SUPPORTED,
              "class " + entry->name + " has no " + kind_word(kind) + " provider");
  else
    mi = loader.mi(*entry, kind, &st);
  // Written on success as well, so a status left over from an earlier call is cleared.
  if (error) *error = st;
  // The loader deals in void pointers, so MI and kind must match; the callers below pair them by
  // hand.
  return static_cast<MI*>(mi);
}

}  // namespace

CMPIInstanceMI* ObjectManager::instance_mi(std::string_view cls, Status* error) {
  return mi_for<CMPIInstanceMI>(impl_->registry, impl_->loader, cls, kInstanceProvider, error);
}

CMPIMethodMI* ObjectManager::method_mi(std::string_view cls, Status* error) {
  return mi_for<CMPIMethodMI>(impl_->registry, impl_->loader, cls, kMethodProvider, error);
}

CMPIIndicationMI* ObjectManager::indication_mi(std::string_view cls, Status* error) {
  return mi_for<CMPIIndicationMI>(impl_->registry, impl_->loader, cls, kIndicationProvider, error);
}

void ObjectManager::add_builtin_provider(const std::string& provider, ProviderKind kind, void* mi) {
  // The table behind mi must be of the type that belongs to kind, such as CMPIMethodMI for
  // kMethodProvider, because requests cast it back unchecked.
  impl_->loader.add_builtin(provider, kind, mi);
}

void ObjectManager::remove_builtin_provider(const std::string& provider) {
  impl_->loader.remove_builtin(provider);
}

CMPIAssociationMI* ObjectManager::association_mi(std::string_view cls, Status* error) {
  return mi_for<CMPIAssociationMI>(impl_->registry, impl_->loader, cls, kAssociationProvider,
                                   error);
}

}  // namespace om
