// bmcsim-sel: adds an event to the System Event Log of the simulated BMC of
// the system root in BMC_SYSROOT, as one of its sensors would report it.
//
//   bmcsim-sel add ENTRY   ENTRY: a SEL entry in the fixture's form, e.g.
//     '{"sensor_type": "fan", "sensor_number": 15, "event_type": "0x01",
//       "direction": "assertion", "data": ["0x52", "0x0E", "0x0F"]}'
//     (without "timestamp" the entry is stamped with the current time)
//
// Prints the new record ID.  Exit status 0 on success, 1 otherwise.

#include <cstdio>
#include <string>
#include <string_view>

#include "bmcsim/bmcsim.h"

int main(int argc, char **argv) {
  if (argc != 3 || std::string_view(argv[1]) != "add") {
    std::fprintf(stderr, "usage: bmcsim-sel add ENTRY.json-text\n");
    return 1;
  }
  int record_id = 0;
  std::string error;
  if (!bmcsim::add_sel_event(argv[2], &record_id, &error)) {
    std::fprintf(stderr, "bmcsim-sel: %s\n", error.c_str());
    return 1;
  }
  std::printf("%d\n", record_id);
  return 0;
}
