// The built-in providers of CIM_IndicationSubscription (see
// om/subscriptions.h): instances from the service's table, and the
// association of a filter (role Filter) with its destination (role
// Handler).  Inactive subscriptions are listed like the others.

#include <cmpimacs.h>

#include <cstdlib>
#include <optional>

#include "bmc/text.h"
#include "objects.h"
#include "om/broker.h"
#include "subscription_service.h"

namespace om {

using Impl = SubscriptionService::Impl;

namespace {

// Answers client requests on subscriptions by translating between CMPI calls and the service's
// Impl, which the hdl of both providers points to. Instance requests turn the path's Filter and
// Handler references into a namespace and an identity, or build a new entry, and leave the table
// itself to the service. Association requests walk a snapshot of the same table and return the
// opposite end of each match. Bodies that can throw run inside guarded, so no exception crosses
// the C function tables.
CMPIStatus ok() { return CMPIStatus{CMPI_RC_OK, nullptr}; }

CMPIStatus status(CMPIrc rc, const std::string& message) {
  return CMPIStatus{rc, CMNewString(broker(), message.c_str(), nullptr)};
}

// An unsigned property of the new instance, or `fallback` when it is not
// given; false when it is given with a value that is not an unsigned
// number in range.
template <class T>
bool unsigned_property(const CMPIInstance* inst, const char* name, T fallback, T* out) {
  CMPIStatus rc{CMPI_RC_OK, nullptr};
  CMPIData d = CMGetProperty(inst, name, &rc);
  *out = fallback;
  // An absent or null property counts as not given: the fallback already stored in out stands and
  // the call succeeds.
  if (rc.rc != CMPI_RC_OK || (d.state & (CMPI_nullValue | CMPI_notFound))) return true;
  unsigned long long v = 0;
  switch (d.type) {
    case CMPI_uint8:
      v = d.value.uint8;
      break;
    case CMPI_uint16:
      v = d.value.uint16;
      break;
    case CMPI_uint32:
      v = d.value.uint32;
      break;
    case CMPI_uint64:
      v = d.value.uint64;
      break;
    // strtoull stops at the first character it cannot use, so anything left at end means trailing
    // text: "12x" is refused. The empty string would otherwise read as 0 and is refused too.
    case CMPI_string: {
      const std::string s = string_value(d);
      char* end = nullptr;
      v = std::strtoull(s.c_str(), &end, 10);
      if (s.empty() || *end) return false;
      break;
    }
    default:
      return false;
  }
  // For a type smaller than int, ~T{0} is computed as an int, and the inner cast back to T turns
  // it into the type's maximum. For uint16_t that is 65535, so 65536 is refused instead of being
  // cut to 0.
  if (v > static_cast<unsigned long long>(static_cast<T>(~T{0}))) return false;
  *out = static_cast<T>(v);
  return true;
}

// Takes the reference from the instance's property and falls back to the path's key when there is
// no instance, the property cannot be read or it is not a reference. A property of reference type
// with a null value does not fall back; the result is then null, as it is when neither source has
// a reference.
CMPIObjectPath* reference(const CMPIInstance* inst, const CMPIObjectPath* op, const char* name) {
  CMPIStatus rc{CMPI_RC_OK, nullptr};
  CMPIData d = inst ? CMGetProperty(inst, name, &rc) : CMPIData{};
  if ((!inst || rc.rc != CMPI_RC_OK || d.type != CMPI_ref) && op) {
    // Cleared so that a failed property read does not count against the key lookup.
    rc = {CMPI_RC_OK, nullptr};
    d = CMGetKey(op, name, &rc);
  }
  if (rc.rc != CMPI_RC_OK || d.type != CMPI_ref || (d.state & CMPI_nullValue)) return nullptr;
  return d.value.ref;
}

// A reference with the subscription's namespace when it names none.
CMPIObjectPath* in_namespace(CMPIObjectPath* ref, const std::string& ns) {
  // Changes the reference passed in, not a copy. The identity starts with the namespace, so
  // without this a reference that leaves it out would not match the same object named in full.
  if (name_space_of(ref).empty()) CMSetNameSpace(ref, ns.c_str());
  return ref;
}

// Turns any exception into CMPI_RC_ERR_FAILED. The status has no message, as making one here could
// throw again, outside the try.
template <class F>
CMPIStatus guarded(F&& body) {
  try {
    return body();
  } catch (...) {
    return CMPIStatus{CMPI_RC_ERR_FAILED, nullptr};
  }
}

// ---- the instance provider ------------------------------------------------

Impl* self(CMPIInstanceMI* mi) { return static_cast<Impl*>(const_cast<void*>(mi->hdl)); }

// The subscription a request's path names: its namespace and identity.
std::optional<std::pair<std::string, std::string>> named(const CMPIObjectPath* op) {
  const std::string ns = name_space_of(op);
  CMPIObjectPath* filter = reference(nullptr, op, "Filter");
  CMPIObjectPath* handler = reference(nullptr, op, "Handler");
  if (!filter || !handler) return std::nullopt;
  // Must be put together exactly as Subscription::identity does it, filter first, then "|", then
  // handler; otherwise find and remove would miss the entry.
  return std::make_pair(ns, StoredPath::of(in_namespace(filter, ns)).identity + "|" +
                                StoredPath::of(in_namespace(handler, ns)).identity);
}

// The snapshot's shared pointers keep each entry alive while it is returned, even if another
// request takes it out of the table meanwhile.
CMPIStatus enumerate_names(CMPIInstanceMI* mi, const CMPIContext*, const CMPIResult* rslt,
                           const CMPIObjectPath* op) {
  return guarded([&] {
    for (const Impl::Entry& s : self(mi)->snapshot())
      if (bmc::equal_ignoring_case(s->kept.name_space, name_space_of(op)))
        CMReturnObjectPath(rslt, self(mi)->path_of(*s));
    CMReturnDone(rslt);
    return ok();
  });
}

// Selects by namespace just as enumerate_names does; the property list is not consulted.
CMPIStatus enumerate(CMPIInstanceMI* mi, const CMPIContext*, const CMPIResult* rslt,
                     const CMPIObjectPath* op, const char**) {
  return guarded([&] {
    for (const Impl::Entry& s : self(mi)->snapshot())
      if (bmc::equal_ignoring_case(s->kept.name_space, name_space_of(op)))
        CMReturnInstance(rslt, self(mi)->instance_of(*s));
    CMReturnDone(rslt);
    return ok();
  });
}

CMPIStatus get(CMPIInstanceMI* mi, const CMPIContext*, const CMPIResult* rslt,
               const CMPIObjectPath* op, const char**) {
  return guarded([&] {
    auto key = named(op);
    if (!key) return status(CMPI_RC_ERR_INVALID_PARAMETER, "the path names no Filter and Handler");
    Impl::Entry s = self(mi)->find(key->first, key->second);
    if (!s) return status(CMPI_RC_ERR_NOT_FOUND, "no such subscription");
    CMReturnInstance(rslt, self(mi)->instance_of(*s));
    CMReturnDone(rslt);
    return ok();
  });
}

// Fills a complete entry before the service sees it: references, owner and settings are checked in
// turn, and the first bad one ends the request with nothing stored. Only add can put the entry in
// the table.
CMPIStatus create(CMPIInstanceMI* mi, const CMPIContext* ctx, const CMPIResult* rslt,
                  const CMPIObjectPath* op, const CMPIInstance* inst) {
  return guarded([&] {
    auto s = std::make_shared<Impl::Subscription>();
    StoredSubscription& k = s->kept;
    // Set before the references are stored, because they take this namespace when they name none.
    k.name_space = name_space_of(op);
    CMPIObjectPath* filter = reference(inst, op, "Filter");
    CMPIObjectPath* handler = reference(inst, op, "Handler");
    if (!filter || !handler)
      return status(CMPI_RC_ERR_INVALID_PARAMETER, "Filter and Handler references are required");
    k.filter = StoredPath::of(in_namespace(filter, k.name_space));
    k.handler = StoredPath::of(in_namespace(handler, k.name_space));
    CMPIStatus rc{CMPI_RC_OK, nullptr};
    CMPIData principal = ctx ? CMGetContextEntry(ctx, CMPIPrincipal, &rc) : CMPIData{};
    // Without a context or a principal entry the owner is empty. It is kept with the subscription,
    // since restore and the retries build their context from it.
    k.owner = rc.rc == CMPI_RC_OK ? string_value(principal) : "";
    // An absent state means enabled. The range check alone would let 3 through, so the value is
    // also compared with the two allowed states.
    if (!unsigned_property<uint16_t>(inst, "SubscriptionState", kSubscriptionEnabled, &k.state) ||
        (k.state != kSubscriptionEnabled && k.state != kSubscriptionDisabled))
      return status(CMPI_RC_ERR_INVALID_PARAMETER,
                    "SubscriptionState must be 2 (Enabled) or 4 (Disabled)");
    // Settings that are not given become 2 for both policies and 0 for both intervals.
    if (!unsigned_property<uint16_t>(inst, "OnFatalErrorPolicy", 2, &k.on_fatal_error_policy) ||
        !unsigned_property<uint16_t>(inst, "RepeatNotificationPolicy", 2,
                                     &k.repeat_notification_policy) ||
        !unsigned_property<uint64_t>(inst, "FailureTriggerTimeInterval", 0,
                                     &k.failure_trigger_time_interval) ||
        !unsigned_property<uint64_t>(inst, "RepeatNotificationInterval", 0,
                                     &k.repeat_notification_interval))
      return status(CMPI_RC_ERR_INVALID_PARAMETER, "a subscription setting is not a number");
    // add can still refuse the entry; its code and message then go to the client, and no path is
    // returned.
    Status st = self(mi)->add(ctx, s);
    if (!st.ok()) return status(st.rc, st.message);
    CMReturnObjectPath(rslt, self(mi)->path_of(*s));
    CMReturnDone(rslt);
    return ok();
  });
}

CMPIStatus modify(CMPIInstanceMI*, const CMPIContext*, const CMPIResult*, const CMPIObjectPath*,
                  const CMPIInstance*, const char**) {
  return guarded([] { return status(CMPI_RC_ERR_NOT_SUPPORTED, "ModifyInstance not supported"); });
}

CMPIStatus remove_instance(CMPIInstanceMI* mi, const CMPIContext* ctx, const CMPIResult* rslt,
                           const CMPIObjectPath* op) {
  return guarded([&] {
    auto key = named(op);
    if (!key) return status(CMPI_RC_ERR_INVALID_PARAMETER, "the path names no Filter and Handler");
    // The lookup is left to the service, so a subscription that is not there is reported through
    // the status of remove.
    Status st = self(mi)->remove(ctx, key->first, key->second);
    if (!st.ok()) return status(st.rc, st.message);
    CMReturnDone(rslt);
    return ok();
  });
}

CMPIStatus query(CMPIInstanceMI*, const CMPIContext*, const CMPIResult*, const CMPIObjectPath*,
                 const char*, const char*) {
  return guarded([] { return status(CMPI_RC_ERR_NOT_SUPPORTED, "ExecQuery not supported"); });
}

// Nothing to free here: the function tables and provider structures are members of Impl.
CMPIStatus cleanup(CMPIInstanceMI*, const CMPIContext*, CMPIBoolean) { return ok(); }

// ---- the association provider ---------------------------------------------
// Only the associated objects' names are answered; the object manager
// reads the objects themselves from their providers.

Impl* self(CMPIAssociationMI* mi) { return static_cast<Impl*>(const_cast<void*>(mi->hdl)); }

// A role left null or empty matches either end.
bool role_is(const char* role, const char* name) {
  return !role || !*role || bmc::equal_ignoring_case(role, name);
}

CMPIStatus associator_names(CMPIAssociationMI* mi, const CMPIContext*, const CMPIResult* rslt,
                            const CMPIObjectPath* op, const char*, const char* result_class,
                            const char* role, const char* result_role) {
  return guarded([&] {
    const std::string ns = name_space_of(op);
    // Reduces the path to the same normalized form the stored ends carry, so the order of its keys
    // and the case of its names do not matter.
    const std::string identity = StoredPath::of(op).identity;
    for (const Impl::Entry& s : self(mi)->snapshot()) {
      if (!bmc::equal_ignoring_case(s->kept.name_space, ns)) continue;
      // Stays null unless the path is one end of this subscription and the roles fit. role names
      // the end that was asked about, result_role the end to return: a filter's path with role
      // "Handler" matches neither branch, so this entry adds nothing.
      const StoredPath* other = nullptr;
      if (s->kept.filter.identity == identity && role_is(role, "Filter") &&
          role_is(result_role, "Handler"))
        other = &s->kept.handler;
      else if (s->kept.handler.identity == identity && role_is(role, "Handler") &&
               role_is(result_role, "Filter"))
        other = &s->kept.filter;
      // A null or empty result class sets no limit. Otherwise the class of the end to be returned
      // is tested, not that of the path asked about.
      if (!other || (result_class && *result_class &&
                     !self(mi)->manager.registry().is_a(other->class_name, result_class)))
        continue;
      CMReturnObjectPath(rslt, other->path());
    }
    CMReturnDone(rslt);
    return ok();
  });
}

CMPIStatus names_only() {
  return guarded(
      [] { return status(CMPI_RC_ERR_NOT_SUPPORTED, "only associator names are answered"); });
}
CMPIStatus associators(CMPIAssociationMI*, const CMPIContext*, const CMPIResult*,
                       const CMPIObjectPath*, const char*, const char*, const char*, const char*,
                       const char**) {
  return names_only();
}
CMPIStatus references(CMPIAssociationMI*, const CMPIContext*, const CMPIResult*,
                      const CMPIObjectPath*, const char*, const char*, const char**) {
  return names_only();
}
CMPIStatus reference_names(CMPIAssociationMI*, const CMPIContext*, const CMPIResult*,
                           const CMPIObjectPath*, const char*, const char*) {
  return names_only();
}
CMPIStatus association_cleanup(CMPIAssociationMI*, const CMPIContext*, CMPIBoolean) { return ok(); }

}  // namespace

// The registered structures point into Impl, both to its function tables and, through hdl, to Impl
// itself. Impl must therefore stay at the same address for as long as the manager may call these
// providers.
void install_subscription_providers(Impl& i) {
  i.ft = CMPIInstanceMIFT{CMPICurrentVersion,
                          CMPICurrentVersion,
                          "instanceIndicationSubscription",
                          cleanup,
                          enumerate_names,
                          enumerate,
                          get,
                          create,
                          modify,
                          remove_instance,
                          query};
  // hdl has no type, and self casts it straight back to Impl*, so it must be exactly this pointer.
  i.mi = CMPIInstanceMI{&i, &i.ft};
  i.manager.add_builtin_provider(kSubscriptionProvider, kInstanceProvider, &i.mi);
  i.association_ft = CMPIAssociationMIFT{
      CMPICurrentVersion,  CMPICurrentVersion, "associationIndicationSubscription",
      association_cleanup, associators,        associator_names,
      references,          reference_names};
  i.association_mi = CMPIAssociationMI{&i, &i.association_ft};
  i.manager.add_builtin_provider(kSubscriptionProvider, kAssociationProvider, &i.association_mi);
}

}  // namespace om
