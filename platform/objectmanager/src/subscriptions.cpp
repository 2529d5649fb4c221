// Indication subscriptions (see om/subscriptions.h): the built-in instance
// provider of CIM_IndicationSubscription, the activation of the indication
// providers' filters, the matching of delivered indications, and the file
// the subscriptions are kept in (subscription_store.cpp).

#include "om/subscriptions.h"

#include <cmpimacs.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <optional>

#include "broker_tables.h"
#include "objects.h"
#include "om/broker.h"
#include "om/recorder.h"
#include "om/scope.h"
#include "subscription_store.h"
#include "wql.h"

namespace om {

using detail::same_name;

namespace {

constexpr uint16_t kEnabled = 2;
constexpr uint16_t kDisabled = 4;
constexpr const char* kClass = "CIM_IndicationSubscription";

CMPIStatus ok() { return CMPIStatus{CMPI_RC_OK, nullptr}; }

CMPIStatus status(CMPIrc rc, const std::string& message) {
  return CMPIStatus{rc, CMNewString(broker(), message.c_str(), nullptr)};
}

std::string text(const CMPIData& d) {
  if ((d.state & (CMPI_nullValue | CMPI_notFound)) || d.type != CMPI_string || !d.value.string)
    return "";
  const char* p = CMGetCharPtr(d.value.string);
  return p ? p : "";
}

std::string string_property(const CMPIInstance* inst, const char* name) {
  return text(CMGetProperty(inst, name, nullptr));
}

// An unsigned property of the new instance, or `fallback` when it is not
// given; false when it is given with a value that is not an unsigned
// number in range.
template <class T>
bool unsigned_property(const CMPIInstance* inst, const char* name, T fallback, T* out) {
  CMPIStatus rc{CMPI_RC_OK, nullptr};
  CMPIData d = CMGetProperty(inst, name, &rc);
  *out = fallback;
  if (rc.rc != CMPI_RC_OK || (d.state & (CMPI_nullValue | CMPI_notFound))) return true;
  unsigned long long v = 0;
  switch (d.type) {
    case CMPI_uint8: v = d.value.uint8; break;
    case CMPI_uint16: v = d.value.uint16; break;
    case CMPI_uint32: v = d.value.uint32; break;
    case CMPI_uint64: v = d.value.uint64; break;
    case CMPI_string: {
      const std::string s = text(d);
      char* end = nullptr;
      v = std::strtoull(s.c_str(), &end, 10);
      if (s.empty() || *end) return false;
      break;
    }
    default: return false;
  }
  if (v > static_cast<unsigned long long>(static_cast<T>(~T{0}))) return false;
  *out = static_cast<T>(v);
  return true;
}

CMPIObjectPath* reference(const CMPIInstance* inst, const CMPIObjectPath* op, const char* name) {
  CMPIStatus rc{CMPI_RC_OK, nullptr};
  CMPIData d = inst ? CMGetProperty(inst, name, &rc) : CMPIData{};
  if ((!inst || rc.rc != CMPI_RC_OK || d.type != CMPI_ref) && op) {
    rc = {CMPI_RC_OK, nullptr};
    d = CMGetKey(op, name, &rc);
  }
  if (rc.rc != CMPI_RC_OK || d.type != CMPI_ref || (d.state & CMPI_nullValue)) return nullptr;
  return d.value.ref;
}

std::string name_space(const CMPIObjectPath* op) {
  CMPIString* ns = CMGetNameSpace(op, nullptr);
  const char* p = ns ? CMGetCharPtr(ns) : nullptr;
  return p ? p : "";
}

std::string class_name(const CMPIObjectPath* op) {
  CMPIString* cls = op ? CMGetClassName(op, nullptr) : nullptr;
  const char* p = cls ? CMGetCharPtr(cls) : nullptr;
  return p ? p : "";
}

// A reference with the subscription's namespace when it names none.
CMPIObjectPath* in_namespace(CMPIObjectPath* ref, const std::string& ns) {
  if (name_space(ref).empty()) CMSetNameSpace(ref, ns.c_str());
  return ref;
}

}  // namespace

struct SubscriptionService::Impl {
  struct Subscription {
    std::string name_space;
    StoredPath filter, handler;
    std::string owner;
    uint16_t state = kEnabled;
    uint16_t on_fatal_error_policy = 2;
    uint16_t repeat_notification_policy = 2;
    uint64_t failure_trigger_time_interval = 0;
    uint64_t repeat_notification_interval = 0;
    // Read from the filter and the destination.
    std::string source_namespace, destination;
    std::shared_ptr<const detail::WqlQuery> query;
    std::string query_text, query_language;
    std::vector<std::string> provider_classes;  // whose indication providers activated it
    CMPISelectExp* select = nullptr;            // a clone, for the providers

