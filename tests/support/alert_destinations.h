// The settings of where the stack may send alerts (the root's
// /conf/alert_destinations.conf, read by the listener destination classes
// and the alert delivery).  A root without the file has a BMC's settings:
// no loopback listener, and listeners only on the WBEM ports.  Tests whose
// listeners run on this machine's loopback, on ports the system picks, say
// so with allow_local_listeners.
#ifndef TESTS_SUPPORT_ALERT_DESTINATIONS_H
#define TESTS_SUPPORT_ALERT_DESTINATIONS_H

#include <filesystem>
#include <string>

#include "test_root.h"

namespace testing_support {

inline constexpr const char *kAlertDestinations = "/conf/alert_destinations.conf";

// Writes the [destinations] section with the given lines.
inline void set_alert_destinations(const TestRoot &root, const std::string &lines) {
  root.write(kAlertDestinations, "[destinations]\n" + lines);
}

// Removes the file: a BMC's settings hold.
inline void clear_alert_destinations(const TestRoot &root) {
  std::filesystem::remove(root.path() / std::string(kAlertDestinations).substr(1));
}

inline void allow_local_listeners(const TestRoot &root) {
  set_alert_destinations(root, "allow_loopback = yes\nlistener_ports = any\n");
}

}  // namespace testing_support

#endif  // TESTS_SUPPORT_ALERT_DESTINATIONS_H
