// CIM_TimeService: the BMC's time service, one built-in instance scoped to
// the BMC ("BMC Time Service"), and its method ManageTime, which reads the
// BMC's date, time and UTC offset ("date -R") or sets the BMC's time zone
// (IPMI) and then its local time (date).
//
// How it departs from the family and the job protocol:
// - ManageTime records its job "TimeService-ManageTime" as every
//   state-changing method does, but answers ReturnValue 0 or 4 and hands
//   out no "Job" reference, and its argument checks fail the job rather
//   than prevent it; so it runs the job steps itself instead of through
//   cw::run_under_job.  The result is closed on every path.
// - The ManagedElement must name the BMC, and the object manager must
//   associate it with the service through CIM_ServiceAffectsElement.
// - A time to set is checked whole before anything changes: its six fields
//   digits only, a date that exists (month 1-12, day 1 to the month's last),
//   a valid time of day and an offset of -720 to 720 minutes in steps of 30.
//   date runs without a shell, with a fixed argument vector.  When date
//   then fails, the time zone it was preceded by is set back to the BMC's
//   former one, so a refused time changes nothing (when the former zone
//   could be read: an unreadable one does not stop the new zone being set).

#include "TimeService.h"

#include <strings.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "ClassModule.h"
#include "JobService.h"
#include "ScopedAccess.h"
#include "SystemHelpers.h"
#include "bmc/command.h"
#include "hookgate.h"

namespace {

struct TimeServiceRecord {
  char SystemCreationClassName[256];
  char CreationClassName[256];
  char SystemName[256];
  char Name[256];
  char ElementName[256];
};
using R = TimeServiceRecord;

int enumerate_time_service(R **array, int *count, int keys_only) {
  char system_name[256];
  if (PH_GetSPSystemName(system_name) != 0) return -1;
  R *r = cw::append_records(array, count, 1);
  if (!r) return -1;
  cw::copy_text(r->SystemCreationClassName, "CIM_SPComputerSystem");
  cw::copy_text(r->CreationClassName, "CIM_TimeService");
  cw::copy_text(r->SystemName, system_name);
  cw::copy_text(r->Name, "BMC Time Service");
  if (!keys_only) cw::copy_text(r->ElementName, "BMC Time Service");
  return 0;
}

CMPIStatus invoke(const CMPIBroker *b, CMPIMethodMI *, const CMPIContext *ctx,
                  const CMPIObjectPath *op, const char *method, const CMPIArgs *in,
                  const CMPIResult *result, CMPIArgs *out) {
  CMPIString *keys[std::size(sys::kScopedKeyNames)] = {};
  CMPIStatus st{CMPI_RC_OK, nullptr};
  if (sys::method_entry(b, op, method, "ManageTime", sys::kScopedKeyNames, keys, &st))
    PH_ManageTime(&st, b, ctx, op, in, result, out);
  return st;
}

constexpr cw::Property<R> kProperties[] = {cw::text<&R::ElementName>("ElementName")};

constexpr cw::ClassSpec<R> kTimeService{
    .cim_class = "CIM_TimeService",
    .keys = cw::scoped_keys<R>,
    .properties = kProperties,
    .records = {.enumerate_all = enumerate_time_service},
    .overrides = {.invoke = invoke},
};

void set_error(char *error, const char *text) {
  if (error) std::snprintf(error, 64, "%s", text);
}

// A number of decimal digits only, or -1.
int number_of(std::string_view text) {
  if (text.empty() || text.size() > 9) return -1;
  int value = 0;
  for (char c : text) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return -1;
    value = value * 10 + (c - '0');
  }
  return value;
}

// A local time of the BMC's clock and its offset from UTC in minutes.
struct LocalTime {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, offset = 0;
};

enum class Read { kOk, kNoStream, kUnreadable, kInvalid };