    bool enabled() const { return state == kEnabled; }
    std::string identity() const { return filter.identity + "|" + handler.identity; }
  };
  using Entry = std::shared_ptr<Subscription>;

  ObjectManager& manager;
  std::string store_path;
  IndicationExporter exporter;
  std::recursive_mutex operations;  // creates, deletes and restore, one at a time
  mutable std::mutex table_mutex;   // `table`; never held while a provider runs
  std::vector<Entry> table;
  CMPIInstanceMIFT ft{};
  CMPIInstanceMI mi{};
  CMPIAssociationMIFT association_ft{};
  CMPIAssociationMI association_mi{};

  Impl(ObjectManager& m, std::string path, IndicationExporter e)
      : manager(m), store_path(std::move(path)), exporter(std::move(e)) {}

  std::vector<Entry> snapshot() const {
    std::lock_guard lock(table_mutex);
    return table;
  }

  Entry find(const std::string& ns, const std::string& identity) const {
    std::lock_guard lock(table_mutex);
    for (const Entry& s : table)
      if (same_name(s->name_space, ns) && s->identity() == identity) return s;
    return nullptr;
  }

  bool filter_enabled_elsewhere(const Subscription& self) const {
    std::lock_guard lock(table_mutex);
    return std::any_of(table.begin(), table.end(), [&](const Entry& s) {
      return s.get() != &self && s->enabled() && s->filter.identity == self.filter.identity;
    });
  }

  void save() const {
    if (store_path.empty()) return;
    std::vector<StoredSubscription> rows;
    for (const Entry& s : snapshot())
      rows.push_back({s->name_space, s->filter, s->handler, s->owner, s->state,
                      s->on_fatal_error_policy, s->repeat_notification_policy,
                      s->failure_trigger_time_interval, s->repeat_notification_interval});
    Status st = write_subscriptions(store_path, rows);
    if (!st.ok()) detail::write_log({false, CMPI_SEV_ERROR, "subscriptions", st.message});
  }

  // The instance of the provider serving the referenced object.
  const CMPIInstance* fetch(const CMPIContext* ctx, const CMPIObjectPath* path, Recorder& out,
                            const char* what, Status* st) {
    *st = manager.get_instance(ctx, path, nullptr, out);
    auto got = out.instances();
    if (st->ok() && got.empty()) *st = Status{CMPI_RC_ERR_NOT_FOUND, ""};
    if (!st->ok()) {
      *st = Status{CMPI_RC_ERR_INVALID_PARAMETER,
                   std::string("the ") + what + " " + class_name(path) + " cannot be read: " +
                       (st->message.empty() ? "it does not exist" : st->message)};
      return nullptr;
    }
    return got.front();
  }

