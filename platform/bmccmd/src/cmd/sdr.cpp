// The SDR repository: information, reservations and the records as bytes.

#include <algorithm>
#include <cstring>

#include "cmd/command.h"
#include "sim/state.h"

namespace bmccmd {
namespace {

// Stands for "no next record": find_record hands it out after the highest id, which is how a
// caller walking the repository knows to stop.
constexpr uint16_t kLastRecord = 0xFFFF;
constexpr uint8_t kSdrVersion = 0x51;
constexpr uint8_t kSdrOperations = 0x02;  // reserve supported, read only
// Space is accounted in whole units; 256 units of 16 bytes make a repository of 4096 bytes.
constexpr uint16_t kAllocUnit = 16;       // bytes
constexpr uint16_t kAllocUnits = 256;

// Record record_id (0: the first) and the id after it; false when absent.
bool find_record(Database &db, uint16_t record_id, bmcsim::Bytes *bytes, uint16_t *next) {
  // Id 0 is a request for the lowest stored id and is never looked up as an id itself.
  bmcsim::Statement s =
      record_id == 0 ? db.query("SELECT record_id, bytes FROM sdr ORDER BY record_id LIMIT 1")
                     : db.query("SELECT record_id, bytes FROM sdr WHERE record_id = ?", record_id);
  if (!s.step()) return false;
  // The search for the next record starts from the id found, not from record_id. For a request of
  // 0 that finds record 1, searching above 0 would return record 1 again and the caller's walk
  // would not advance.
  long long id = s.integer(0);
  *bytes = s.blob(1);
  // min() gives a row even when nothing matches, holding NULL, hence the null test besides step().
  // Gaps are skipped: with ids 1 and 4 stored, 1 is followed by 4, and 4 by kLastRecord.
  bmcsim::Statement n = db.query("SELECT min(record_id) FROM sdr WHERE record_id > ?", id);
  *next = n.step() && !n.is_null(0) ? static_cast<uint16_t>(n.integer(0)) : kLastRecord;
  return true;
}

// Rounds each record up to whole units before summing, so the total is more than the byte count
// alone would give: a 40-byte record takes (40 + 15) / 16 = 3 units. The sum over an empty table
// is NULL, which ifnull turns into 0.
long long used_units(Database &db) {
  return db.integer("SELECT ifnull(sum((length(bytes) + ? - 1) / ?), 0) FROM sdr", kAllocUnit,
                    kAllocUnit);
}

}  // namespace
}  // namespace bmccmd

using namespace bmccmd;

int IPMICMD_GetSDRRepositoryInfo(IPMISession *session, SDRRepositoryInfo_T *info, int timeout) {
  // The address of the completion code is formed only for a non-null `info`; the null case then
  // fails inside the command, at present().
  return run(__func__, session, timeout, info ? &info->CompletionCode : nullptr, [&](Database &db) {
    if (!present(info)) return LIBIPMI_E_FAILED;
    *info = SDRRepositoryInfo_T{};
    info->Version = kSdrVersion;
    info->RecordCount = static_cast<uint16_t>(db.integer("SELECT count(*) FROM sdr"));
    // Reported in bytes, though counted in units: with 10 units used, (256 - 10) * 16 = 3936.
    info->FreeSpace = static_cast<uint16_t>((kAllocUnits - used_units(db)) * kAllocUnit);
    info->AddTimeStamp = static_cast<uint32_t>(bmcsim::setting(db, "sdr_last_add"));
    info->EraseTimeStamp = static_cast<uint32_t>(bmcsim::setting(db, "sdr_last_erase"));
    info->OperationSupport = kSdrOperations;
    return 0;
  });
}

int IPMICMD_GetSDRRepositoryAllocInfo(IPMISession *session, SDRRepositoryAllocInfo_T *info,
                                      int timeout) {
  return run(__func__, session, timeout, info ? &info->CompletionCode : nullptr, [&](Database &db) {
    if (!present(info)) return LIBIPMI_E_FAILED;
    uint16_t free_units = static_cast<uint16_t>(kAllocUnits - used_units(db));
    *info = SDRRepositoryAllocInfo_T{};
    info->NumAllocUnits = kAllocUnits;
    info->AllocUnitSize = kAllocUnit;
    info->NumFreeAllocUnits = free_units;
    // Free space is treated as one unbroken block, so the largest block is simply all the free
    // units.
    info->LargestFreeBlock = free_units;
    // Given in allocation units, not bytes; the division rounds down.
    info->MaxRecordSize = LIBIPMI_MAX_SDR_SIZE / kAllocUnit;
    return 0;
  });
}

