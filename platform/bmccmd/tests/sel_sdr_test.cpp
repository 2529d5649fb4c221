// The SEL (counts, entries, clearing, policy) and the SDR repository
// (records as bytes, reservations).

#include <cstring>
#include <ctime>
#include <vector>

#include "sim_test.h"

namespace {

// Drives the library's calls over session_ against a simulated BMC seeded from a JSON fixture, and
// compares the replies with what that fixture holds. Expected numbers such as the 20 log entries
// and the sensor names come from it, so a change to the fixture has to be followed here. A test
// that needs another state edits its own copy and calls reseed, after which session_ is usable
// again. Log entries and sensor records are both walked as chains that start at ID 0 and end at
// 0xFFFF.
class BmccmdSelSdrTest : public SimTest {};

TEST_F(BmccmdSelSdrTest, SelCountsInfoAndPolicy) {
  uint16_t count = 0, max = 0;
  uint8_t policy = 9;
  ASSERT_EQ(LIBIPMI_HL_GetNumOfSELEntries(&session_, &count, 30), 0);
  ASSERT_EQ(LIBIPMI_HL_GetMaxPossibleSELEntries(&session_, &max, 30), 0);
  ASSERT_EQ(LIBIPMI_HL_ZOQGetSELPolicy(&session_, &policy, 30), 0);
  EXPECT_EQ(count, 20);
  EXPECT_EQ(max, 512);
  EXPECT_EQ(policy, LIBIPMI_SEL_POLICY_CIRCULAR);
  SELInfo_T info{};
  ASSERT_EQ(IPMICMD_GetSELInfo(&session_, &info, 30), 0);
  EXPECT_EQ(info.Version, 0x51);
  EXPECT_EQ(info.Entries, 20);
  // Free space is in bytes, 16 to an entry: 492 free places give 7872.
  EXPECT_EQ(info.FreeSpace, (512 - 20) * 16);
  EXPECT_EQ(info.AddTimeStamp, 1718871012u) << "2024-06-20T08:10:12Z, the last entry";

  auto fixture = default_fixture();
  fixture["sel"]["policy"] = "linear";
  reseed(fixture);
  ASSERT_EQ(LIBIPMI_HL_ZOQGetSELPolicy(&session_, &policy, 30), 0);
  EXPECT_EQ(policy, LIBIPMI_SEL_POLICY_LINEAR);
}

TEST_F(BmccmdSelSdrTest, SelEntriesWalkInOrder) {
  std::vector<uint16_t> ids;
  uint16_t next = 0x0000;
  GetSELEntryRes_T r{};
  // ID 0 asks for the first entry, and each reply names the one after it. 0xFFFF has to stop the
  // loop before it is sent: as a request it means the last entry and would be answered, as the
  // read after the loop shows.
  while (next != 0xFFFF) {
    GetSELEntryReq_T request{0, next, 0, 0xFF};
    ASSERT_EQ(IPMICMD_GetSELEntry(&session_, &request, &r, 30), 0);
    SELEventRecord_T e;
    // The reply holds raw bytes; copying them out avoids reading the buffer through a pointer of
    // another type or alignment.
    std::memcpy(&e, r.Data, sizeof e);
    ids.push_back(e.RecordID);
    next = r.NextRecordID;
  }
  ASSERT_EQ(ids.size(), 20u);
  EXPECT_EQ(ids.front(), 1);
  EXPECT_EQ(ids.back(), 20);

  GetSELEntryReq_T last{0, 0xFFFF, 0, 0xFF};
  ASSERT_EQ(IPMICMD_GetSELEntry(&session_, &last, &r, 30), 0);
  SELEventRecord_T e;
  std::memcpy(&e, r.Data, sizeof e);
  EXPECT_EQ(e.RecordID, 20);
  EXPECT_EQ(e.SensorType, 0x22);
  EXPECT_EQ(e.SensorNum, 0x73);
  EXPECT_EQ(e.EventDirType, 0x6F);

  GetSELEntryReq_T part{0, 8, 11, 2};  // sensor number and event type of entry 8
  ASSERT_EQ(IPMICMD_GetSELEntry(&session_, &part, &r, 30), 0);
  // Data starts at the offset asked for, so record byte 11 arrives in Data[0]. The byte after it
  // packs two things: 0x81 is bit 7, the direction, over event type 0x01.
  EXPECT_EQ(r.Data[0], 1);
  EXPECT_EQ(r.Data[1], 0x81) << "deassertion of a threshold event";

  // Offset 10 plus 8 bytes ends at 18, past the 16-byte record, and is refused rather than
  // shortened.
  GetSELEntryReq_T beyond{0, 8, 10, 8};
  EXPECT_EQ(IPMICMD_GetSELEntry(&session_, &beyond, &r, 30),
            LIBIPMI_E_COMPLETION(IPMI_CC_PARAM_OUT_OF_RANGE));
  GetSELEntryReq_T missing{0, 99, 0, 0xFF};
  EXPECT_EQ(IPMICMD_GetSELEntry(&session_, &missing, &r, 30),
            LIBIPMI_E_COMPLETION(IPMI_CC_NOT_PRESENT));
  EXPECT_EQ(r.CompletionCode, IPMI_CC_NOT_PRESENT);
}

TEST_F(BmccmdSelSdrTest, AllSelEntriesFillOnlyTheRoomGiven) {
  SELEventRecord_T entries[24]{};
  // count carries the room in and the number of entries written out. The array is zeroed so that
  // entries[2] can show that nothing went past the room of 2.
  uint16_t count = 2;
  ASSERT_EQ(LIBIPMI_HL_ZOQGetSELEntires(&session_, entries, &count, 30), 0);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(entries[1].RecordID, 2);
  EXPECT_EQ(entries[2].RecordID, 0) << "beyond the room: untouched";
  count = 24;
  ASSERT_EQ(LIBIPMI_HL_ZOQGetSELEntires(&session_, entries, &count, 30), 0);
  EXPECT_EQ(count, 20);
  EXPECT_EQ(entries[0].TimeStamp, 1716886800u);
}

TEST_F(BmccmdSelSdrTest, ClearingEmptiesTheSel) {
  ASSERT_EQ(IPMICMD_ClearSEL(&session_, 30), 0);
  // Starts away from 0, so the 0 expected below must come from the call.
  uint16_t count = 99;
  ASSERT_EQ(LIBIPMI_HL_GetNumOfSELEntries(&session_, &count, 30), 0);
  EXPECT_EQ(count, 0);
  SELInfo_T info{};
  ASSERT_EQ(IPMICMD_GetSELInfo(&session_, &info, 30), 0);
  EXPECT_NE(info.EraseTimeStamp, 0u);
  GetSELEntryReq_T first{0, 0, 0, 0xFF};
  GetSELEntryRes_T r{};
  EXPECT_EQ(IPMICMD_GetSELEntry(&session_, &first, &r, 30),
            LIBIPMI_E_COMPLETION(IPMI_CC_NOT_PRESENT));
}

// Events arrive through the command, the tool and the test API alike: each
// takes the next record ID; a full log overwrites its oldest entry or, under
// the linear policy, refuses the event.
TEST_F(BmccmdSelSdrTest, AddedEventsGrowTheSel) {
  // RecordID and TimeStamp stay 0 because the log assigns both; the time is therefore checked only
  // against a clock value taken before the call.
  SELEventRecord_T event{};
  event.RecordType = 0x02;
  event.GeneratorID = 0x20;
  event.EvMRev = 0x04;
  event.SensorType = 0x04;
  event.SensorNum = 15;
  event.EventDirType = 0x01;
  event.EventData1 = 0x52;
  uint16_t id = 0;
  long long before = std::time(nullptr);
  ASSERT_EQ(IPMICMD_AddSELEntry(&session_, &event, &id, 30), 0);
  EXPECT_EQ(id, 21);
  // The tool accepts a sensor type by name, memory becoming 0x0C. Its explicit timestamp of 0 is
  // kept, whereas the 0 in the command's record above is replaced by the current time.
  ASSERT_EQ(run_program("bmcsim-sel", {"add", R"({"sensor_type": "memory", "sensor_number": 96,
      "event_type": "0x6F", "data": [0, 255, 255], "timestamp": 0})"}),
            0);
  int via_api = 0;
  // The direction is folded into bit 7 of the event type: 0x6F with deassertion is stored as 0xEF.
  ASSERT_TRUE(bmcsim::add_sel_event(R"({"sensor_type": 8, "sensor_number": 19,
      "event_type": "0x6F", "direction": "deassertion", "data": [3, 255, 255]})",
                                    &via_api));
  EXPECT_EQ(via_api, 23);

  std::vector<bmcsim::SelEntryBytes> sel;
  ASSERT_TRUE(bmcsim::read_sel(&sel));
  ASSERT_EQ(sel.size(), 23u);
  SELEventRecord_T added[3];
  // Index 20 is the first entry after the seeded ones. The three added entries are adjacent in the
  // vector, so one copy of 48 bytes fetches them.
  std::memcpy(added, &sel[20], sizeof added);
  EXPECT_GE(static_cast<long long>(added[0].TimeStamp), before) << "stamped by the BMC";
  EXPECT_EQ(added[0].SensorNum, 15);
  EXPECT_EQ(added[1].RecordID, 22);
  EXPECT_EQ(added[1].TimeStamp, 0u) << "a given time stays";
  EXPECT_EQ(added[1].SensorType, 0x0C);
  EXPECT_EQ(added[2].EventDirType, 0xEF);
  EXPECT_GE(static_cast<long long>(added[2].TimeStamp), before);
  std::string error;
  EXPECT_FALSE(bmcsim::add_sel_event(R"({"direction": "sideways"})", nullptr, &error));
  EXPECT_NE(error.find("direction"), std::string::npos) << error;
  EXPECT_NE(run_program("bmcsim-sel", {"add", "not json"}), 0);

  // Full: circular overwrites the oldest, linear refuses.
  auto fixture = default_fixture();
  // A limit equal to the seeded entries makes the log full from the start, so the very next event
  // meets the policy.
  fixture["sel"]["max_entries"] = 20;
  reseed(fixture);
  ASSERT_EQ(IPMICMD_AddSELEntry(&session_, &event, &id, 30), 0);
  // Numbering goes on although a place is reused, leaving IDs 2 to 21. The ID is stored low byte
  // first, so byte 0 of the oldest entry is enough to tell it.
  EXPECT_EQ(id, 21);
  ASSERT_TRUE(bmcsim::read_sel(&sel));
  ASSERT_EQ(sel.size(), 20u);
  EXPECT_EQ(sel.front()[0], 2) << "entry 1 was overwritten";
  fixture["sel"]["policy"] = "linear";
  // Reseeding also undoes the overwrite: entries 1 to 20 are back before the refusal is tested.
  reseed(fixture);
  EXPECT_EQ(IPMICMD_AddSELEntry(&session_, &event, &id, 30),
            LIBIPMI_E_COMPLETION(IPMI_CC_OUT_OF_SPACE));
  EXPECT_FALSE(bmcsim::add_sel_event(R"({"sensor_number": 1})"));
  ASSERT_TRUE(bmcsim::read_sel(&sel));
  EXPECT_EQ(sel.size(), 20u);
  EXPECT_EQ(IPMICMD_AddSELEntry(&session_, nullptr, &id, 30), LIBIPMI_E_FAILED);
}