// The BMC's time from "date -R" ("Tue, 15 Dec 2026 04:44:17 +0530").
Read read_bmc_time(LocalTime *t) {
  FILE *stream = bmc_popen("date -R", "r");
  if (!stream) return Read::kNoStream;
  char line[65] = {};
  std::size_t got = std::fread(line, 1, 64, stream);
  bmc_pclose(stream);
  std::string_view rest(line, got);
  std::string_view field[6];
  int fields = 0;
  while (fields < 6) {
    std::size_t start = rest.find_first_not_of(" \t\n");
    if (start == std::string_view::npos) break;
    rest.remove_prefix(start);
    std::size_t end = rest.find_first_of(" \t\n");
    field[fields++] = rest.substr(0, end);
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end);
  }
  if (fields < 6) return Read::kUnreadable;
  static constexpr const char *kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  t->month = 0;
  for (int m = 0; m < 12; ++m)
    if (field[2].size() == 3 && strncasecmp(field[2].data(), kMonths[m], 3) == 0) t->month = m + 1;
  std::string_view zone = field[5];
  if (t->month == 0 || zone.size() != 5 || (zone[0] != '+' && zone[0] != '-') ||
      number_of(zone.substr(1)) < 0)
    return Read::kUnreadable;
  int hhmm = number_of(zone.substr(1));
  t->offset = (zone[0] == '-' ? -1 : 1) * (hhmm % 100 + hhmm / 100 * 60);
  std::string_view clock = field[4];
  while (!clock.empty() && clock[0] == ':') clock.remove_prefix(1);
  std::size_t c1 = clock.find(':'),
              c2 = c1 == std::string_view::npos ? c1 : clock.find(':', c1 + 1);
  if (c2 == std::string_view::npos) return Read::kInvalid;
  t->day = number_of(field[1]);
  t->year = number_of(field[3]);
  t->hour = number_of(clock.substr(0, c1));
  t->minute = number_of(clock.substr(c1 + 1, c2 - c1 - 1));
  t->second = number_of(clock.substr(c2 + 1));
  if (t->year < 0 || ValidateDate(t->year, t->month, t->day) != 0 ||
      ValidateTime(t->hour, t->minute, t->second) != 0)
    return Read::kInvalid;
  return Read::kOk;
}

// Reads one in-argument; false when the broker reports it missing.
bool argument(const CMPIArgs *in, const char *name, CMPIData *data) {
  if (!in) return false;
  CMPIStatus rc{CMPI_RC_OK, nullptr};
  *data = in->ft->getArg(in, name, &rc);
  return rc.rc == CMPI_RC_OK;
}

// The work of ManageTime; false with *st set when it fails.
bool manage_time(const CMPIBroker *b, const CMPIContext *ctx, const CMPIObjectPath *op,
                 const CMPIArgs *in, CMPIArgs *out, CMPIStatus *st) {
  auto fail = [&](CMPIrc rc, const char *message) {
    *st = cw::status(b, rc, message);
    return false;
  };
  CMPIData request{}, element{}, time_data{};
  unsigned char get = 0;
  if (!argument(in, "GetRequest", &request) || (request.state & CMPI_nullValue) ||
      GetBoolValue(request, &get) != 0)
    return fail(CMPI_RC_ERR_INVALID_PARAMETER, "Invalid Parameter GetRequest");
  if (!argument(in, "ManagedElement", &element) || element.type != CMPI_ref ||
      (element.state & CMPI_nullValue) || !element.value.ref)
    return fail(CMPI_RC_ERR_FAILED, "Invalid Parameter ManagedElement");
  if (ValidateManagedElement(b, ctx, op, element.value.ref) != 0)
    return fail(CMPI_RC_ERR_FAILED, "Invalid  Parameter ManagedElement");
  char error[64] = "";
  if (get) {
    CMPIDateTime *now = nullptr;
    if (GetTimeDateData(b, &now, error) != 0)
      return fail(CMPI_RC_ERR_FAILED, error[0] ? error : "Unable to get date/time info");
    CMPIValue v;
    v.dateTime = now;
    if (out) out->ft->addArg(out, "TimeData", &v, CMPI_dateTime);
    return true;
  }
  if (!argument(in, "TimeData", &time_data) || time_data.type != CMPI_dateTime)
    return fail(CMPI_RC_ERR_FAILED, "Invalid Parameter TimeData");
  if (SetTimeDateData(b, time_data, error) != 0)
    return fail(CMPI_RC_ERR_FAILED, error[0] ? error : "Unable to set date/time info");
  return true;
}

}  // namespace

CLASS_MODULE_WITHOUT_FILL(TimeService, kTimeService)