// There is one reservation id for the whole BMC. Taking a new one replaces the last, so a caller
// still reading a record in parts under the old id is refused by IPMICMD_GetSDR and has to start
// again.
int IPMICMD_ReserveSDRRepository(IPMISession *session, ReserveSDRRepositoryRes_T *response,
                                 int timeout) {
  return run(__func__, session, timeout, response ? &response->CompletionCode : nullptr,
             [&](Database &db) {
               if (!present(response)) return LIBIPMI_E_FAILED;
               // Reservation ids run 1..0xFFFF; 0 is never handed out.
               long long id = bmcsim::setting(db, "sdr_reservation") % 0xFFFF + 1;
               // The stored value is the id last handed out: 0 leads to 1, 0xFFFE to 0xFFFF, and
               // 0xFFFF wraps round to 1. It must be stored, since IPMICMD_GetSDR compares
               // requests with it.
               bmcsim::put_setting(db, "sdr_reservation", id);
               *response = ReserveSDRRepositoryRes_T{};
               response->ReservationID = static_cast<uint16_t>(id);
               return 0;
             });
}

int IPMICMD_GetSDR(IPMISession *session, GetSDRReq_T *request, GetSDRRes_T *response, int timeout) {
  return run(__func__, session, timeout, response ? &response->CompletionCode : nullptr,
             [&](Database &db) {
               if (!present(request, response)) return LIBIPMI_E_FAILED;
               // Only a read that starts inside a record needs the current reservation, as it
               // continues an earlier one. At offset 0 the id in the request is not looked at.
               if (request->Offset != 0 &&
                   request->ReservationID != bmcsim::setting(db, "sdr_reservation"))
                 return int{IPMI_CC_RESERVATION_CANCELLED};
               bmcsim::Bytes record;
               uint16_t next = kLastRecord;
               if (!find_record(db, request->RecordID, &record, &next))
                 return int{IPMI_CC_NOT_PRESENT};
               size_t offset = request->Offset;
               // Must come before the size is worked out: the subtraction below is unsigned and
               // would wrap for an offset past the end. An offset equal to the length passes and
               // can yield zero bytes.
               if (offset > record.size()) return int{IPMI_CC_PARAM_OUT_OF_RANGE};
               // 0xFF asks for the rest of the record: at offset 16 of a 60-byte record that is 44
               // bytes.
               size_t size = request->Size == 0xFF ? record.size() - offset : request->Size;
               // A read that overruns the record or the response's data field is refused, not
               // shortened. This also holds for 0xFF when the rest of the record is longer than
               // the field.
               if (offset + size > record.size() || size > sizeof response->Data)
                 return int{IPMI_CC_PARAM_OUT_OF_RANGE};
               *response = GetSDRRes_T{};
               response->NextRecordID = next;
               std::memcpy(response->Data, record.data() + offset, size);
               return 0;
             });
}

// `size` works both ways: on entry it is the room in `record`, on return the length of the stored
// record.
int LIBIPMI_HL_GetCompleteSDR(IPMISession *session, uint16_t record_id, uint16_t *next_record_id,
                              uint8_t *record, uint32_t *size, int timeout) {
  return run(__func__, session, timeout, nullptr, [&](Database &db) {
    if (!present(next_record_id, record, size)) return LIBIPMI_E_FAILED;
    bmcsim::Bytes bytes;
    uint16_t next = kLastRecord;
    if (!find_record(db, record_id, &bytes, &next)) return int{IPMI_CC_NOT_PRESENT};
    // The room is saved before *size is overwritten. The length is set even when the buffer is too
    // small, so the caller can retry with enough space; the record and the next id are left
    // untouched in that case.
    uint32_t room = *size;
    *size = static_cast<uint32_t>(bytes.size());
    if (room < bytes.size()) return int{IPMI_CC_CANNOT_RETURN_BYTES};
    std::memcpy(record, bytes.data(), bytes.size());
    *next_record_id = next;
    return 0;
  });
}