TEST_F(BmccmdSelSdrTest, SdrRecordsDescribeTheSensors) {
  SDRRepositoryInfo_T info{};
  ASSERT_EQ(IPMICMD_GetSDRRepositoryInfo(&session_, &info, 30), 0);
  EXPECT_EQ(info.Version, 0x51);
  const std::size_t sensors = default_fixture()["sensors"].size();
  EXPECT_EQ(info.RecordCount, sensors);
  SDRRepositoryAllocInfo_T alloc{};
  ASSERT_EQ(IPMICMD_GetSDRRepositoryAllocInfo(&session_, &alloc, 30), 0);
  EXPECT_EQ(alloc.AllocUnitSize, 16);
  EXPECT_LT(alloc.NumFreeAllocUnits, alloc.NumAllocUnits);
  EXPECT_EQ(info.FreeSpace, alloc.NumFreeAllocUnits * 16);

  // Type 1 is a full record, used for analog sensors; type 2 is a compact one, used for discrete
  // sensors. The rows must stay in repository order, since the loop follows the chain and not the
  // numbers.
  struct Expected {
    uint8_t type, number;
    const char *name;
  } expected[] = {{1, 1, "CPU0 Temp"},  {1, 2, "Inlet Temp"},  {1, 3, "P12V"},
                  {1, 4, "FAN1"},       {2, 5, "PSU1 Status"}, {2, 6, "CPU0 Status"},
                  {2, 7, "CPU1 Status"}};
  uint16_t id = 0;
  for (const Expected &e : expected) {
    SCOPED_TRACE(e.name);
    uint8_t record[LIBIPMI_MAX_SDR_SIZE];
    // Goes in as the room and comes back as the record's length, so it is set anew for each
    // record.
    uint32_t size = sizeof record;
    uint16_t next = 0;
    ASSERT_EQ(LIBIPMI_HL_GetCompleteSDR(&session_, id, &next, record, &size, 30), 0);
    EXPECT_EQ(record[2], 0x51);
    EXPECT_EQ(record[3], e.type);
    // The length byte leaves out the 5-byte header: the 57-byte record of 'CPU0 Temp' carries 52.
    EXPECT_EQ(record[4], size - 5) << "record length";
    EXPECT_EQ(record[7], e.number);
    // Position of the byte that gives the name's coding and length, with the text right after it.
    // The top two bits mark 8-bit text and the low bits hold the length, so 'P12V' yields 0xC4.
    size_t name_at = e.type == 1 ? 47 : 31;
    EXPECT_EQ(record[name_at], 0xC0 | std::strlen(e.name));
    EXPECT_EQ(std::string(reinterpret_cast<char *>(record) + name_at + 1, size - name_at - 1),
              e.name);
    // One raw count is worth 6 * 10^-2 = 0.06 V, so 200 is 12.0 V and 220 is 13.2 V. K2 fills the
    // upper four bits in two's complement, which turns -2 into 0xE. In 0x1B bits 0, 1, 3 and 4 are
    // set; bits 2 and 5, the non-recoverable thresholds, are clear.
    if (e.number == 3) {  // P12V: M 6, K2 -2, thresholds as raw counts
      EXPECT_EQ(record[24], 6);
      EXPECT_EQ(record[29], 0xE0);
      EXPECT_EQ(record[31], 200) << "nominal 12.0 V";
      EXPECT_EQ(record[37], 220) << "upper critical 13.2 V";
      EXPECT_EQ(record[41], 190) << "lower non-critical 11.4 V";
      EXPECT_EQ(record[18], 0x1B) << "readable thresholds LNC, LC, UNC, UC";
    }
    id = next;
  }
  // The records after these describe the other sensors; the last points nowhere.
  for (std::size_t walked = std::size(expected); walked < sensors && id != 0xFFFF; ++walked) {
    uint8_t record[LIBIPMI_MAX_SDR_SIZE];
    uint32_t size = sizeof record;
    ASSERT_EQ(LIBIPMI_HL_GetCompleteSDR(&session_, id, &id, record, &size, 30), 0);
  }
  EXPECT_EQ(id, 0xFFFF) << "the last record points nowhere";

  uint8_t small[10];
  uint32_t size = sizeof small;
  uint16_t next = 0;
  // The call fails but still reports the size needed, so a caller can try again with enough room:
  // 48 bytes up to the name plus 9 characters make 57.
  EXPECT_EQ(LIBIPMI_HL_GetCompleteSDR(&session_, 1, &next, small, &size, 30),
            LIBIPMI_E_COMPLETION(IPMI_CC_CANNOT_RETURN_BYTES));
  EXPECT_EQ(size, 48u + 9) << "the room a full record of 'CPU0 Temp' needs";
}

