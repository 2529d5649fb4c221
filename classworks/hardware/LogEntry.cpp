// CIM_LogEntry: the entries of the BMC's System Event Log, one instance per
// SEL record of the store, in the SEL's order, keyed by the record ID.
//
// Departures from the common family:
// - LogInstanceID is the InstanceID of the log they belong to (the BMC's
//   CIM_RecordLog, "IPMI:<BMC system name> SEL Log"), left out when the
//   BMC's name cannot be read.
// - An enumeration of more than 1000 entries leaves RecordFormat and
//   RecordData out of every entry it publishes, to keep the answer small;
//   a get publishes both always.  What one request publishes never depends
//   on another request; SELCount only tells how many records the last
//   enumeration read.
// - A get takes the key only as a whole record ID ("7", never "07" or
//   "7abc").
// - CreationTimeStamp is left out for a stamp the IPMI standard calls
//   relative to the BMC's start (up to 20000000h) or unspecified
//   (FFFFFFFFh): no date is known for those.  The time stamp within
//   RecordData is the unsigned 32-bit value.

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "BmcAccess.h"
#include "ClassModule.h"
#include "LogRecords.h"
#include "StoreRows.h"

extern "C" {

const char RecordFormat[3][1024] = {
    "*string IPMI_SensorNumber.IPMI_OwnerLUN.IPMI_OwnerID*unit8[2] IPMI_RecordID*uint8 "
    "IPMIRecordType*unit8[4] IPMI_TimeStamp*uint8[2] IPMI_GeneratorID*unit8 IPMI_EvMRev*unit8 "
    "IPMI_SensorType*uint8 IPMI_SensorNumber*boolen IPMI_AssertionEvent*unit8 "
    "IPMI_EventType*unit8 IPMI_EventData1*unit8 IPMI_EventData2*unit8 IPMI_EventData3*uint32 "
    "IANA*",
    "*unit8[2] IPMIRecordID*uint8 IPMI_RecordType*uint8[4] IPMI_Timestamp*uint8[3] "
    "IPMI_ManufacturerId*uint8[6] IPMI_OEMDefinedData*uint32 IANA*",
    "*unit8[2] IPMIRecordID*uint8 IPMI_RecordType*uint8[13] IPMI_OEMDefinfedData*",
};

int32_t SELCount = 0;

}  // extern "C"

