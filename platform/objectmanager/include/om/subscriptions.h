// Indication subscriptions, served by the object manager itself as a
// standard object manager serves them: CIM_IndicationSubscription
// instances join an indication filter (a CIM_IndicationFilter instance with
// a WQL Query) to a listener destination (an instance whose Destination is
// an http or https URL), both served by providers.
//
// Registration: the class is registered with the library "builtin" and the
// provider kSubscriptionProvider; the service installs itself as that
// provider (ObjectManager::add_builtin_provider) and as the manager's
// indication sink, and removes both when it is destroyed.
//
//   CIM_IndicationSubscription  -  root/interop  builtin  IndicationSubscription  instance,association  keys=Filter,Handler
//
// As an association, a subscription joins its filter (role Filter) to its
// destination (role Handler): the associator names of a filter are the
// destinations it is subscribed to, and those of a destination its
// filters.  Associators, references and reference names are not answered
// by the provider (CMPI_RC_ERR_NOT_SUPPORTED).
//
// Creating a subscription reads the filter and the destination through
// the manager, parses the filter's query, and, when the subscription is
// enabled (SubscriptionState 2, the default; 4 keeps it disabled), asks
// every indication provider registered for the query's class (or a
// descendant) in the filter's SourceNamespace to authorize the filter for
// the requesting principal and to activate it (firstActivation when no
// other enabled subscription has that filter).  A refusal undoes the
// activations made so far and refuses the create.  Deleting an enabled
// subscription deactivates its filter (lastActivation when no other
// enabled subscription has it).  Modification is not supported.
//
// Delivery: each indication a provider delivers (CBDeliverIndication) goes
// to the destination of every enabled subscription whose filter's
// SourceNamespace is the delivery's namespace, whose query's class is the
// indication's class or an ancestor of it, and whose WHERE condition holds
// (wql.h).  The indication is handed to the exporter with the destination
// URL; the exporter must not block (the front queues it per destination).
//
// Persistence: subscriptions are kept in a JSON file (given at
// construction, "" for none) rewritten on every change; restore() reads it
// back after the providers are loaded and activates the enabled ones again.
//
// Limits: at most kMaxSubscriptions subscriptions.  Thread safety: requests
// and deliveries may come from any thread; creates and deletes are
// serialized, and deliveries never wait for them (a provider's delivery
// thread may be joined by its own deactivation).
#ifndef OM_SUBSCRIPTIONS_H
#define OM_SUBSCRIPTIONS_H

#include <cmpift.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "om/object_manager.h"
#include "om/status.h"

namespace om {

inline constexpr const char* kSubscriptionProvider = "IndicationSubscription";
inline constexpr std::size_t kMaxSubscriptions = 64;

// Sends one indication to a listener URL.
using IndicationExporter =
    std::function<void(const std::string& destination, const CMPIInstance* indication)>;

class SubscriptionService {
 public:
  SubscriptionService(ObjectManager& manager, std::string store_path,
                      IndicationExporter exporter);
  ~SubscriptionService();
  SubscriptionService(const SubscriptionService&) = delete;
  SubscriptionService& operator=(const SubscriptionService&) = delete;

  // Reads the stored subscriptions and activates the enabled ones.  A
  // subscription whose filter or destination is gone, or whose activation
  // is refused, is dropped (and the file rewritten); the problems are
  // returned, each naming the subscription.
  std::vector<Status> restore();

  // How many subscriptions there are.
  std::size_t size() const;

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace om

#endif  // OM_SUBSCRIPTIONS_H