TEST_F(BmccmdSelSdrTest, PartialSdrReadsNeedTheCurrentReservation) {
  ReserveSDRRepositoryRes_T first{}, second{};
  ASSERT_EQ(IPMICMD_ReserveSDRRepository(&session_, &first, 30), 0);
  // Three bytes from offset 5 are record bytes 5 to 7, which puts the sensor number, byte 7, in
  // Data[2].
  GetSDRReq_T part{first.ReservationID, 1, 5, 3};
  GetSDRRes_T r{};
  ASSERT_EQ(IPMICMD_GetSDR(&session_, &part, &r, 30), 0);
  EXPECT_EQ(r.Data[2], 1) << "sensor number of record 1";
  EXPECT_EQ(r.NextRecordID, 2);
  // A new reservation cancels the one before, so the very request that just succeeded is refused.
  ASSERT_EQ(IPMICMD_ReserveSDRRepository(&session_, &second, 30), 0);
  EXPECT_NE(second.ReservationID, first.ReservationID);
  EXPECT_EQ(IPMICMD_GetSDR(&session_, &part, &r, 30),
            LIBIPMI_E_COMPLETION(IPMI_CC_RESERVATION_CANCELLED));
  GetSDRReq_T whole{0, 4, 0, 0xFF};
  ASSERT_EQ(IPMICMD_GetSDR(&session_, &whole, &r, 30), 0) << "a read from 0 needs none";
  EXPECT_EQ(r.Data[7], 4);
  GetSDRReq_T missing{0, 77, 0, 0xFF};
  EXPECT_EQ(IPMICMD_GetSDR(&session_, &missing, &r, 30), LIBIPMI_E_COMPLETION(IPMI_CC_NOT_PRESENT));
}

}  // namespace
