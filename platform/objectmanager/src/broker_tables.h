// The broker's four function tables, each defined in its own source file,
// and what they share: logging and the scope tags of thread attachment.
#ifndef OM_SRC_BROKER_TABLES_H
#define OM_SRC_BROKER_TABLES_H

#include <cmpift.h>

#include "om/broker.h"

namespace om::detail {

extern const CMPIBrokerFT kBrokerFT;
extern const CMPIBrokerEncFT kBrokerEncFT;
extern const CMPIBrokerExtFT kBrokerExtFT;
extern const CMPIBrokerMemFT kBrokerMemFT;

// Scopes started by attachThread and by vyr_get_heap are told apart so
// that each end call ends its own kind.
enum ScopeTag : int { kAttachTag = 1, kHeapTag = 2 };

// Hands an entry to the log sink (traces above the trace level are dropped).
void write_log(const LogEntry& entry);

}  // namespace om::detail

#endif  // OM_SRC_BROKER_TABLES_H
