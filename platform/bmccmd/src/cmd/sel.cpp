// The System Event Log: counts, policy, entries and clearing.

#include <algorithm>
#include <cstring>

#include "cmd/command.h"
#include "sim/sel_log.h"
#include "sim/state.h"

namespace bmccmd {
namespace {

constexpr uint16_t kFirstEntry = 0x0000;
// Has two meanings: in a request it selects the newest id, in an answer it says that no entry
// follows. A caller walking the log must stop on it, since asking for it again would return the
// last entry once more.
constexpr uint16_t kLastEntry = 0xFFFF;
constexpr uint8_t kSelVersion = 0x51;
constexpr uint8_t kSelOperations = 0x02;  // reserve supported; no delete, no partial add

long long entry_count(Database &db) { return db.integer("SELECT count(*) FROM sel"); }

// The entry a request names (first, last or by id) and the id after it.
bool find_entry(Database &db, uint16_t record_id, bmcsim::Bytes *bytes, uint16_t *next) {
  const char *sql =
      record_id == kFirstEntry  ? "SELECT record_id, bytes FROM sel ORDER BY record_id LIMIT 1"
      : record_id == kLastEntry ? "SELECT record_id, bytes FROM sel ORDER BY record_id DESC LIMIT 1"
                                : "SELECT record_id, bytes FROM sel WHERE record_id = ?";
  bmcsim::Statement s = db.prepare(sql);
  // Only the lookup by id has a placeholder; the first and last queries have no parameter to bind.
  if (record_id != kFirstEntry && record_id != kLastEntry) s.bind(1, record_id);
  if (!s.step()) return false;
  // Uses the id of the row found, because record_id may be one of the two selectors and not a real
  // id.
  long long id = s.integer(0);
  *bytes = s.blob(1);
  // With no higher id, min() still returns a row, holding NULL; that becomes kLastEntry.
  bmcsim::Statement n = db.query("SELECT min(record_id) FROM sel WHERE record_id > ?", id);
  *next = n.step() && !n.is_null(0) ? static_cast<uint16_t>(n.integer(0)) : kLastEntry;
  // An entry of any other length counts as not found, so callers may rely on the size after true.
  // The outputs have already been written by then and mean nothing after false.
  return bytes->size() == sizeof(SELEventRecord_T);
}

}  // namespace
}  // namespace bmccmd

using namespace bmccmd;

int LIBIPMI_HL_GetNumOfSELEntries(IPMISession *session, uint16_t *count, int timeout) {
  return run(__func__, session, timeout, nullptr, [&](Database &db) {
    if (!present(count)) return LIBIPMI_E_FAILED;
    *count = static_cast<uint16_t>(entry_count(db));
    return 0;
  });
}

// The limit is a stored setting, not a property of the table; IPMICMD_GetSELInfo works out the
// free space from the same setting.
int LIBIPMI_HL_GetMaxPossibleSELEntries(IPMISession *session, uint16_t *max, int timeout) {
  return run(__func__, session, timeout, nullptr, [&](Database &db) {
    if (!present(max)) return LIBIPMI_E_FAILED;
    *max = static_cast<uint16_t>(bmcsim::setting(db, "sel_max_entries"));
    return 0;
  });
}

int LIBIPMI_HL_ZOQGetSELPolicy(IPMISession *session, uint8_t *policy, int timeout) {
  return run(__func__, session, timeout, nullptr, [&](Database &db) {
    if (!present(policy)) return LIBIPMI_E_FAILED;
    *policy = static_cast<uint8_t>(bmcsim::setting(db, "sel_policy"));
    return 0;
  });
}

int IPMICMD_ClearSEL(IPMISession *session, int timeout) {
  return run(__func__, session, timeout, nullptr, [&](Database &db) {
    db.run("DELETE FROM sel");
    // Taken from the same clock that stamps added entries, so the erase time and the entries'
    // times can be compared. IPMICMD_GetSELInfo reports it.
    bmcsim::put_setting(db, "sel_last_erase", bmcsim::clock_now(db));
    return 0;
  });
}