namespace {

using R = LogEntryRecord;

constexpr int kSystemEvent = 0x02;
constexpr int kMostWithFormat = 1000;
constexpr uint32_t kLastRelativeStamp = 0x20000000;
constexpr uint32_t kUnspecifiedStamp = 0xFFFFFFFF;

const char *format_of(int record_type) {
  if (record_type == kSystemEvent) return RecordFormat[0];
  if (record_type >= 0xC0 && record_type <= 0xDF) return RecordFormat[1];
  return RecordFormat[2];
}

std::string record_data(const sel_record &r) {
  char text[256];
  std::snprintf(text, sizeof text, "*%d.%d.%d*%d %d*%lu*%d%d*%d*%d*%d*%s*%d*%d*%d*%d*",
                r.sensor_number, r.generator_id[1], r.generator_id[0], r.record_id, r.record_type,
                static_cast<unsigned long>(static_cast<uint32_t>(r.timestamp)), r.generator_id[0],
                r.generator_id[1], r.evm_rev, r.sensor_type, r.sensor_number,
                (r.event_dir_type & 0x80) ? "false" : "true", r.event_dir_type, r.event_data1,
                r.event_data2, r.event_data3);
  return text;
}

std::string element_name(const sel_record &r) {
  return "Vorn - Log " + std::to_string(r.record_id);
}

void set_entry(R &r, const sel_record &row, const std::string &log, bool abridged) {
  std::snprintf(r.InstanceID, sizeof r.InstanceID, "%d", row.record_id);
  r.Row = row;
  cw::copy_text(r.LogInstanceID, log.c_str());
  r.Abridged = abridged ? 1 : 0;
}

int enumerate_entries(R **array, int *count, int keys_only) {
  hw::Store store;
  if (!store.open()) return -1;
  sel_record *rows = nullptr;
  int n = 0;
  if (db_get_all_sel_records(store.get(), &n, &rows) != 0) {
    std::free(rows);
    return -1;
  }
  if (!rows) n = 0;
  __atomic_store_n(&SELCount, n, __ATOMIC_RELAXED);
  const std::string log = keys_only || n == 0 ? "" : hw::sel_log_id();
  R *first = n > 0 ? cw::append_records(array, count, n) : nullptr;
  for (int i = 0; first && i < n; ++i) {
    if (keys_only)
      std::snprintf(first[i].InstanceID, sizeof first[i].InstanceID, "%d", rows[i].record_id);
    else
      set_entry(first[i], rows[i], log, n > kMostWithFormat);
  }
  std::free(rows);
  if (n > 0 && !first) return -1;
  return 0;
}

// The keyed read: the key must be a record ID written as "%d" writes it.
int get_entry(R **out, CMPIString **keys) {
  const char *key = keys && keys[0] ? keys[0]->ft->getCharPtr(keys[0], nullptr) : nullptr;
  if (!out || !key) return -1;
  char *end = nullptr;
  errno = 0;
  long id = std::strtol(key, &end, 10);
  if (errno == ERANGE || id < INT_MIN || id > INT_MAX || std::to_string(id) != key) return -1;
  hw::Store store;
  if (!store.open()) return -1;
  sel_record *row = nullptr;
  if (db_get_sel_record(store.get(), static_cast<int>(id), &row) != 0 || !row) {
    std::free(row);
    return -1;
  }
  R *r = static_cast<R *>(std::calloc(1, sizeof(R)));
  if (r) set_entry(*r, *row, hw::sel_log_id(), false);
  std::free(row);
  if (!r) return -1;
  *out = r;
  return 0;
}

bool set_text(const CMPIInstance *inst, const char *name, const std::string &text) {
  CMPIValue v;
  v.chars = const_cast<char *>(text.c_str());
  return cw::set_value(inst, name, v, CMPI_chars);
}

bool publish_log_name(const CMPIBroker *, const CMPIInstance *inst, const char *name, const R &) {
  return set_text(inst, name, "IPMI SEL");
}

bool publish_time(const CMPIBroker *b, const CMPIInstance *inst, const char *name, const R &r) {
  const uint32_t stamp = static_cast<uint32_t>(r.Row.timestamp);
  if (stamp <= kLastRelativeStamp || stamp == kUnspecifiedStamp) return true;
  char text[32];
  PH_ConvertUnixTimetoDMTFDateTimeFormat(static_cast<long>(stamp), text);
  CMPIStatus rc{CMPI_RC_OK, nullptr};
  CMPIDateTime *dt = b->eft->newDateTimeFromChars(b, text, &rc);
  if (!dt || rc.rc != CMPI_RC_OK) return false;
  CMPIValue v;
  v.dateTime = dt;
  return cw::set_value(inst, name, v, CMPI_dateTime);
}

bool publish_format(const CMPIBroker *, const CMPIInstance *inst, const char *name, const R &r) {
  return r.Abridged || set_text(inst, name, format_of(r.Row.record_type));
}

bool publish_data(const CMPIBroker *, const CMPIInstance *inst, const char *name, const R &r) {
  if (r.Abridged || r.Row.record_type != kSystemEvent) return true;
  return set_text(inst, name, record_data(r.Row));
}

bool publish_element_name(const CMPIBroker *, const CMPIInstance *inst, const char *name,
                          const R &r) {
  return set_text(inst, name, element_name(r.Row));
}

constexpr cw::Key<R> kKeys[] = {cw::key<&R::InstanceID>("InstanceID")};

constexpr cw::Property<R> kProperties[] = {
    cw::text<&R::LogInstanceID>("LogInstanceID"),
    cw::custom<R, publish_log_name>("LogName"),
    cw::text<&R::InstanceID>("RecordID"),
    cw::custom<R, publish_time>("CreationTimeStamp"),
    cw::custom<R, publish_format>("RecordFormat"),
    cw::custom<R, publish_data>("RecordData"),
    cw::custom<R, publish_element_name>("ElementName"),
};

constexpr cw::ClassSpec<R> kLogEntry{
    .cim_class = "CIM_LogEntry",
    .keys = kKeys,
    .properties = kProperties,
    .records = {.enumerate_all = enumerate_entries},
    .overrides = {.get = get_entry},
};

char *copy_of(const std::string &text) {
  char *out = static_cast<char *>(std::malloc(text.size() + 1));
  if (out) std::memcpy(out, text.c_str(), text.size() + 1);
  return out;
}

}  // namespace

CLASS_MODULE_WITHOUT_FILL(LogEntry, kLogEntry)

int PH_ConvertUnixTimetoDMTFDateTimeFormat(long seconds, char *out) {
  if (!out) return -1;
  // The stamp's date and time as they read on the wall clock...
  const time_t stamp = static_cast<time_t>(seconds);
  struct tm wall {};
  gmtime_r(&stamp, &wall);
  char text[32];
  std::strftime(text, sizeof text, "%Y%m%d%H%M%S.000000", &wall);
  // ...and the local zone's offset at that moment (daylight saving
  // included when it is in force then).
  struct tm local = wall;
  local.tm_isdst = -1;
  mktime(&local);
  const int minutes = static_cast<int>(local.tm_gmtoff / 60) % 1000;
  char offset[8];
  std::snprintf(offset, sizeof offset, "%c%03d", minutes < 0 ? '-' : '+',
                minutes < 0 ? -minutes : minutes);
  const std::string dmtf = std::string(text).substr(0, 21) + offset;
  std::memcpy(out, dmtf.c_str(), dmtf.size() + 1);
  return 0;
}

void PH_Fill_LogEntry(LogEntryTexts *out, const sel_record *row) {
  if (!out || !row) return;
  const std::string log = hw::sel_log_id();
  out->LogInstanceID = log.empty() ? nullptr : copy_of(log);
  out->LogName = copy_of("IPMI SEL");
  out->InstanceID = copy_of(std::to_string(row->record_id));
  out->TimeStamp = row->timestamp;
  out->RecordFormat = format_of(row->record_type);
  out->RecordData = row->record_type == kSystemEvent ? copy_of(record_data(*row)) : nullptr;
  out->ElementName = copy_of(element_name(*row));
}
