// Indication subscriptions, served by the object manager itself as a
// standard object manager serves them: CIM_IndicationSubscription
// instances join an indication filter (a CIM_IndicationFilter instance with
// a WQL Query) to a listener destination (an instance whose Destination is
// an http URL), both served by providers.  https is not spoken: nothing
// here keeps the certificates a listener's identity would be checked
// against.
//
// Registration: the class is registered with the library "builtin" and the
// provider kSubscriptionProvider; the service installs itself as that
// provider (ObjectManager::add_builtin_provider) and as the manager's
// indication sink, and removes both when it is destroyed.
//
//   CIM_IndicationSubscription  -  root/interop  builtin  IndicationSubscription
//   instance,association  keys=Filter,Handler
//
// As an association, a subscription joins its filter (role Filter) to its
// destination (role Handler): the associator names of a filter are the
// destinations it is subscribed to, and those of a destination its
// filters.  Associators, references and reference names are not answered
// by the provider (CMPI_RC_ERR_NOT_SUPPORTED).
//
// Where indications may go is the destination check's to say (given at
// construction; by default the BMC's alert policy, alertdest.h): it is
// asked when a subscription is created or brought up, which is refused
// when the destination is not allowed, and again before each delivery, as
// the policy's settings and the BMC's addresses may have changed since.
// An indication for a destination it refuses is not sent, and logged.
//
// Creating a subscription reads the filter and the destination through
// the manager, parses the filter's query, checks the destination, and,
// when the subscription is enabled (SubscriptionState 2, the default; 4
// keeps it disabled), asks every indication provider registered for the
// query's class (or a descendant) in the filter's SourceNamespace to
// authorize the filter for
// the requesting principal and to activate it (firstActivation when no
// other active enabled subscription has that filter).  A refusal undoes the
// activations made so far and refuses the create.  Deleting an active
// enabled subscription deactivates its filter (lastActivation when no
// other one has it).  Modification is not supported.
//
// Delivery: each indication a provider delivers (CBDeliverIndication) goes
// to the destination of every active enabled subscription whose filter's
// SourceNamespace is the delivery's namespace, whose query's class is the
// indication's class or an ancestor of it, and whose WHERE condition holds
// (wql.h).  The indication is handed to the exporter with the destination
// URL; the exporter must not block (the front queues it per destination).
//
// Persistence: subscriptions are kept in a JSON file (given at
// construction, "" for none), replaced in one step (a new file renamed over
// it) on every create and delete; restore() reads it back after the
// providers are loaded and brings the subscriptions up again.  What the
// file holds is lost only when it is known to be gone:
// - A subscription that cannot be brought up at start (its filter or
//   destination cannot be read, a provider fails or refuses) stays in the
//   table and the file, inactive: it is listed, can be deleted, and no
//   indication is sent to it.  A thread retries the inactive ones, first
//   after RetryDelays::first and then after twice the previous wait, up to
//   RetryDelays::longest, logging (broker log, source "subscriptions") each
//   attempt that fails and each subscription that comes up.
// - Only a subscription whose filter or destination is gone, that is whose
//   provider lists the instances of its class and that one is not among
//   them, is dropped (and the file rewritten).  A failure to list proves
//   nothing: a BMC that does not answer while the object manager starts
//   costs no subscription.
// - A file that exists but cannot be read is moved aside to
//   "<file>.unreadable" (and said so) rather than rewritten.
//
// Limits: at most kMaxSubscriptions subscriptions.  Thread safety: requests
// and deliveries may come from any thread; creates, deletes and retries are
// serialized, and deliveries never wait for them (a provider's delivery
// thread may be joined by its own deactivation).
#ifndef OM_SUBSCRIPTIONS_H
#define OM_SUBSCRIPTIONS_H

#include <cmpift.h>

#include <chrono>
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

// Whether indications may be sent to a listener URL: "" when they may,
// else why not.
using DestinationCheck = std::function<std::string(const std::string& destination)>;
// The BMC's alert policy (alertdest.h) as a destination check.
std::string alert_policy(const std::string& destination);

// The waits between attempts at the inactive subscriptions.
struct RetryDelays {
  std::chrono::milliseconds first{1000};
  std::chrono::milliseconds longest{60000};
};

class SubscriptionService {
 public:
  SubscriptionService(ObjectManager& manager, std::string store_path, IndicationExporter exporter,
                      RetryDelays retry_delays = {}, DestinationCheck check = alert_policy);
  // Stops the retries (waiting for an attempt in progress).
  ~SubscriptionService();
  SubscriptionService(const SubscriptionService&) = delete;
  SubscriptionService& operator=(const SubscriptionService&) = delete;

  // Reads the stored subscriptions and brings them up (see "Persistence").
  // The problems are returned, each naming the subscription and saying
  // whether it was dropped or is inactive and retried.
  std::vector<Status> restore();

  // How many subscriptions there are, and how many of them are active.
  std::size_t size() const;
  std::size_t active() const;

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace om

#endif  // OM_SUBSCRIPTIONS_H
