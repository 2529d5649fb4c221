// The reading buffer and the rows of sensorTable.
//
// One all-sensor reading is shared by every row and column and replaced at
// most every ten seconds, by the first request that needs it.  The rows
// mirror the latest good reading: whenever a new reading arrived, the next
// walk of the table adds rows for sensors that appeared and drops those of
// sensors that are gone, so a BMC that was not ready when the agent started,
// or that gained or lost a sensor, is shown as it is now.  A failed refresh
// keeps the previous reading, and the rows keep their values.  A silent
// sensor costs the reading its own short time-out (kSensorTimeout) and comes
// back unavailable; the other rows are read as usual.
//
// The agent is single-threaded: the state below is touched only from its
// thread.

#include "SensorTable.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "bmc/clock.h"

namespace {

using zoqmib::kSensorTimeout;
using zoqmib::kTimeout;
using zoqmib::LocalSession;

constexpr time_t kFreshSeconds = 10;

SensorTableRow *sensorTable_head = nullptr;
SensorReadingRecord_T *SensorBuff = nullptr;
int NumSensor = 0;  // records of the buffer in use
time_t last_time_read_sdr = 0;
unsigned reading_generation = 0;  // counts good readings
unsigned rows_generation = 0;     // the reading the rows mirror

void set_text(char *text, int32_t *length, const char *format, unsigned value) {
  int n = std::snprintf(text, ZOQ_TEXT_SIZE, format, value);
  *length = n < 0 ? 0 : (n > ZOQ_TEXT_MAX ? ZOQ_TEXT_MAX : n);
}

// Columns 4 to 9: the ones a later reading changes.
void fill_live_columns(SensorTableRow *row, const SensorReadingRecord_T &r) {
  set_text(row->sensorReading, &row->sensorReading_len, "0x%x",
           static_cast<uint32_t>(zoqmib::thousandths(r.SensorReading)));
  set_text(row->sensorState, &row->sensorState_len, "0x%x", r.SensorState);
  row->sensorUpperCritical = zoqmib::thousandths(r.HighCritical);
  row->sensorUpperNonCritical = zoqmib::thousandths(r.HighNonCritical);
  row->sensorLowerNonCritical = zoqmib::thousandths(r.LowNonCritical);
  row->sensorLowerCritical = zoqmib::thousandths(r.LowCritical);
}

void fill_row(SensorTableRow *row, const SensorReadingRecord_T &r) {
  // The name ends within its record at the latest.
  constexpr size_t kNameRoom =
      sizeof(SensorReadingRecord_T) - offsetof(SensorReadingRecord_T, SensorName);
  size_t name_length = strnlen(r.SensorName, kNameRoom);
  if (name_length > ZOQ_TEXT_MAX) name_length = ZOQ_TEXT_MAX;
  std::memcpy(row->sensorName, r.SensorName, name_length);
  row->sensorName[name_length] = '\0';
  row->sensorName_len = static_cast<int32_t>(name_length);
  set_text(row->sensorType, &row->sensorType_len, "0x%x", r.SensorType);
  fill_live_columns(row, r);
}

const SensorReadingRecord_T *record_of(int32_t number) {
  for (int i = 0; i < NumSensor; ++i)
    if (SensorBuff[i].SensorNum == number) return &SensorBuff[i];
  return nullptr;
}

SensorTableRow *row_of(int32_t number) {
  for (SensorTableRow *row = sensorTable_head; row; row = row->next)
    if (row->sensorNumber == number) return row;
  return nullptr;
}

// Makes the rows mirror the buffer: one row per sensor number (the first
// record of a number), every column filled.  A row that cannot be allocated
// is left out, and tried again with the next reading.
void mirror_buffer() {
  bool complete = true;
  for (SensorTableRow *row = sensorTable_head, *next; row; row = next) {
    next = row->next;
    if (!record_of(row->sensorNumber)) sensorTable_removeEntry(row);
  }
  for (int i = 0; i < NumSensor; ++i) {
    const SensorReadingRecord_T &r = SensorBuff[i];
    if (record_of(r.SensorNum) != &r) continue;
    SensorTableRow *row = row_of(r.SensorNum);
    if (!row && !(row = sensorTable_createEntry(r.SensorNum))) {
      complete = false;
      continue;
    }
    fill_row(row, r);
  }
  if (complete) rows_generation = reading_generation;
}

}  // namespace