  // Reads the filter and the destination into s.
  Status resolve(const CMPIContext* ctx, const CMPIObjectPath* filter_path,
                 const CMPIObjectPath* handler_path, Subscription& s) {
    Recorder filter_out, handler_out;
    Status st;
    const CMPIInstance* filter = fetch(ctx, filter_path, filter_out, "filter", &st);
    if (!filter) return st;
    const CMPIInstance* handler = fetch(ctx, handler_path, handler_out, "destination", &st);
    if (!handler) return st;
    s.query_text = string_property(filter, "Query");
    s.query_language = string_property(filter, "QueryLanguage");
    s.source_namespace = string_property(filter, "SourceNamespace");
    if (s.source_namespace.empty()) s.source_namespace = name_space(filter_path);
    if (!s.query_language.empty() && !same_name(s.query_language, "WQL"))
      return {CMPI_RC_ERR_QUERY_LANGUAGE_NOT_SUPPORTED,
              "query language " + s.query_language + " is not supported"};
    std::string why;
    auto query = detail::parse_wql(s.query_text, &why);
    if (!query) return {CMPI_RC_ERR_INVALID_QUERY, "the filter's query is not valid: " + why};
    s.query = std::move(query);
    s.destination = string_property(handler, "Destination");
    if (s.destination.rfind("http://", 0) != 0 && s.destination.rfind("https://", 0) != 0)
      return {CMPI_RC_ERR_NOT_SUPPORTED,
              "the destination is not a CIM-XML listener (its Destination is not an http URL)"};
    return {};
  }

  // Authorizes and activates the filter with every indication provider of
  // its class; on a refusal, what was activated is deactivated again.
  Status activate(const CMPIContext* ctx, Subscription& s) {
    const CMPIBroker* b = broker();
    CMPIStatus rc{CMPI_RC_OK, nullptr};
    CMPISelectExp* select =
        CMNewSelectExp(b, s.query_text.c_str(), "WQL", nullptr, &rc);
    s.select = select ? select->ft->clone(select, nullptr) : nullptr;
    if (!s.select) return {CMPI_RC_ERR_FAILED, "the filter's query cannot be handed to providers"};
    const bool first = !filter_enabled_elsewhere(s);
    for (const ClassEntry* entry :
         manager.registry().family(s.query->from_class, s.source_namespace, kIndicationProvider)) {
      Status st;
      CMPIIndicationMI* mi = manager.indication_mi(entry->name, &st);
      if (!mi) return undo(ctx, s, st);
      CMPIObjectPath* cls = CMNewObjectPath(b, s.source_namespace.c_str(), entry->name.c_str(),
                                            nullptr);
      CMPIStatus answer =
          mi->ft->authorizeFilter
              ? mi->ft->authorizeFilter(mi, ctx, s.select, entry->name.c_str(), cls,
                                        s.owner.c_str())
              : ok();
      if (answer.rc != CMPI_RC_OK)
        return undo(ctx, s, {CMPI_RC_ERR_ACCESS_DENIED,
                             "the provider of " + entry->name + " refused the filter: " +
                                 detail::text_of(answer.msg)});
      answer = mi->ft->activateFilter
                   ? mi->ft->activateFilter(mi, ctx, s.select, entry->name.c_str(), cls, first)
                   : ok();
      if (answer.rc != CMPI_RC_OK)
        return undo(ctx, s, {answer.rc, "the provider of " + entry->name +
                                            " cannot activate the filter: " +
                                            detail::text_of(answer.msg)});
      s.provider_classes.push_back(entry->name);
    }
    return {};
  }

  Status undo(const CMPIContext* ctx, Subscription& s, Status why) {
    deactivate(ctx, s);
    return why;
  }

  void deactivate(const CMPIContext* ctx, Subscription& s) {
    const bool last = !filter_enabled_elsewhere(s);
    for (const std::string& name : s.provider_classes) {
      CMPIIndicationMI* mi = manager.indication_mi(name);
      if (!mi || !mi->ft->deActivateFilter) continue;
      CMPIObjectPath* cls =
          CMNewObjectPath(broker(), s.source_namespace.c_str(), name.c_str(), nullptr);
      mi->ft->deActivateFilter(mi, ctx, s.select, name.c_str(), cls, last);
    }
    s.provider_classes.clear();
    if (s.select) CMRelease(s.select);
    s.select = nullptr;
  }

