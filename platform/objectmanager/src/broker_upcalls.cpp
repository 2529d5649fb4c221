// The broker's up-calls (CMPIBrokerFT): a provider asking the object
// manager for instances, method calls and indication delivery while it
// serves a request, possibly for a class of its own library.  Each goes
// through the running ObjectManager, whose provider call gets a nested
// scope; what comes back is copied into the caller's scope before that
// scope ends, and the provider's status becomes the up-call's rc.

#include "broker_tables.h"
#include "objects.h"
#include "om/object_manager.h"
#include "result.h"

namespace om::detail {

namespace {

// The status of an up-call: the provider's rc, its message as a string in
// the caller's scope.
void report(CMPIStatus* rc, const Status& st) {
  // A caller may pass no status pointer; then neither code nor message is stored and no string is
  // made.
  if (rc) {
    rc->rc = st.rc;
    // An empty message gives a null msg, not an empty string, so a reader of the status has to
    // test msg before using it.
    rc->msg =
        st.message.empty() ? nullptr : new_string(std::optional<std::string_view>(st.message));
  }
}

// For entries that return their status by value instead of filling an rc pointer. Starting from OK
// and a null msg keeps both fields defined whatever report writes.
CMPIStatus as_status(const Status& st) {
  CMPIStatus out{CMPI_RC_OK, nullptr};
  report(&out, st);
  return out;
}

// The manager to route to, after the context check; reports why not.
ObjectManager* manager_for(const CMPIContext* ctx, CMPIStatus* rc) {
  // The lookup serves only as a handle check and its result is dropped. It comes first, so a bad
  // context gives ERR_INVALID_HANDLE even when no manager is running.
  if (!Heap::get().find<ContextObj>(ctx)) {
    set_rc(rc, CMPI_RC_ERR_INVALID_HANDLE);
    return nullptr;
  }
  ObjectManager* manager = ObjectManager::current();
  // Both failures end in a null return with rc already filled, so callers only test the pointer
  // and must not overwrite rc.
  if (!manager) report(rc, Status{CMPI_RC_ERR_FAILED, "no object manager is running"});
  return manager;
}

// Runs `call` with a result that collects into a new enumeration of the
// caller's scope.  The enumeration on success, nullptr (and the status) on
// failure.
template <class Call>
EnumerationObj* collect(const CMPIContext* ctx, CMPIType type, CMPIStatus* rc, Call&& call) {
  ObjectManager* manager = manager_for(ctx, rc);
  if (!manager) return nullptr;
  // Made before the call, while the caller's scope is still the current one. Made during the call,
  // it would belong to the provider's nested scope and end with it.
  auto* enumeration = make_scoped<EnumerationObj>(type);
  EnumerationSink sink(enumeration);
  Status st;
  {
    // The block ends the lent result as soon as the call returns, before the failure path below
    // releases the enumeration that its sink writes to.
    LentResult result(&sink);
    st = call(*manager, result.get());
  }
  if (!st.ok()) {
    // Failure is all or nothing: if a provider returns three instances and then an error, the
    // three go with the enumeration and the caller sees only null and the status.
    Heap::get().release(enumeration->address(), Kind::kEnumeration);
    report(rc, st);
    return nullptr;
  }
  set_rc(rc, CMPI_RC_OK);
  return enumeration;
}

// Null passes straight through, because collect has by then put the reason in rc.
CMPIEnumeration* as_enumeration(EnumerationObj* enumeration) {
  return enumeration ? enumeration->cmpi() : nullptr;
}

// The first item of a collected enumeration as an object of the caller's
// scope; the enumeration is released.
template <class T>
auto first_item(EnumerationObj* enumeration) -> decltype(std::declval<T&>().cmpi()) {
  // Null means that collect failed and has set the status, so there is nothing to release or
  // report.
  if (!enumeration) return nullptr;
  T* item = nullptr;
  if (!enumeration->items.empty()) {
    const CMPIData& data = enumeration->items.front();
    // The value is a union, so the type decides which pointer may be read: inst for CMPI_instance,
    // ref for everything else. T has to suit the type given to collect, as InstanceObj with
    // CMPI_instance and ObjectPathObj with CMPI_ref do here.
    const void* address = data.type == CMPI_instance ? static_cast<const void*>(data.value.inst)
                                                     : static_cast<const void*>(data.value.ref);
    // The typed lookup leaves item null when the first entry is not a T, so an unexpected kind is
    // never cast. The copy has to be made before the release below, since the enumeration owns its
    // items and drops them when destroyed. Items after the first are ignored.
    if (T* found = Heap::get().find<T>(address))
      item = static_cast<T*>(duplicate_as(*found, Owner::kScope));
  }
  Heap::get().release(enumeration->address(), Kind::kEnumeration);
  return item ? item->cmpi() : nullptr;
}

CMPIContext* prepare_attach_thread(const CMPIBroker*, const CMPIContext* ctx) {
  // This entry has no status parameter, so guard writes to a local that nobody reads and failure
  // shows only as a null context.
  CMPIStatus ignored;
  return guard(&ignored, static_cast<CMPIContext*>(nullptr), [&]() -> CMPIContext* {
    auto* context = Heap::get().find<ContextObj>(ctx);
    if (!context) return nullptr;
    // The other thread uses it after this request ends.
    ProcessScopeGuard process_scope;
    // While the guard above is alive, Owner::kScope means the process scope, so the copy does not
    // go away with the request's scope.
    return static_cast<ContextObj*>(duplicate_as(*context, Owner::kScope))->cmpi();
  });
}

CMPIStatus attach_thread(const CMPIBroker*, const CMPIContext* ctx) {
  return guard_status([&] {
    // Checked before the scope is opened, so a refused attach leaves nothing for detachThread to
    // close.
    if (!Heap::get().find<ContextObj>(ctx)) return status_of(CMPI_RC_ERR_INVALID_HANDLE);
    // Each successful attach opens one tagged scope, which a later detach_thread has to end.
    Heap::get().begin_tagged(kAttachTag);
    return status_of(CMPI_RC_OK);
  });
}

CMPIStatus detach_thread(const CMPIBroker*, const CMPIContext* ctx) {
  return guard_status([&] {
    if (!Heap::get().find<ContextObj>(ctx)) return status_of(CMPI_RC_ERR_INVALID_HANDLE);
    // Ends a scope only if it carries the attach tag. With none to end, the call reports
    // ERR_FAILED and leaves a scope begun by vyr_get_heap alone.
    if (!Heap::get().end_tagged(kAttachTag))
      return as_status(Status{CMPI_RC_ERR_FAILED, "the thread is not attached"});
    return status_of(CMPI_RC_OK);
  });
}

CMPIStatus deliver_indication(const CMPIBroker*, const CMPIContext* ctx, const char* ns,
                              const CMPIInstance* indication) {
  return guard_status([&] {
    // Receives the reason from manager_for, which wants a pointer, and is returned as it stands
    // when there is no manager.
    CMPIStatus st{CMPI_RC_OK, nullptr};
    ObjectManager* manager = manager_for(ctx, &st);
    if (!manager) return st;
    // Delivery yields no objects, so this bypasses collect and only turns the manager's status
    // into the return value. A null namespace reaches the manager as an empty string, not as a
    // null pointer.
    return as_status(manager->deliver_indication(ns ? ns : "", indication));
  });
}

CMPIEnumeration* enumerate_instance_names(const CMPIBroker*, const CMPIContext* ctx,
                                          const CMPIObjectPath* op, CMPIStatus* rc) {
  return guard(rc, static_cast<CMPIEnumeration*>(nullptr), [&] {
    // The lambda may capture the arguments by reference because collect runs it before returning
    // and does not keep it. CMPI_ref becomes the element type of the enumeration.
    return as_enumeration(collect(ctx, CMPI_ref, rc, [&](ObjectManager& m, const CMPIResult* r) {
      return m.enumerate_instance_names(ctx, op, r);
    }));
  });
}

CMPIInstance* get_instance(const CMPIBroker*, const CMPIContext* ctx, const CMPIObjectPath* op,
                           const char** properties, CMPIStatus* rc) {
  return guard(rc, static_cast<CMPIInstance*>(nullptr), [&]() -> CMPIInstance* {
    auto* found = collect(ctx, CMPI_instance, rc, [&](ObjectManager& m, const CMPIResult* r) {
      return m.get_instance(ctx, op, properties, r);
    });
    if (!found) return nullptr;
    // By now collect has set rc to OK, and first_item returns null without touching rc, so the
    // empty case needs its own report.
    CMPIInstance* instance = first_item<InstanceObj>(found);
    // A provider that answers success without an instance found nothing.
    if (!instance) report(rc, Status{CMPI_RC_ERR_NOT_FOUND, "the provider returned no instance"});
    return instance;
  });
}

CMPIObjectPath* create_instance(const CMPIBroker*, const CMPIContext* ctx, const CMPIObjectPath* op,
                                const CMPIInstance* instance, CMPIStatus* rc) {
  return guard(rc, static_cast<CMPIObjectPath*>(nullptr), [&]() -> CMPIObjectPath* {
    auto* made = collect(ctx, CMPI_ref, rc, [&](ObjectManager& m, const CMPIResult* r) {
      return m.create_instance(ctx, op, instance, r);
    });
    // A success without a path gives null while rc stays OK, unlike get_instance, which turns the
    // same case into ERR_NOT_FOUND.
    return first_item<ObjectPathObj>(made);
  });
}

// Shared by the operations that answer only a status. It still goes through collect, because the
// manager's methods need a result to pass to the provider.
template <class Call>
CMPIStatus status_call(const CMPIContext* ctx, Call&& call) {
  return guard_status([&] {
    CMPIStatus st{CMPI_RC_OK, nullptr};
    // Anything the provider returns is gathered and thrown away; only st matters. On failure
    // collect has already released the enumeration and returns null, hence the test before the
    // release.
    EnumerationObj* ignored = collect(ctx, CMPI_null, &st, call);
    if (ignored) Heap::get().release(ignored->address(), Kind::kEnumeration);
    return st;
  });
}

CMPIStatus modify_instance(const CMPIBroker*, const CMPIContext* ctx, const CMPIObjectPath* op,
                           const CMPIInstance* instance, const char** properties) {
  return status_call(ctx, [&](ObjectManager& m, const CMPIResult* r) {
    return m.modify_instance(ctx, op, instance, properties, r);
  });
}

CMPIStatus delete_instance(const CMPIBroker*, const CMPIContext* ctx, const CMPIObjectPath* op) {
  return status_call(
      ctx, [&](ObjectManager& m, const CMPIResult* r) { return m.delete_instance(ctx, op, r); });
}

CMPIEnumeration* exec_query(const CMPIBroker*, const CMPIContext* ctx, const CMPIObjectPath* op,
                            const char* query, const char* language, CMPIStatus* rc) {
  return guard(rc, static_cast<CMPIEnumeration*>(nullptr), [&] {
    return as_enumeration(
        collect(ctx, CMPI_instance, rc, [&](ObjectManager& m, const CMPIResult* r) {
          // Query text and language are passed on unchecked; judging them is left to the manager
          // and the provider.
          return m.exec_query(ctx, op, query, language, r);
        }));
  });
}

CMPIEnumeration* enumerate_instances(const CMPIBroker*, const CMPIContext* ctx,
                                     const CMPIObjectPath* op, const char** properties,
                                     CMPIStatus* rc) {
  return guard(rc, static_cast<CMPIEnumeration*>(nullptr), [&] {
    return as_enumeration(
        collect(ctx, CMPI_instance, rc, [&](ObjectManager& m, const CMPIResult* r) {
          return m.enumerate_instances(ctx, op, properties, r);
        }));
  });
}

CMPIEnumeration* associator_names(const CMPIBroker*, const CMPIContext* ctx,
                                  const CMPIObjectPath* op, const char* assoc_class,
                                  const char* result_class, const char* role,
                                  const char* result_role, CMPIStatus* rc) {
  return guard(rc, static_cast<CMPIEnumeration*>(nullptr), [&] {
    return as_enumeration(collect(ctx, CMPI_ref, rc, [&](ObjectManager& m, const CMPIResult* r) {
      return m.associator_names(ctx, op, assoc_class, result_class, role, result_role, r);
    }));
  });
}

CMPIData invoke_method(const CMPIBroker*, const CMPIContext* ctx, const CMPIObjectPath* op,
                       const char* method, const CMPIArgs* in, CMPIArgs* out, CMPIStatus* rc) {
  return guard(rc, missing_data(), [&]() -> CMPIData {
    auto* returned = collect(ctx, CMPI_null, rc, [&](ObjectManager& m, const CMPIResult* r) {
      // The out arguments go to the manager as the caller's own object, so only the method's
      // return value travels through the enumeration.
      return m.invoke_method(ctx, op, method, in, out, r);
    });
    if (!returned) return missing_data();
    // Stays in place when the method succeeds without returning a value. The caller then gets a
    // null value with rc OK, while a failure gives missing_data() and an error code.
    CMPIData value{CMPI_null, CMPI_nullValue, {}};
    // Copied before the release below, because a string or object in the item belongs to the
    // enumeration. Only the first returned value counts.
    if (!returned->items.empty()) value = copy_data(returned->items.front(), Owner::kScope);
    Heap::get().release(returned->address(), Kind::kEnumeration);
    return value;
  });
}

// Served neither by the stand-in nor by the providers it hosts.
void unsupported(const CMPIContext* ctx, CMPIStatus* rc) {
  // The handle check takes precedence, so a bad context is reported as such even for an operation
  // that is not supported.
  set_rc(rc, Heap::get().find<ContextObj>(ctx) ? CMPI_RC_ERR_NOT_SUPPORTED
                                               : CMPI_RC_ERR_INVALID_HANDLE);
}

}  // namespace

// The entries are matched to the CMPIBrokerFT members by position alone. attach_thread and
// detach_thread, for example, have the same signature, so swapping them would still compile.
const CMPIBrokerFT kBrokerFT = {
    CMPI_MB_Class_0 | CMPI_MB_Supports_MemEnhancements | CMPI_MB_Supports_Extended_Error,
    kBrokerVersion,
    kBrokerName,
    prepare_attach_thread,
    attach_thread,
    detach_thread,
    deliver_indication,
    enumerate_instance_names,
    get_instance,
    create_instance,
    modify_instance,
    delete_instance,
    exec_query,
    enumerate_instances,
    [](const CMPIBroker*, const CMPIContext* ctx, const CMPIObjectPath*, const char*, const char*,
       const char*, const char*, const char**, CMPIStatus* rc) -> CMPIEnumeration* {
      // The slot holds a real function, so a provider calling it gets null and a status instead of
      // jumping through a null pointer.
      unsupported(ctx, rc);
      return nullptr;
    },
    associator_names,
    [](const CMPIBroker*, const CMPIContext* ctx, const CMPIObjectPath*, const char*, const char*,
       const char**, CMPIStatus* rc) -> CMPIEnumeration* {
      unsupported(ctx, rc);
      return nullptr;
    },
    [](const CMPIBroker*, const CMPIContext* ctx, const CMPIObjectPath*, const char*, const char*,
       CMPIStatus* rc) -> CMPIEnumeration* {
      unsupported(ctx, rc);
      return nullptr;
    },
    invoke_method,
    [](const CMPIBroker*, const CMPIContext* ctx, const CMPIObjectPath*, const char*,
       const CMPIValue*, CMPIType) {
      // This slot returns its status by value, so a local stands in for the rc pointer that
      // unsupported expects.
      CMPIStatus st;
      unsupported(ctx, &st);
      return st;
    },
    [](const CMPIBroker*, const CMPIContext* ctx, const CMPIObjectPath*, const char*,
       CMPIStatus* rc) {
      unsupported(ctx, rc);
      return missing_data();
    },
};

}  // namespace om::detail