namespace zoqmib {

SensorTableRow *first_row() { return sensorTable_head; }

int32_t thousandths(float value) {
  float scaled = value * 1000.0f;
  if (std::isnan(scaled)) return 0;
  if (scaled >= 2147483648.0f) return std::numeric_limits<int32_t>::max();
  if (scaled <= -2147483648.0f) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(scaled);
}

}  // namespace zoqmib

int CreateIPMILocalSession(IPMISession *session) {
  if (!session) return -1;
  uint8_t privilege = IPMI_PRIV_ADMIN;
  if (LIBIPMI_Create_IPMI_Local_Session(session, "", "", &privilege, 0, 2, kTimeout) != 0) {
    std::puts("Failed to create IPMI Session !!!");
    return -1;
  }
  return 0;
}

int read_sdr(void) {
  time_t now = bmc_time();
  // A clock set back does not freeze the buffer.
  if (now >= last_time_read_sdr && now - last_time_read_sdr < kFreshSeconds) return 0;
  std::puts("Let's read SDR");
  LocalSession session;
  if (!session.open()) return SNMP_ERR_GENERR;
  int count = 0;
  int result = LIBIPMI_HL_GetSensorCount(session.get(), &count, kTimeout);
  last_time_read_sdr = now;
  if (result != 0) {
    std::puts("Error getting num of sensors");
    return SNMP_ERR_GENERR;
  }
  if (count <= 0) return SNMP_ERR_GENERR;
  // The previous reading stays until a new one has been read whole.
  auto *buffer = static_cast<SensorReadingRecord_T *>(
      std::calloc(static_cast<size_t>(count), sizeof(SensorReadingRecord_T)));
  if (!buffer) return SNMP_ERR_GENERR;
  int read = 0;
  if (LIBIPMI_HL_GetAllSensorReadings(session.get(), buffer, &read, kSensorTimeout) != 0) {
    std::puts("Error reading All Sensors");
    std::free(buffer);
    return SNMP_ERR_GENERR;
  }
  std::free(SensorBuff);
  SensorBuff = buffer;
  // Never more records than the buffer holds, whatever the count reports.
  NumSensor = read < 0 ? 0 : (read > count ? count : read);
  ++reading_generation;
  return 0;
}

SensorTableRow *sensorTable_createEntry(int32_t index) {
  auto *row = static_cast<SensorTableRow *>(std::calloc(1, sizeof(SensorTableRow)));
  if (!row) return nullptr;
  row->sensorNumber = index;
  row->next = sensorTable_head;
  sensorTable_head = row;
  return row;
}

void sensorTable_removeEntry(SensorTableRow *row) {
  if (!row) return;
  for (SensorTableRow **link = &sensorTable_head; *link; link = &(*link)->next)
    if (*link == row) {
      *link = row->next;
      std::free(row);
      return;
    }
}

int update_sensor_table_content(SensorTableRow *row, int column) {
  read_sdr();
  if (!SensorBuff || NumSensor == 0) return -1;
  if (!row) {
    if (rows_generation != reading_generation) mirror_buffer();
    return 0;
  }
  const SensorReadingRecord_T *r = record_of(row->sensorNumber);
  if (r && column >= 4 && column <= 9) fill_live_columns(row, *r);
  return 0;
}

void sensorTableDestructor(void) {
  std::free(SensorBuff);
  SensorBuff = nullptr;
  NumSensor = 0;
  while (sensorTable_head) sensorTable_removeEntry(sensorTable_head);
  last_time_read_sdr = 0;
  reading_generation = rows_generation = 0;
}