int PH_ManageTime(CMPIStatus *status, const CMPIBroker *b, const CMPIContext *ctx,
                  const CMPIObjectPath *op, const CMPIArgs *in, const CMPIResult *result,
                  CMPIArgs *out) {
  CMPIStatus st{CMPI_RC_OK, nullptr};
  CMPIUint32 return_value = 4;
  cw::guarded(
      [&] {
        CMPIString *ns = op ? op->ft->getNameSpace(op, nullptr) : nullptr;
        CMPIStatus rc{CMPI_RC_OK, nullptr};
        CMPIObjectPath *job = b->eft->newObjectPath(
            b, ns ? ns->ft->getCharPtr(ns, nullptr) : nullptr, "CIM_ConcreteJob", &rc);
        char id[64] = {};
        if (!job || rc.rc != CMPI_RC_OK) {
          st = cw::status(b, CMPI_RC_ERR_FAILED, "Create CMPIObjectPath failed.");
        } else if (PH_CreateJobInstance("TimeService-ManageTime", id, 4, "2") == 0) {
          char operational[16];
          if (manage_time(b, ctx, op, in, out, &st)) {
            return_value = 0;
            std::snprintf(operational, sizeof operational, "%d,%d", 17, 2);
            PH_ModifyConcreteJob(id, 7, operational);
          } else {
            std::snprintf(operational, sizeof operational, "%d,%d", 17, 6);
            PH_ModifyConcreteJob(id, 10, operational);
            PH_CreateErrorInstance(id);
          }
          job->ft->addKey(job, "InstanceID", reinterpret_cast<const CMPIValue *>(id), CMPI_chars);
        }
      },
      [&] {
        st = CMPIStatus{CMPI_RC_ERR_FAILED, nullptr};
      });
  if (result) {
    CMPIValue v;
    v.uint32 = return_value;
    result->ft->returnData(result, &v, CMPI_uint32);
    result->ft->returnDone(result);
  }
  if (status) *status = st;
  return st.rc == CMPI_RC_OK ? 0 : -1;
}

int GetTimeDateData(const CMPIBroker *b, CMPIDateTime **time, char *error) {
  if (!b || !time) return -1;
  LocalTime t;
  switch (read_bmc_time(&t)) {
    case Read::kOk:
      break;
    case Read::kNoStream:
      set_error(error, "Error in opening the process stream");
      return -1;
    case Read::kUnreadable:
      return -1;
    case Read::kInvalid:
      set_error(error, "Invalid date/time value");
      return -1;
  }
  char text[96];  // 25 characters for every valid time
  std::snprintf(text, sizeof text, "%04d%02d%02d%02d%02d%02d.000000%c%03d", t.year, t.month, t.day,
                t.hour, t.minute, t.second, t.offset < 0 ? '-' : '+', std::abs(t.offset));
  CMPIStatus rc{CMPI_RC_OK, nullptr};
  *time = b->eft->newDateTimeFromChars(b, text, &rc);
  return rc.rc == CMPI_RC_OK && *time ? 0 : -1;
}

int SetTimeDateData(const CMPIBroker *b, CMPIData time_data, char *error) {
  CMPIDateTime *dt = nullptr;
  if (!b || GetDateTimeValue(b, nullptr, time_data, &dt) != 0) {
    set_error(error, "Error in date/time retrieval");
    return -1;
  }
  CMPIStatus rc{CMPI_RC_OK, nullptr};
  CMPIString *form = dt->ft->getStringFormat(dt, &rc);
  const char *form_text =
      rc.rc == CMPI_RC_OK && form ? form->ft->getCharPtr(form, nullptr) : nullptr;
  if (!form_text) return -1;
  std::string_view text(form_text, ::strnlen(form_text, 63));
  int offset = 0;
  if (std::size_t plus = text.find('+'); plus != std::string_view::npos)
    offset = static_cast<int>(std::strtol(form_text + plus + 1, nullptr, 10));
  else if (std::size_t minus = text.find('-'); minus != std::string_view::npos)
    offset = -static_cast<int>(std::strtol(form_text + minus + 1, nullptr, 10));
  else {
    set_error(error, "Invalid DateTime value");  // an interval
    return -1;
  }
  // yyyymmddhhmmss: each field digits only.
  int field[6];
  static constexpr std::size_t kAt[] = {0, 4, 6, 8, 10, 12}, kWidth[] = {4, 2, 2, 2, 2, 2};
  bool valid = text.size() >= 14;
  for (int i = 0; valid && i < 6; ++i)
    valid = (field[i] = number_of(text.substr(kAt[i], kWidth[i]))) >= 0;
  if (!valid || ValidateDate(field[0], field[1], field[2]) != 0 ||
      ValidateTime(field[3], field[4], field[5]) != 0 || ValidateTimeZone(offset) != 0) {
    set_error(error, "Invalid date/time value");
    return -1;
  }
  // The zone in force now, to set back should date refuse the time; when it
  // cannot be read the zone is still set, and stays so if date fails.
  LocalTime before;
  const bool restorable = read_bmc_time(&before) == Read::kOk;
  if (SetTimezone(offset) != 0) {
    set_error(error, "Unable to set the TimeZone");
    return -1;
  }
  char setting[64];  // MMDDhhmmYYYY.ss
  std::snprintf(setting, sizeof setting, "%02d%02d%02d%02d%04d.%02d", field[1], field[2], field[3],
                field[4], field[0], field[5]);
  const char *argv[] = {"date", setting, nullptr};
  if (bmc_run(argv) != 0) {
    if (restorable) SetTimezone(before.offset);
    set_error(error, "Unable to set the time");
    return -1;
  }
  return 0;
}

