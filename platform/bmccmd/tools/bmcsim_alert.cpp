// bmcsim-alert mail|cimxml DESTINATION ENTRY: the simulated BMC of the
// system root in BMC_SYSROOT logs an event in its SEL and alerts it, as its
// alerting service does: the new SEL entry is posted through libeventrelay
// (SendAlertNotificationToCIM) for LAN channel 1, to be mailed to LAN alert
// destination DESTINATION (mail, alert kind 1) or sent to the CIM-XML
// listener CIMXML-DESTINATION and the subscribed listeners (cimxml, kind 2).
//
//   ENTRY: a SEL entry in the form of bmcsim-sel, e.g.
//     '{"sensor_type": "temperature", "sensor_number": 1, "event_type": "0x01",
//       "direction": "assertion", "data": ["0x59", "0x5A", "0x55"]}'
//
// Prints the new record ID.  Exit status 0 when the alert was posted, 1
// otherwise (for instance when no object manager reads the alerts), 2 for
// a wrong command line.

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "bmcsim/bmcsim.h"
#include "eventrelay.h"

namespace {

constexpr int kChannel = 1;

int usage() {
  std::fprintf(stderr, "usage: bmcsim-alert mail|cimxml DESTINATION ENTRY.json-text\n");
  return 2;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc != 4) return usage();
  const std::string_view how = argv[1];
  int kind = how == "mail" ? 1 : how == "cimxml" ? 2 : 0;
  char *end = nullptr;
  long destination = std::strtol(argv[2], &end, 10);
  if (!kind || !*argv[2] || *end || destination < 1 || destination > 255) return usage();

  int record_id = 0;
  std::string error;
  bmcsim::SelEntryBytes entry{};
  if (!bmcsim::add_sel_event(argv[3], &record_id, &error) ||
      !bmcsim::read_sel_entry(record_id, &entry, &error)) {
    std::fprintf(stderr, "bmcsim-alert: %s\n", error.c_str());
    return 1;
  }
  if (SendAlertNotificationToCIM(entry.data(), kChannel, static_cast<int>(destination), kind) !=
      0) {
    std::fprintf(stderr,
                 "bmcsim-alert: SEL record %d logged, but its alert was not posted: no object "
                 "manager reads /tmp/SELEvent_fifo of this root\n",
                 record_id);
    return 1;
  }
  std::printf("%d\n", record_id);
  return 0;
}