  // Adds a subscription described by `s` (namespace, paths, owner and
  // settings set); the status of the refusal otherwise.
  Status add(const CMPIContext* ctx, Entry s, const CMPIObjectPath* filter_path,
             const CMPIObjectPath* handler_path) {
    std::lock_guard serial(operations);
    if (find(s->name_space, s->identity()))
      return {CMPI_RC_ERR_ALREADY_EXISTS, "the subscription already exists"};
    if (snapshot().size() >= kMaxSubscriptions)
      return {CMPI_RC_ERR_FAILED,
              "no more than " + std::to_string(kMaxSubscriptions) + " subscriptions are kept"};
    Status st = resolve(ctx, filter_path, handler_path, *s);
    if (st.ok() && s->enabled()) st = activate(ctx, *s);
    if (!st.ok()) return st;
    {
      std::lock_guard lock(table_mutex);
      table.push_back(s);
    }
    save();
    return {};
  }

  Status remove(const CMPIContext* ctx, const std::string& ns, const std::string& identity) {
    std::lock_guard serial(operations);
    Entry s = find(ns, identity);
    if (!s) return {CMPI_RC_ERR_NOT_FOUND, "no such subscription"};
    {
      std::lock_guard lock(table_mutex);
      std::erase(table, s);
    }
    deactivate(ctx, *s);
    save();
    return {};
  }

  CMPIObjectPath* path_of(const Subscription& s) const {
    CMPIObjectPath* op = CMNewObjectPath(broker(), s.name_space.c_str(), kClass, nullptr);
    CMPIValue v;
    v.ref = s.filter.path();
    CMAddKey(op, "Filter", &v, CMPI_ref);
    v.ref = s.handler.path();
    CMAddKey(op, "Handler", &v, CMPI_ref);
    return op;
  }

  CMPIInstance* instance_of(const Subscription& s) const {
    CMPIObjectPath* op = path_of(s);
    CMPIInstance* inst = CMNewInstance(broker(), op, nullptr);
    CMPIValue v;
    v.ref = s.filter.path();
    CMSetProperty(inst, "Filter", &v, CMPI_ref);
    v.ref = s.handler.path();
    CMSetProperty(inst, "Handler", &v, CMPI_ref);
    for (auto [name, value] : {std::pair{"SubscriptionState", s.state},
                               std::pair{"OnFatalErrorPolicy", s.on_fatal_error_policy},
                               std::pair{"RepeatNotificationPolicy", s.repeat_notification_policy}}) {
      v.uint16 = value;
      CMSetProperty(inst, name, &v, CMPI_uint16);
    }
    for (auto [name, value] :
         {std::pair{"FailureTriggerTimeInterval", s.failure_trigger_time_interval},
          std::pair{"RepeatNotificationInterval", s.repeat_notification_interval}}) {
      v.uint64 = value;
      CMSetProperty(inst, name, &v, CMPI_uint64);
    }
    return inst;
  }

  Status deliver(std::string_view ns, const CMPIInstance* indication) {
    const std::string cls = class_name(CMGetObjectPath(indication, nullptr));
    for (const Entry& s : snapshot()) {
      if (!s->enabled() || !same_name(s->source_namespace, ns)) continue;
      if (!manager.registry().is_a(cls, s->query->from_class)) continue;
      if (!s->query->matches(indication)) continue;
      exporter(s->destination, indication);
    }
    return {};
  }

  // ---- the built-in instance provider -------------------------------------

  static Impl* self(CMPIInstanceMI* mi) { return static_cast<Impl*>(const_cast<void*>(mi->hdl)); }

