// The texts of SEL entries: a table of entries with the three texts each,
// and the data store's message numbers, which must be found by every
// description the default fixture lists.

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <string>

#include <nlohmann/json.hpp>

#include "seltext.h"
#include "test_root.h"

namespace {

struct Entry {
  uint8_t bytes[16] = {};
  Entry(int sensor_type, int event_type, int offset) {
    bytes[10] = static_cast<uint8_t>(sensor_type);
    bytes[12] = static_cast<uint8_t>(event_type);
    bytes[13] = static_cast<uint8_t>(0x50 | offset);  // data 2 and 3 flags do not matter
  }
};

std::string text(int (*fn)(const uint8_t *, char *), const Entry &e) {
  char out[SELTEXT_SIZE];
  std::memset(out, 'x', sizeof out);
  EXPECT_EQ(fn(e.bytes, out), 0);
  return out;
}

TEST(SelText, EntriesReadAsTheLogShowsThem) {
  struct Case {
    Entry entry;
    const char *type, *severity, *description;
  };
  const Case cases[] = {
      {{0x01, 0x01, 0x09}, "Temperature", "Critical", "Upper Critical - going high"},
      {{0x02, 0x01, 0x00}, "Voltage", "Warning", "Lower Non-critical - going low"},
      {{0x04, 0x01, 0x0B}, "Fan", "Non-Recoverable", "Upper Non-recoverable - going high"},
      {{0x01, 0x81, 0x09}, "Temperature", "Ok", "Upper Critical - going high"},
      {{0x01, 0x01, 0x0E}, "Temperature", "Unspecified", "Unknown"},
      {{0x08, 0x6F, 0x01}, "Power Supply", "", "Power Supply Failure detected"},
      {{0x0C, 0x6F, 0x01}, "Memory", "", "Uncorrectable ECC"},
      {{0x23, 0x6F, 0x05}, "Watchdog 2", "", "Unknown"},
      {{0x15, 0x07, 0x02}, "Module / Board", "Critical", "Transition to Critical from less severe"},
      {{0x15, 0x07, 0x00}, "Module / Board", "Ok", "Transition to OK"},
      {{0x15, 0x07, 0x08}, "Module / Board", "Unspecified", "Informational"},
      {{0x25, 0x08, 0x00}, "Entity Presence", "", "Device Removed/Device Absent"},
      {{0x2C, 0x6F, 0x00}, "FRU State", "", "Unknown"},
      {{0xC0, 0x70, 0x00}, "Unknown", "", "Unknown"},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(text(FindSensorType, c.entry), c.type) << c.description;
    EXPECT_EQ(text(AlertSeverityLevel, c.entry), c.severity) << c.description;
    EXPECT_EQ(text(SELLog, c.entry), c.description);
  }
  char out[SELTEXT_SIZE] = "kept";
  EXPECT_EQ(SELLog(nullptr, out), -1);
  EXPECT_STREQ(out, "kept");
  EXPECT_EQ(FindSensorType(cases[0].entry.bytes, nullptr), -1);
}

// An alert's MessageID is looked up by its description, so each message of
// the default store must be a text this library writes.
TEST(SelText, EveryStoredMessageIsADescriptionOfSomeEntry) {
  std::set<std::string> written;
  for (int sensor_type = 0; sensor_type < 0x30; ++sensor_type)
    for (int event_type : {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0B, 0x6F})
      for (int offset = 0; offset < 16; ++offset)
        written.insert(text(SELLog, Entry(sensor_type, event_type, offset)));
  std::ifstream in(testing_support::TestRoot::source_dir() / "fixtures/default/store.json");
  nlohmann::json store = nlohmann::json::parse(in);
  ASSERT_FALSE(store["main"]["MessageID"].empty());
  for (const auto &row : store["main"]["MessageID"])
    EXPECT_TRUE(written.count(row["description"].get<std::string>()))
        << row["description"] << " is never written";
}

}  // namespace