int GetDateTimeValue(const CMPIBroker *b, const CMPIContext *, CMPIData data, CMPIDateTime **time) {
  if (!b || !time || (data.state & CMPI_nullValue)) return -1;
  if (data.type == CMPI_dateTime) {
    *time = data.value.dateTime;
    return *time ? 0 : -1;
  }
  const char *text = data.type == CMPI_string && data.value.string
                         ? data.value.string->ft->getCharPtr(data.value.string, nullptr)
                         : nullptr;
  if (!text) return -1;
  const bool signed_offset = std::strpbrk(text, "+-") != nullptr;
  CMPIStatus rc{CMPI_RC_OK, nullptr};
  if (std::strstr(text, ":000") && !signed_offset) {
    // ddddddddhhmmss: days, hours, minutes and seconds of an interval.
    std::string_view interval(text);
    int days = interval.size() >= 14 ? number_of(interval.substr(0, 8)) : -1;
    int hours = days >= 0 ? number_of(interval.substr(8, 2)) : -1;
    int minutes = hours >= 0 ? number_of(interval.substr(10, 2)) : -1;
    int seconds = minutes >= 0 ? number_of(interval.substr(12, 2)) : -1;
    if (seconds < 0) return -1;
    CMPIUint64 micros = static_cast<CMPIUint64>(days) * 86400000000ULL +
                        static_cast<CMPIUint64>(hours) * 3600000000ULL +
                        static_cast<CMPIUint64>(minutes) * 60000000ULL +
                        static_cast<CMPIUint64>(seconds) * 1000000ULL;
    *time = b->eft->newDateTimeFromBinary(b, micros, 1, &rc);
  } else if (signed_offset) {
    *time = b->eft->newDateTimeFromChars(b, text, &rc);
  } else {
    return -1;
  }
  return rc.rc == CMPI_RC_OK && *time ? 0 : -1;
}

int SetTimezone(int offset) {
  cw::Session session;
  if (!session.open()) return -1;
  int minutes = std::abs(offset);
  char zone[64];
  if (minutes % 60 == 0)
    std::snprintf(zone, sizeof zone, "GMT%c%d", offset < 0 ? '-' : '+', minutes / 60);
  else
    std::snprintf(zone, sizeof zone, "GMT%c%d:%02d", offset < 0 ? '-' : '+', minutes / 60,
                  minutes % 60);
  return CIM_SetTimeZone(session.get(), zone, 30) == 0 ? 0 : -1;
}

int ValidateDate(int year, int month, int day) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12 || day < 1) return -1;
  bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  int last = month == 2 && leap ? 29 : kDays[month - 1];
  return day <= last ? 0 : -1;
}

int ValidateTime(int hour, int minute, int second) {
  return static_cast<unsigned>(hour) <= 23 && minute >= 0 && minute <= 59 && second >= 0 &&
                 second <= 59
             ? 0
             : -1;
}

int ValidateTimeZone(int offset) {
  return offset >= -720 && offset <= 720 && offset % 30 == 0 ? 0 : -1;
}

int ValidateManagedElement(const CMPIBroker *b, const CMPIContext *ctx,
                           const CMPIObjectPath *time_service, const CMPIObjectPath *element) {
  if (!b || !time_service || !element) return -1;
  char bmc[256];
  if (PH_GetSPSystemName(bmc) != 0) return -1;
  CMPIStatus rc{CMPI_RC_OK, nullptr};
  CMPIString *cls = element->ft->getClassName(element, &rc);
  const char *cls_text = rc.rc == CMPI_RC_OK && cls ? cls->ft->getCharPtr(cls, nullptr) : nullptr;
  CMPIData name = element->ft->getKey(element, "Name", &rc);
  const char *name_text = rc.rc == CMPI_RC_OK && name.type == CMPI_string && name.value.string
                              ? name.value.string->ft->getCharPtr(name.value.string, nullptr)
                              : nullptr;
  if (!cls_text || !name_text || std::strcmp(name_text, bmc) != 0) return -1;
  CMPIEnumeration *associated = b->bft->associatorNames(
      b, ctx, time_service, "CIM_ServiceAffectsElement", cls_text, nullptr, nullptr, &rc);
  bool answered = rc.rc == CMPI_RC_OK && associated;
  if (associated) associated->ft->release(associated);
  return answered ? 0 : -1;
}