  template <class F>
  static CMPIStatus guarded(F&& body) {
    try {
      return body();
    } catch (...) {
      return CMPIStatus{CMPI_RC_ERR_FAILED, nullptr};
    }
  }

  // The subscription a request's path names: its namespace and identity.
  static std::optional<std::pair<std::string, std::string>> named(const CMPIObjectPath* op) {
    const std::string ns = name_space(op);
    CMPIObjectPath* filter = reference(nullptr, op, "Filter");
    CMPIObjectPath* handler = reference(nullptr, op, "Handler");
    if (!filter || !handler) return std::nullopt;
    return std::make_pair(ns, StoredPath::of(in_namespace(filter, ns)).identity + "|" +
                                  StoredPath::of(in_namespace(handler, ns)).identity);
  }

  static CMPIStatus enumerate_names(CMPIInstanceMI* mi, const CMPIContext*, const CMPIResult* rslt,
                                    const CMPIObjectPath* op) {
    return guarded([&] {
      for (const Entry& s : self(mi)->snapshot())
        if (same_name(s->name_space, name_space(op))) CMReturnObjectPath(rslt, self(mi)->path_of(*s));
      CMReturnDone(rslt);
      return ok();
    });
  }

  static CMPIStatus enumerate(CMPIInstanceMI* mi, const CMPIContext*, const CMPIResult* rslt,
                              const CMPIObjectPath* op, const char**) {
    return guarded([&] {
      for (const Entry& s : self(mi)->snapshot())
        if (same_name(s->name_space, name_space(op))) CMReturnInstance(rslt, self(mi)->instance_of(*s));
      CMReturnDone(rslt);
      return ok();
    });
  }

  static CMPIStatus get(CMPIInstanceMI* mi, const CMPIContext*, const CMPIResult* rslt,
                        const CMPIObjectPath* op, const char**) {
    return guarded([&] {
      auto key = named(op);
      if (!key) return status(CMPI_RC_ERR_INVALID_PARAMETER, "the path names no Filter and Handler");
      Entry s = self(mi)->find(key->first, key->second);
      if (!s) return status(CMPI_RC_ERR_NOT_FOUND, "no such subscription");
      CMReturnInstance(rslt, self(mi)->instance_of(*s));
      CMReturnDone(rslt);
      return ok();
    });
  }

  static CMPIStatus create(CMPIInstanceMI* mi, const CMPIContext* ctx, const CMPIResult* rslt,
                           const CMPIObjectPath* op, const CMPIInstance* inst) {
    return guarded([&] {
      auto s = std::make_shared<Subscription>();
      s->name_space = name_space(op);
      CMPIObjectPath* filter = reference(inst, op, "Filter");
      CMPIObjectPath* handler = reference(inst, op, "Handler");
      if (!filter || !handler)
        return status(CMPI_RC_ERR_INVALID_PARAMETER, "Filter and Handler references are required");
      s->filter = StoredPath::of(in_namespace(filter, s->name_space));
      s->handler = StoredPath::of(in_namespace(handler, s->name_space));
      CMPIStatus rc{CMPI_RC_OK, nullptr};
      CMPIData principal = ctx ? CMGetContextEntry(ctx, CMPIPrincipal, &rc) : CMPIData{};
      s->owner = rc.rc == CMPI_RC_OK ? text(principal) : "";
      if (!unsigned_property<uint16_t>(inst, "SubscriptionState", kEnabled, &s->state) ||
          (s->state != kEnabled && s->state != kDisabled))
        return status(CMPI_RC_ERR_INVALID_PARAMETER,
                      "SubscriptionState must be 2 (Enabled) or 4 (Disabled)");
      if (!unsigned_property<uint16_t>(inst, "OnFatalErrorPolicy", 2, &s->on_fatal_error_policy) ||
          !unsigned_property<uint16_t>(inst, "RepeatNotificationPolicy", 2,
                                       &s->repeat_notification_policy) ||
          !unsigned_property<uint64_t>(inst, "FailureTriggerTimeInterval", 0,
                                       &s->failure_trigger_time_interval) ||
          !unsigned_property<uint64_t>(inst, "RepeatNotificationInterval", 0,
                                       &s->repeat_notification_interval))
        return status(CMPI_RC_ERR_INVALID_PARAMETER, "a subscription setting is not a number");
      Status st = self(mi)->add(ctx, s, s->filter.path(), s->handler.path());
      if (!st.ok()) return status(st.rc, st.message);
      CMReturnObjectPath(rslt, self(mi)->path_of(*s));
      CMReturnDone(rslt);
      return ok();
    });
  }

