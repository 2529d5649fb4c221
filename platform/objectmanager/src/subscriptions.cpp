// Indication subscriptions (see om/subscriptions.h): taking subscriptions
// in and out (reading their filters and destinations, checking where the
// destinations are, activating the filters with the indication providers),
// the file they are kept in (subscription_store.cpp), and the matching and
// checking of delivered indications.
// The built-in providers are in subscription_providers.cpp, the start from
// the file and the retries in subscription_restore.cpp.

#include <cmpimacs.h>

#include <algorithm>

#include "alertdest.h"
#include "bmc/text.h"
#include "broker_tables.h"
#include "objects.h"
#include "om/broker.h"
#include "om/recorder.h"
#include "subscription_service.h"

namespace om {

// Keeps subscriptions in a table and a file, and hands indications to the exporter for the
// subscriptions they match. add and remove hold operations for their whole run, so they go one at
// a time, while table_mutex covers just the short accesses to the table and is free while
// providers are called or the file is written. add resolves filter and destination, activates an
// enabled filter, then enters the subscription and saves; remove takes it out, deactivates and
// saves. deliver works on a snapshot. Here and in check, an empty text means the destination is
// allowed, any other text is the reason against it.
std::string alert_policy(const std::string& destination) {
  const alertdest::Verdict v = alertdest::judge_listener(destination);
  return v.allowed() ? "" : v.why;
}

namespace {

constexpr const char* kClass = "CIM_IndicationSubscription";

CMPIStatus ok() { return CMPIStatus{CMPI_RC_OK, nullptr}; }

// A property that is missing, null or not a string reads as "", so callers cannot tell these cases
// apart.
std::string string_property(const CMPIInstance* inst, const char* name) {
  return string_value(CMGetProperty(inst, name, nullptr));
}

}  // namespace

std::string string_value(const CMPIData& d) {
  if ((d.state & (CMPI_nullValue | CMPI_notFound)) || d.type != CMPI_string || !d.value.string)
    return "";
  const char* p = CMGetCharPtr(d.value.string);
  return p ? p : "";
}

// op must not be null here, unlike in class_name_of. The text is copied, so it does not depend on
// how long the CMPIString lives.
std::string name_space_of(const CMPIObjectPath* op) {
  CMPIString* ns = CMGetNameSpace(op, nullptr);
  const char* p = ns ? CMGetCharPtr(ns) : nullptr;
  return p ? p : "";
}

std::string class_name_of(const CMPIObjectPath* op) {
  CMPIString* cls = op ? CMGetClassName(op, nullptr) : nullptr;
  const char* p = cls ? CMGetCharPtr(cls) : nullptr;
  return p ? p : "";
}

// Copies the handles, not the subscriptions, so callers can go through the list without the lock
// while add and remove change the table.
std::vector<SubscriptionService::Impl::Entry> SubscriptionService::Impl::snapshot() const {
  std::lock_guard lock(table_mutex);
  return table;
}

SubscriptionService::Impl::Entry SubscriptionService::Impl::find(
    const std::string& ns, const std::string& identity) const {
  std::lock_guard lock(table_mutex);
  // The namespace is compared without case, the identity exactly: it has to come in the form
  // StoredPath gives it.
  for (const Entry& s : table)
    if (bmc::equal_ignoring_case(s->kept.name_space, ns) && s->identity() == identity) return s;
  return nullptr;
}

// Writes the whole table anew, inactive entries included. A failure is logged and not returned, so
// add and remove still succeed with the change held in memory.
void SubscriptionService::Impl::save() const {
  if (store_path.empty()) return;
  // A file that could not be read may still hold subscriptions; writing the present table over it
  // would lose them.
  if (keep_file) {
    detail::write_log({false, CMPI_SEV_ERROR, "subscriptions",
                       "the subscriptions are not written: " + store_path +
                           " could not be read at start and is kept as it is"});
    return;
  }
  std::vector<StoredSubscription> rows;
  for (const Entry& s : snapshot()) rows.push_back(s->kept);
  Status st = write_subscriptions(store_path, rows);
  if (!st.ok()) detail::write_log({false, CMPI_SEV_ERROR, "subscriptions", st.message});
}

namespace {

// The instance of the provider serving the referenced object.
const CMPIInstance* fetch(ObjectManager& manager, const CMPIContext* ctx,
                          const CMPIObjectPath* path, Recorder& out, const char* what, Status* st) {
  *st = manager.get_instance(ctx, path, nullptr, out);
  auto got = out.instances();
  // An OK answer without an instance counts as not found. The empty message makes the text below
  // end in "it does not exist".
  if (st->ok() && got.empty()) *st = Status{CMPI_RC_ERR_NOT_FOUND, ""};
  if (!st->ok()) {
    *st = Status{CMPI_RC_ERR_INVALID_PARAMETER,
                 std::string("the ") + what + " " + class_name_of(path) + " cannot be read: " +
                     (st->message.empty() ? "it does not exist" : st->message)};
    return nullptr;
  }
  // The instance comes out of the caller's recorder, so the caller keeps that recorder until it
  // has finished reading the instance.
  return got.front();
}

}  // namespace

// Reads the filter and the handler and fills in the query, source namespace and destination of s,
// without calling activateFilter on any provider. When one of the two objects cannot be read, the
// failure also points to its path in s.kept; later failures give just a status.
SubscriptionService::Impl::Failure SubscriptionService::Impl::resolve(const CMPIContext* ctx,
                                                                      Subscription& s) {
  // One recorder for each object: filter is still read after handler has been fetched.
  Recorder filter_out, handler_out;
  Status st;
  const CMPIObjectPath* filter_path = s.kept.filter.path();
  const CMPIInstance* filter = fetch(manager, ctx, filter_path, filter_out, "filter", &st);
  if (!filter) return {st, &s.kept.filter};
  const CMPIInstance* handler =
      fetch(manager, ctx, s.kept.handler.path(), handler_out, "destination", &st);
  if (!handler) return {st, &s.kept.handler};
  s.query_text = string_property(filter, "Query");
  s.query_language = string_property(filter, "QueryLanguage");
  s.source_namespace = string_property(filter, "SourceNamespace");
  // A filter that names no source namespace watches the namespace it lives in itself.
  if (s.source_namespace.empty()) s.source_namespace = name_space_of(filter_path);
  // An empty language is let through and parsed as WQL.
  if (!s.query_language.empty() && !bmc::equal_ignoring_case(s.query_language, "WQL"))
    return {{CMPI_RC_ERR_QUERY_LANGUAGE_NOT_SUPPORTED,
             "query language " + s.query_language + " is not supported"}};
  std::string why;
  auto query = detail::parse_wql(s.query_text, &why);
  if (!query) return {{CMPI_RC_ERR_INVALID_QUERY, "the filter's query is not valid: " + why}};
  s.query = std::move(query);
  s.destination = string_property(handler, "Destination");
  // rfind with position 0 can match at the very start only, so this is a prefix test. https has
  // its own branch to give its own reason; the next test would refuse it as well.
  if (s.destination.rfind("https://", 0) == 0)
    return {{CMPI_RC_ERR_NOT_SUPPORTED,
             "indications are not sent over https (no listener certificate can be checked): " +
                 s.destination}};
  if (s.destination.rfind("http://", 0) != 0)
    return {{CMPI_RC_ERR_NOT_SUPPORTED,
             "the destination is not a CIM-XML listener (its Destination is not an http URL)"}};
  // Asked here so that a create fails at once with the reason; deliver asks again before each
  // sending.
  if (std::string why = check(s.destination); !why.empty())
    return {{CMPI_RC_ERR_FAILED, "indications may not be sent to the destination: " + why}};
  return {};
}

SubscriptionService::Impl::Failure SubscriptionService::Impl::bring_up(const CMPIContext* ctx,
                                                                       Subscription& s) {
  // A disabled subscription is still resolved, so a bad filter or destination is refused, but no
  // provider hears of it and its select stays null.
  Failure f = resolve(ctx, s);
  if (f.status.ok() && s.enabled()) f.status = activate(ctx, s);
  return f;
}

// Authorizes and activates the filter with every indication provider of
// its class; on a refusal, what was activated is deactivated again.
Status SubscriptionService::Impl::activate(const CMPIContext* ctx, Subscription& s) {
  const CMPIBroker* b = broker();
  CMPIStatus rc{CMPI_RC_OK, nullptr};
  CMPISelectExp* select = CMNewSelectExp(b, s.query_text.c_str(), "WQL", nullptr, &rc);
  // The new expression falls under CMPI's automatic cleanup, while s.select has to last as long as
  // the subscription. Hence the clone, which deactivate or the destructor releases.
  s.select = select ? select->ft->clone(select, nullptr) : nullptr;
  if (!s.select) return {CMPI_RC_ERR_FAILED, "the filter's query cannot be handed to providers"};
  // Tells providers whether this is the first activation of the filter. With two enabled
  // subscriptions on one filter, the first add passes true and the second false; on removal the
  // first to go passes last as false and the other as true.
  const bool first = !filter_active_elsewhere(s);
  // deactivate goes by provider_classes, so it reaches just the providers that have accepted so
  // far, and it releases the clone too.
  auto undo = [&](Status why) {
    deactivate(ctx, s);
    return why;
  };
  for (const ClassEntry* entry :
       manager.registry().family(s.query->from_class, s.source_namespace, kIndicationProvider)) {
    Status st;
    CMPIIndicationMI* mi = manager.indication_mi(entry->name, &st);
    if (!mi) return undo(st);
    CMPIObjectPath* cls =
        CMNewObjectPath(b, s.source_namespace.c_str(), entry->name.c_str(), nullptr);
    // A provider without an authorizeFilter entry counts as consenting; the same holds for
    // activateFilter below.
    CMPIStatus answer = mi->ft->authorizeFilter
                            ? mi->ft->authorizeFilter(mi, ctx, s.select, entry->name.c_str(), cls,
                                                      s.kept.owner.c_str())
                            : ok();
    if (answer.rc != CMPI_RC_OK)
      return undo({CMPI_RC_ERR_ACCESS_DENIED,
                   "the provider of " + entry->name +
                       " refused the filter: " + detail::string_text(answer.msg)});
    answer = mi->ft->activateFilter
                 ? mi->ft->activateFilter(mi, ctx, s.select, entry->name.c_str(), cls, first)
                 : ok();
    if (answer.rc != CMPI_RC_OK)
      return undo({answer.rc, "the provider of " + entry->name + " cannot activate the filter: " +
                                  detail::string_text(answer.msg)});
    // Noted only after success, so undo never deactivates the provider that has just refused.
    s.provider_classes.push_back(entry->name);
  }
  return {};
}

// Another active, enabled subscription has activated the filter of s.
bool SubscriptionService::Impl::filter_active_elsewhere(const Subscription& self) const {
  std::lock_guard lock(table_mutex);
  return std::any_of(table.begin(), table.end(), [&](const Entry& s) {
    // self is left out by address, so the answer is the same whether or not it is in the table.
    // Disabled entries do not count, since bring_up activates nothing for them.
    return s.get() != &self && s->active && s->enabled() &&
           s->kept.filter.identity == self.kept.filter.identity;
  });
}

// Undoes activate, also when it got only part of the way. For a disabled subscription there are no
// classes and no select, so nothing happens.
void SubscriptionService::Impl::deactivate(const CMPIContext* ctx, Subscription& s) {
  const bool last = !filter_active_elsewhere(s);
  for (const std::string& name : s.provider_classes) {
    CMPIIndicationMI* mi = manager.indication_mi(name);
    // A provider that is gone or has no such entry is passed over, and the answer of the call
    // below is not looked at, so the remaining providers are still told.
    if (!mi || !mi->ft->deActivateFilter) continue;
    CMPIObjectPath* cls =
        CMNewObjectPath(broker(), s.source_namespace.c_str(), name.c_str(), nullptr);
    mi->ft->deActivateFilter(mi, ctx, s.select, name.c_str(), cls, last);
  }
  s.provider_classes.clear();
  // Released after the loop, because each deActivateFilter call is still given the expression.
  // Clearing the pointer keeps the destructor from releasing it twice.
  if (s.select) CMRelease(s.select);
  s.select = nullptr;
}

Status SubscriptionService::Impl::add(const CMPIContext* ctx, Entry s) {
  // Held across the search, the activation and the entry, so two adds of the same subscription
  // cannot both find it absent.
  std::lock_guard serial(operations);
  if (find(s->kept.name_space, s->identity()))
    return {CMPI_RC_ERR_ALREADY_EXISTS, "the subscription already exists"};
  if (snapshot().size() >= kMaxSubscriptions)
    return {CMPI_RC_ERR_FAILED,
            "no more than " + std::to_string(kMaxSubscriptions) + " subscriptions are kept"};
  Status st = bring_up(ctx, *s).status;
  if (!st.ok()) return st;
  // Set before the entry goes into the table, so deliver sees a subscription that is fully
  // resolved or none at all.
  s->active = true;
  {
    std::lock_guard lock(table_mutex);
    table.push_back(s);
  }
  // Called after table_mutex is let go, since save takes it again through snapshot.
  save();
  return {};
}

Status SubscriptionService::Impl::remove(const CMPIContext* ctx, const std::string& ns,
                                         const std::string& identity) {
  std::lock_guard serial(operations);
  Entry s = find(ns, identity);
  if (!s) return {CMPI_RC_ERR_NOT_FOUND, "no such subscription"};
  {
    std::lock_guard lock(table_mutex);
    // Taken out before the providers are told, so later snapshots lack it. A delivery already
    // under way may still hold the entry in its own snapshot.
    std::erase(table, s);
  }
  deactivate(ctx, *s);
  save();
  return {};
}

// A subscription is named by its two references, so Filter and Handler are the keys; instance_of
// sets the same two as properties.
CMPIObjectPath* SubscriptionService::Impl::path_of(const Subscription& s) const {
  CMPIObjectPath* op = CMNewObjectPath(broker(), s.kept.name_space.c_str(), kClass, nullptr);
  CMPIValue v;
  v.ref = s.kept.filter.path();
  CMAddKey(op, "Filter", &v, CMPI_ref);
  v.ref = s.kept.handler.path();
  CMAddKey(op, "Handler", &v, CMPI_ref);
  return op;
}

CMPIInstance* SubscriptionService::Impl::instance_of(const Subscription& s) const {
  const StoredSubscription& k = s.kept;
  CMPIInstance* inst = CMNewInstance(broker(), path_of(s), nullptr);
  CMPIValue v;
  v.ref = k.filter.path();
  CMSetProperty(inst, "Filter", &v, CMPI_ref);
  v.ref = k.handler.path();
  CMSetProperty(inst, "Handler", &v, CMPI_ref);
  // The type code must fit the union member written, and a braced list takes one element type, so
  // the 16-bit and the 64-bit values go through separate loops.
  for (auto [name, value] : {std::pair{"SubscriptionState", k.state},
                             std::pair{"OnFatalErrorPolicy", k.on_fatal_error_policy},
                             std::pair{"RepeatNotificationPolicy", k.repeat_notification_policy}}) {
    v.uint16 = value;
    CMSetProperty(inst, name, &v, CMPI_uint16);
  }
  for (auto [name, value] :
       {std::pair{"FailureTriggerTimeInterval", k.failure_trigger_time_interval},
        std::pair{"RepeatNotificationInterval", k.repeat_notification_interval}}) {
    v.uint64 = value;
    CMSetProperty(inst, name, &v, CMPI_uint64);
  }
  return inst;
}

// Goes through a snapshot, so table_mutex is free while the query, check and exporter run. The
// answer is OK even if nothing matched or a destination was refused.
Status SubscriptionService::Impl::deliver(std::string_view ns, const CMPIInstance* indication) {
  const std::string cls = class_name_of(CMGetObjectPath(indication, nullptr));
  for (const Entry& s : snapshot()) {
    // active comes first, as the query followed below is set by resolve. The namespace is the one
    // the filter watches, not the one the subscription lives in.
    if (!s->active || !s->enabled() || !bmc::equal_ignoring_case(s->source_namespace, ns)) continue;
    // matches looks at the WHERE clause alone, so the class from the FROM clause has to be tested
    // here.
    if (!manager.registry().is_a(cls, s->query->from_class)) continue;
    if (!s->query->matches(indication)) continue;
    if (std::string why = check(s->destination); !why.empty()) {
      detail::write_log({false, CMPI_SEV_WARNING, "subscriptions",
                         "indication not sent to " + s->destination + ": " + why});
      // A refusal concerns this destination alone; the other subscriptions still get the
      // indication.
      continue;
    }
    exporter(s->destination, indication);
  }
  return {};
}

SubscriptionService::SubscriptionService(ObjectManager& manager, std::string store_path,
                                         IndicationExporter exporter, RetryDelays retry_delays,
                                         DestinationCheck check)
    : impl_(std::make_unique<Impl>(manager, std::move(store_path), std::move(exporter),
                                   retry_delays, std::move(check))) {
  install_subscription_providers(*impl_);
  // The sink captures this, so the service must stay at its address until the destructor takes the
  // sink out.
  manager.set_indication_sink([this](std::string_view ns, const CMPIInstance* indication) {
    return impl_->deliver(ns, indication);
  });
}

SubscriptionService::~SubscriptionService() {
  // Retries, sink and provider are stopped in turn before the table is gone through, as each of
  // them works on impl_. The select clones are then released directly, without a deActivateFilter
  // call.
  impl_->stop_retries();
  impl_->manager.set_indication_sink(nullptr);
  impl_->manager.remove_builtin_provider(kSubscriptionProvider);
  for (const Impl::Entry& s : impl_->snapshot())
    if (s->select) CMRelease(s->select);
}

std::size_t SubscriptionService::size() const { return impl_->snapshot().size(); }

// Counts entries that were brought up. add marks disabled ones active as well, so they are
// included.
std::size_t SubscriptionService::active() const {
  auto all = impl_->snapshot();
  return static_cast<std::size_t>(
      std::count_if(all.begin(), all.end(), [](const Impl::Entry& s) { return s->active; }));
}

}  // namespace om
