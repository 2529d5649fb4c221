// The subscriptions' file: object paths kept as data (so they outlive every
// request and can be written and read back), and the JSON file that holds
// the subscriptions between runs of the object manager.
#ifndef OM_SRC_SUBSCRIPTION_STORE_H
#define OM_SRC_SUBSCRIPTION_STORE_H

#include <cmpift.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "om/status.h"

namespace om {

// An object path as data.  Key values of the types a CIM key can have
// (strings, booleans, integers, date-times, references) are kept; the
// identity is the same for two paths that name the same object (names and
// namespace compared without case, keys in any order).
struct StoredPath {
  struct Key {
    std::string name;
    CMPIType type = CMPI_string;
    std::string text;                 // all but references
    std::shared_ptr<StoredPath> ref;  // references
  };
  std::string name_space, class_name;
  std::vector<Key> keys;
  std::string identity;

  static StoredPath of(const CMPIObjectPath* op);
  // A new path in the calling thread's current scope.
  CMPIObjectPath* path() const;
};

// A subscription as the file keeps it; the defaults are those of a create
// that does not give them.
struct StoredSubscription {
  std::string name_space;
  StoredPath filter, handler;
  std::string owner;
  uint16_t state = 2;  // Enabled
  uint16_t on_fatal_error_policy = 2;
  uint16_t repeat_notification_policy = 2;
  uint64_t failure_trigger_time_interval = 0;
  uint64_t repeat_notification_interval = 0;
};

// A missing file reads as no subscriptions; one that exists but cannot be
// opened or parsed is an error.  Writing replaces the file in one step (a
// new file in the same folder renamed over it), owner read and write only.
Status read_subscriptions(const std::string& file, std::vector<StoredSubscription>* out);
Status write_subscriptions(const std::string& file, const std::vector<StoredSubscription>& rows);

}  // namespace om

#endif  // OM_SRC_SUBSCRIPTION_STORE_H
