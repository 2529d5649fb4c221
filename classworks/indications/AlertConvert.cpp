// From a SEL alert record to an AlertRecord: the sensor that raised the
// event (found by the number after "(" in the sensor classes'
// ElementName), the texts of the event from libseltext, the severity code
// and the stored message number of the description.
//
// The sensors are walked as the two sensor classes publish them, discrete
// (compact records) and then numeric (full records), each with the
// ElementName its class gives it; the walk takes only the names from the
// store, without the live readings an enumeration adds, since an alert
// carries no reading: one IPMI session per sensor and alert made delivery
// fall behind a burst of alerts, and a sensor whose reading happened to
// fail went unnamed.
//
// libseltext is opened for each event on the converting thread only;
// several delivery threads convert at once.

#include <dlfcn.h>
#include <strings.h>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "../hardware/SensorRecord.h"
#include "AlertRecords.h"
#include "ClassModule.h"
#include "ScopedAccess.h"
#include "bmc/sysroot.h"

const EveSeverityEntry EveSeverity[5] = {
    {0, "Unspecified"}, {2, "Ok"}, {3, "warning"}, {6, "Critical"}, {7, "Non-Recoverable"},
};

namespace {

constexpr int kRecordIdByte = 0;
constexpr int kTimestampByte = 3;
constexpr int kSensorTypeByte = 10;
constexpr int kSensorNumberByte = 11;
constexpr int kEventTypeByte = 12;
constexpr std::size_t kSeverityCompared = 64;

// The libseltext of the event this thread is converting; nullptr between
// events and once a function was missing.
thread_local void *t_seltext = nullptr;

int seltext_call(const char *function, const uint8_t *sel_entry, char *text) {
  if (!t_seltext || !sel_entry || !text) return -1;
  using TextFunction = int (*)(const uint8_t *, char *);
  auto fn = reinterpret_cast<TextFunction>(dlsym(t_seltext, function));
  if (!fn) {
    dlclose(t_seltext);
    t_seltext = nullptr;
    return -1;
  }
  text[0] = '\0';
  int rc = fn(sel_entry, text);
  text[ALERT_TEXT_SIZE - 1] = '\0';
  return rc == 0 ? 0 : -1;
}

// True when the number after the first "(" of the name is `number`.
bool names_sensor(const char *element_name, int number) {
  const char *open = std::strchr(element_name, '(');
  if (!open) return false;
  const char *digits = open + 1;
  int value = 0;
  auto [end, ec] = std::from_chars(digits, digits + std::strlen(digits), value);
  return ec == std::errc() && end != digits && value == number;
}

// The first sensor of one class whose ElementName carries the event's
// number; the last class walked that has one wins.  False when the store
// cannot be read.
template <class Record, class Row>
bool match_sensor(const cw::Store &store, int (*read_all)(DBHandle, int *, Row **),
                  int (*name)(Record *, const Row *), const uint8_t *e, AlertRecord *alert) {
  Row *rows = nullptr;
  int count = 0;
  if (read_all(store.get(), &count, &rows) != 0) {
    std::free(rows);
    return false;
  }
  for (int i = 0; i < count; ++i) {
    Record sensor{};
    if (name(&sensor, &rows[i]) != 0 || !names_sensor(sensor.ElementName, e[kSensorNumberByte]))
      continue;
    std::snprintf(alert->AlertingManagedElement, sizeof alert->AlertingManagedElement, "%d:%d",
                  e[kSensorTypeByte], e[kSensorNumberByte]);
    cw::copy_text(alert->MessageArguments[0], sensor.ElementName);
    break;
  }
  std::free(rows);
  return true;
}

void set_severity(const char *severity, AlertRecord *alert) {
  for (const EveSeverityEntry &row : EveSeverity)
    if (strncasecmp(severity, row.text, kSeverityCompared) == 0) {
      std::snprintf(alert->PerceivedSeverity, sizeof alert->PerceivedSeverity, "%d (%s)", row.code,
                    severity);
      return;
    }
}

int convert(const SelAlertRecord *record, AlertRecord *alert, int destination_selector,
            int channel) {
  const uint8_t *e = record->sel_entry;
  alert->MessageArgumentCount = 5;
  uint32_t timestamp;
  std::memcpy(&timestamp, e + kTimestampByte, sizeof timestamp);
  alert->EventTime = static_cast<int32_t>(timestamp);

  {
    cw::Store store;
    if (!store.open() ||
        !match_sensor(store, db_get_all_compact_sdrs,
                      PH_Fill_Caption_Description_ElementName_Sensor, e, alert) ||
        !match_sensor(store, db_get_all_full_sdrs,
                      PH_Fill_Caption_Description_ElementName_NumericSensor, e, alert))
      return -1;
  }

  uint16_t record_id;
  std::memcpy(&record_id, e + kRecordIdByte, sizeof record_id);
  std::snprintf(alert->EventID, sizeof alert->EventID, "%02x", record_id);
  std::snprintf(alert->MessageArguments[1], sizeof alert->MessageArguments[1], "%d", channel);
  std::snprintf(alert->MessageArguments[2], sizeof alert->MessageArguments[2], "%d",
                destination_selector);
  cw::copy_text(alert->MessageArguments[3], (e[kEventTypeByte] & 0x80) ? "Deasserted" : "Asserted");

  char sensor_type[ALERT_TEXT_SIZE] = {}, severity[ALERT_TEXT_SIZE] = {},
       description[ALERT_TEXT_SIZE] = {};
  t_seltext = dlopen(bmc::rooted("/usr/local/lib/libseltext.so").c_str(), RTLD_LAZY);
  get_sensor_type(e, sensor_type);
  const int event_type = e[kEventTypeByte] & 0x7F;
  if (event_type == 0x01 || event_type == 0x07) get_alert_severity_level(e, severity);
  get_description(e, description);
  if (t_seltext) dlclose(t_seltext);
  t_seltext = nullptr;

  cw::copy_text(alert->MessageArguments[4], sensor_type);
  set_severity(severity, alert);
  cw::copy_text(alert->Description, description);
  std::snprintf(alert->MessageID, sizeof alert->MessageID, "%d",
                get_message_id(alert->Description));
  alert->AlertingElementFormat = 1;
  alert->AlertType = 5;
  cw::copy_text(alert->OwningEntity, "ZOQ");
  return 0;
}

}  // namespace

int SelToAlert(const SelAlertRecord *record, AlertRecord *alert, int destination_selector,
               int channel) {
  if (!record || !alert) return -1;
  return cw::guarded([&] { return convert(record, alert, destination_selector, channel); },
                     [] {
                       t_seltext = nullptr;
                       return -1;
                     });
}

int get_sensor_type(const uint8_t *sel_entry, char *text) {
  return seltext_call("FindSensorType", sel_entry, text);
}

int get_alert_severity_level(const uint8_t *sel_entry, char *text) {
  return seltext_call("AlertSeverityLevel", sel_entry, text);
}

int get_description(const uint8_t *sel_entry, char *text) {
  return seltext_call("SELLog", sel_entry, text);
}

int get_message_id(const char *description) {
  return cw::guarded(
      [&] {
        cw::Store store;
        MessageID row{};
        const char *key = description && *description ? description : "Unknown";
        if (!store.open() || db_get_MessageID(store.get(), key, &row) != 0) return -1;
        return static_cast<int>(row.number);
      },
      [] { return -1; });
}
