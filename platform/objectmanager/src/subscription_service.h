// The state of the subscription service (om/subscriptions.h) and the steps
// its three files share: subscriptions.cpp takes subscriptions in and out
// (reading filters and destinations, activating filters) and matches
// deliveries; subscription_providers.cpp is the built-in instance and
// association provider of CIM_IndicationSubscription;
// subscription_restore.cpp starts the kept subscriptions and retries those
// that could not be started.
#ifndef OM_SRC_SUBSCRIPTION_SERVICE_H
#define OM_SRC_SUBSCRIPTION_SERVICE_H

#include <cmpift.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "om/subscriptions.h"
#include "subscription_store.h"
#include "wql.h"

namespace om {

inline constexpr uint16_t kSubscriptionEnabled = 2;
inline constexpr uint16_t kSubscriptionDisabled = 4;

std::string name_space_of(const CMPIObjectPath* op);
std::string class_name_of(const CMPIObjectPath* op);
// The text of a string value; "" for a null or missing value or another type.
std::string string_value(const CMPIData& d);

struct SubscriptionService::Impl {
  struct Subscription {
    // What the file keeps.
    StoredSubscription kept;
    // Read from the filter and the destination.
    std::string source_namespace, destination;
    std::shared_ptr<const detail::WqlQuery> query;
    std::string query_text, query_language;
    std::vector<std::string> provider_classes;  // whose indication providers activated it
    CMPISelectExp* select = nullptr;            // a clone, for the providers
    // Its filter and destination were read and, when enabled, its filter
    // activated.  Set before the entry joins the table and never changed
    // there: an entry that comes up later is replaced by a new one.
    bool active = false;

    bool enabled() const { return kept.state == kSubscriptionEnabled; }
    std::string identity() const { return kept.filter.identity + "|" + kept.handler.identity; }
  };
  using Entry = std::shared_ptr<Subscription>;

  // Why a subscription could not be brought up: the status, and the
  // filter or destination that could not be read, if that was the cause.
  struct Failure {
    Status status;
    const StoredPath* unread = nullptr;
  };

  Impl(ObjectManager& m, std::string path, IndicationExporter e, RetryDelays delays,
       DestinationCheck c)
      : manager(m),
        store_path(std::move(path)),
        exporter(std::move(e)),
        retry_delays(delays),
        check(std::move(c)) {}

  ObjectManager& manager;
  const std::string store_path;
  const IndicationExporter exporter;
  const RetryDelays retry_delays;
  const DestinationCheck check;
  std::recursive_mutex operations;  // creates, deletes, restore and retries, one at a time
  mutable std::mutex table_mutex;   // `table`; never held while a provider runs
  std::vector<Entry> table;
  // Set at start when the file cannot be read nor moved aside: it is then
  // never written over.
  std::atomic<bool> keep_file{false};
  CMPIInstanceMIFT ft{};
  CMPIInstanceMI mi{};
  CMPIAssociationMIFT association_ft{};
  CMPIAssociationMI association_mi{};

  // The retry thread (subscription_restore.cpp): runs while some entry is
  // inactive, until `stopping`.
  std::mutex retry_mutex;
  std::condition_variable retry_wake;
  bool stopping = false;
  bool retrying = false;  // the thread's loop runs
  std::thread retry_thread;

  std::vector<Entry> snapshot() const;
  Entry find(const std::string& ns, const std::string& identity) const;
  // Rewrites the file from the table (inactive entries included).
  void save() const;

  // Reads the filter and the destination into s and, when s is enabled,
  // activates its filter with the indication providers.  On failure
  // nothing stays activated.
  Failure bring_up(const CMPIContext* ctx, Subscription& s);
  void deactivate(const CMPIContext* ctx, Subscription& s);

  // A new subscription from a client: refused when it exists, when the
  // table is full or when it cannot be brought up; kept and saved otherwise.
  Status add(const CMPIContext* ctx, Entry s);
  // Removes the subscription (deactivating its filter when it is active)
  // and saves.
  Status remove(const CMPIContext* ctx, const std::string& ns, const std::string& identity);

  CMPIObjectPath* path_of(const Subscription& s) const;
  CMPIInstance* instance_of(const Subscription& s) const;
  Status deliver(std::string_view ns, const CMPIInstance* indication);

  // True when the provider of the object's class lists its instances and
  // the object is not among them (a failed listing proves nothing).
  bool known_gone(const CMPIContext* ctx, const StoredPath& object);
  // Starts the retry thread unless it runs.
  void schedule_retries();
  void stop_retries();

 private:
  Status activate(const CMPIContext* ctx, Subscription& s);
  bool filter_active_elsewhere(const Subscription& self) const;
  Failure resolve(const CMPIContext* ctx, Subscription& s);
  void retry_loop();
  // One attempt at every inactive entry; true when some are still inactive.
  bool retry_inactive(std::chrono::milliseconds next_delay);
};

// Fills the function tables of the built-in providers and installs them.
void install_subscription_providers(SubscriptionService::Impl& impl);

}  // namespace om

#endif  // OM_SRC_SUBSCRIPTION_SERVICE_H