int IPMICMD_AddSELEntry(IPMISession *session, const SELEventRecord_T *entry, uint16_t *record_id,
                        int timeout) {
  return run(__func__, session, timeout, nullptr, [&](Database &db) {
    if (!present(entry, record_id)) return LIBIPMI_E_FAILED;
    // Works on a copy: the caller's record is const and doesn't receive the stamp.
    SELEventRecord_T stamped = *entry;
    // The BMC stamps the records that carry a time, by its own clock:
    // system events and the time-stamped OEM records.
    if (stamped.RecordType == 0x02 || (stamped.RecordType >= 0xC0 && stamped.RecordType <= 0xDF))
      stamped.TimeStamp = static_cast<uint32_t>(bmcsim::clock_now(db));
    // No id means that the log did not take the entry; the caller gets an out-of-space code and
    // *record_id stays as it was.
    std::optional<uint16_t> id = bmcsim::append_sel_entry(db, stamped);
    if (!id) return int{IPMI_CC_OUT_OF_SPACE};
    *record_id = *id;
    return 0;
  });
}

int IPMICMD_GetSELInfo(IPMISession *session, SELInfo_T *info, int timeout) {
  return run(__func__, session, timeout, info ? &info->CompletionCode : nullptr, [&](Database &db) {
    if (!present(info)) return LIBIPMI_E_FAILED;
    long long count = entry_count(db);
    // Can be zero or negative, for instance when the limit is set below the number of entries
    // already held; the free space is then given as 0.
    long long room = bmcsim::setting(db, "sel_max_entries") - count;
    *info = SELInfo_T{};
    info->Version = kSelVersion;
    info->Entries = static_cast<uint16_t>(count);
    // Free entries turned into bytes and capped to fit the 16-bit field. With 16-byte records,
    // room for 100 gives 1600, while room for 4096 would be 65536 and wrap to 0 without the cap.
    info->FreeSpace = static_cast<uint16_t>(
        room > 0 ? std::min<long long>(room * sizeof(SELEventRecord_T), 0xFFFE) : 0);
    info->AddTimeStamp = static_cast<uint32_t>(bmcsim::setting(db, "sel_last_add"));
    info->EraseTimeStamp = static_cast<uint32_t>(bmcsim::setting(db, "sel_last_erase"));
    info->OperationSupport = kSelOperations;
    return 0;
  });
}

int IPMICMD_GetSELEntry(IPMISession *session, GetSELEntryReq_T *request, GetSELEntryRes_T *response,
                        int timeout) {
  return run(__func__, session, timeout, response ? &response->CompletionCode : nullptr,
             [&](Database &db) {
               if (!present(request, response)) return LIBIPMI_E_FAILED;
               bmcsim::Bytes entry;
               uint16_t next = kLastEntry;
               if (!find_entry(db, request->RecordID, &entry, &next))
                 return int{IPMI_CC_NOT_PRESENT};
               size_t offset = request->Offset;
               // 0xFF asks for the rest of the entry. The min keeps the unsigned subtraction from
               // wrapping: at offset 20 of a 16-byte entry the size becomes 0, and the check below
               // then refuses it because 20 + 0 is past the end.
               size_t size = request->Size == 0xFF ? entry.size() - std::min(offset, entry.size())
                                                   : request->Size;
               // The only bound on the copy. It is enough as long as response->Data can hold a
               // whole SELEventRecord_T, the length find_entry insists on.
               if (offset + size > entry.size()) return int{IPMI_CC_PARAM_OUT_OF_RANGE};
               *response = GetSELEntryRes_T{};
               response->NextRecordID = next;
               std::memcpy(response->Data, entry.data() + offset, size);
               return 0;
             });
}

// `count` is the room in `entries` on entry and the number written on return.
int LIBIPMI_HL_ZOQGetSELEntires(IPMISession *session, SELEventRecord_T *entries, uint16_t *count,
                                int timeout) {
  return run(__func__, session, timeout, nullptr, [&](Database &db) {
    if (!present(entries, count)) return LIBIPMI_E_FAILED;
    std::vector<SELEventRecord_T> all = bmcsim::sel_entries(db);
    // With room for 10 and 25 entries in the log, the first 10 are copied and the call still
    // succeeds; the full number comes from LIBIPMI_HL_GetNumOfSELEntries. The result can't exceed
    // *count, so the cast loses nothing.
    uint16_t written = static_cast<uint16_t>(std::min<std::size_t>(*count, all.size()));
    std::copy_n(all.begin(), written, entries);
    *count = written;
    return 0;
  });
}
