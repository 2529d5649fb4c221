// SEL alert records for tests and tools, built from the fields of the SEL
// entry that the alert delivery reads.

#ifndef INDICATIONS_TESTS_SELENTRY_H
#define INDICATIONS_TESTS_SELENTRY_H

#include <cstring>

#include "eventrelay.h"

namespace alerttest {

// A SEL entry: record id, timestamp, sensor type and number, event/reading
// type with the direction bit, and the event offset.
struct SelEntry {
  uint16_t record_id = 0x1234;
  uint32_t timestamp = 1700000000;
  uint8_t sensor_type = 0x01;
  uint8_t sensor_number = 1;
  uint8_t event_type = 0x01;
  uint8_t offset = 0x09;

  SelAlertRecord record(int selector = 1, int channel = 1, int kind = 1) const {
    SelAlertRecord r{};
    std::memcpy(r.sel_entry, &record_id, 2);
    r.sel_entry[2] = 0x02;
    std::memcpy(r.sel_entry + 3, &timestamp, 4);
    r.sel_entry[7] = 0x20;
    r.sel_entry[9] = 0x04;
    r.sel_entry[10] = sensor_type;
    r.sel_entry[11] = sensor_number;
    r.sel_entry[12] = event_type;
    r.sel_entry[13] = static_cast<uint8_t>(0x50 | offset);
    r.destination_selector = selector;
    r.channel = channel;
    r.kind = kind;
    return r;
  }

  // Posts the alert through libeventrelay as a BMC service does; its answer.
  int post(int selector, int kind, int channel = 1) const {
    SelAlertRecord r = record(selector, channel, kind);
    return SendAlertNotificationToCIM(r.sel_entry, channel, selector, kind);
  }
};

}  // namespace alerttest

#endif  // INDICATIONS_TESTS_SELENTRY_H