  static CMPIStatus modify(CMPIInstanceMI*, const CMPIContext*, const CMPIResult*,
                           const CMPIObjectPath*, const CMPIInstance*, const char**) {
    return guarded([] { return status(CMPI_RC_ERR_NOT_SUPPORTED, "ModifyInstance not supported"); });
  }

  static CMPIStatus remove_instance(CMPIInstanceMI* mi, const CMPIContext* ctx,
                                    const CMPIResult* rslt, const CMPIObjectPath* op) {
    return guarded([&] {
      auto key = named(op);
      if (!key) return status(CMPI_RC_ERR_INVALID_PARAMETER, "the path names no Filter and Handler");
      Status st = self(mi)->remove(ctx, key->first, key->second);
      if (!st.ok()) return status(st.rc, st.message);
      CMReturnDone(rslt);
      return ok();
    });
  }

  static CMPIStatus query(CMPIInstanceMI*, const CMPIContext*, const CMPIResult*,
                          const CMPIObjectPath*, const char*, const char*) {
    return guarded([] { return status(CMPI_RC_ERR_NOT_SUPPORTED, "ExecQuery not supported"); });
  }

  static CMPIStatus cleanup(CMPIInstanceMI*, const CMPIContext*, CMPIBoolean) { return ok(); }

  // ---- the built-in association provider ----------------------------------
  // A subscription associates its filter (role Filter) with its destination
  // (role Handler).  Only the associated objects' names are answered; the
  // object manager reads the objects themselves from their providers.

  static Impl* self(CMPIAssociationMI* mi) {
    return static_cast<Impl*>(const_cast<void*>(mi->hdl));
  }

  static bool role_is(const char* role, const char* name) {
    return !role || !*role || same_name(role, name);
  }

  static CMPIStatus associator_names(CMPIAssociationMI* mi, const CMPIContext*,
                                     const CMPIResult* rslt, const CMPIObjectPath* op,
                                     const char*, const char* result_class, const char* role,
                                     const char* result_role) {
    return guarded([&] {
      const std::string ns = name_space(op);
      const std::string identity = StoredPath::of(op).identity;
      for (const Entry& s : self(mi)->snapshot()) {
        if (!same_name(s->name_space, ns)) continue;
        const StoredPath* other = nullptr;
        if (s->filter.identity == identity && role_is(role, "Filter") &&
            role_is(result_role, "Handler"))
          other = &s->handler;
        else if (s->handler.identity == identity && role_is(role, "Handler") &&
                 role_is(result_role, "Filter"))
          other = &s->filter;
        if (!other || (result_class && *result_class &&
                       !self(mi)->manager.registry().is_a(other->class_name, result_class)))
          continue;
        CMReturnObjectPath(rslt, other->path());
      }
      CMReturnDone(rslt);
      return ok();
    });
  }

  static CMPIStatus names_only() {
    return guarded(
        [] { return status(CMPI_RC_ERR_NOT_SUPPORTED, "only associator names are answered"); });
  }
  static CMPIStatus associators(CMPIAssociationMI*, const CMPIContext*, const CMPIResult*,
                                const CMPIObjectPath*, const char*, const char*, const char*,
                                const char*, const char**) {
    return names_only();
  }
  static CMPIStatus references(CMPIAssociationMI*, const CMPIContext*, const CMPIResult*,
                               const CMPIObjectPath*, const char*, const char*, const char**) {
    return names_only();
  }
  static CMPIStatus reference_names(CMPIAssociationMI*, const CMPIContext*, const CMPIResult*,
                                    const CMPIObjectPath*, const char*, const char*) {
    return names_only();
  }
  static CMPIStatus association_cleanup(CMPIAssociationMI*, const CMPIContext*, CMPIBoolean) {
    return ok();
  }
};

SubscriptionService::SubscriptionService(ObjectManager& manager, std::string store_path,
                                         IndicationExporter exporter)
    : impl_(std::make_unique<Impl>(manager, std::move(store_path), std::move(exporter))) {
  Impl& i = *impl_;
  i.ft = CMPIInstanceMIFT{CMPICurrentVersion, CMPICurrentVersion, "instanceIndicationSubscription",
                          Impl::cleanup,      Impl::enumerate_names, Impl::enumerate,
                          Impl::get,          Impl::create,          Impl::modify,
                          Impl::remove_instance, Impl::query};
  i.mi = CMPIInstanceMI{impl_.get(), &i.ft};
  manager.add_builtin_provider(kSubscriptionProvider, kInstanceProvider, &i.mi);
  i.association_ft = CMPIAssociationMIFT{CMPICurrentVersion,
                                          CMPICurrentVersion,
                                          "associationIndicationSubscription",
                                          Impl::association_cleanup,
                                          Impl::associators,
                                          Impl::associator_names,
                                          Impl::references,
                                          Impl::reference_names};
  i.association_mi = CMPIAssociationMI{impl_.get(), &i.association_ft};
  manager.add_builtin_provider(kSubscriptionProvider, kAssociationProvider, &i.association_mi);
  manager.set_indication_sink([this](std::string_view ns, const CMPIInstance* indication) {
    return impl_->deliver(ns, indication);
  });
}

SubscriptionService::~SubscriptionService() {
  impl_->manager.set_indication_sink(nullptr);
  impl_->manager.remove_builtin_provider(kSubscriptionProvider);
  for (const Impl::Entry& s : impl_->snapshot())
    if (s->select) CMRelease(s->select);
}

std::vector<Status> SubscriptionService::restore() {
  std::vector<Status> problems;
  if (impl_->store_path.empty()) return problems;
  std::vector<StoredSubscription> rows;
  if (Status st = read_subscriptions(impl_->store_path, &rows); !st.ok()) {
    // Kept aside for inspection, so that the next subscription saved does
    // not write over what could not be read.
    const std::string kept = impl_->store_path + ".unreadable";
    if (std::rename(impl_->store_path.c_str(), kept.c_str()) == 0)
      st.message += "; the file is kept as " + kept;
    problems.push_back(st);
    return problems;
  }
  bool dropped = false;
  for (const StoredSubscription& row : rows) {
    RequestScope scope;
    Owned<CMPIContext> ctx(new_context(row.owner));
    auto s = std::make_shared<Impl::Subscription>();
    s->name_space = row.name_space;
    s->filter = row.filter;
    s->handler = row.handler;
    s->owner = row.owner;
    s->state = row.state;
    s->on_fatal_error_policy = row.on_fatal_error_policy;
    s->repeat_notification_policy = row.repeat_notification_policy;
    s->failure_trigger_time_interval = row.failure_trigger_time_interval;
    s->repeat_notification_interval = row.repeat_notification_interval;
    Status st = impl_->add(ctx.get(), s, s->filter.path(), s->handler.path());
    if (!st.ok()) {
      dropped = true;
      problems.push_back({st.rc, "subscription " + s->identity() + " dropped: " + st.message});
    }
  }
  if (dropped) impl_->save();
  return problems;
}

std::size_t SubscriptionService::size() const { return impl_->snapshot().size(); }

}  // namespace om
