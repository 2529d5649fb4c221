// The BMC's identity, host power and chassis status, seen in this process
// and in another one.

#include <cstdlib>
#include <cstring>
#include <memory>
#include <sstream>
#include <vector>

#include "sim_test.h"

namespace {

// Sends identity, power, status and inventory commands on the fixture's session and compares the
// replies with the seeded values. Where a reply alone proves too little, state_int reads the
// chassis table directly, so a command must have changed the stored state and not just answered
// well. Some tests also drive the same BMC from bmccmd-call processes, which open sessions of
// their own and meet this process only in the stored state.
class BmccmdChassisTest : public SimTest {};

TEST_F(BmccmdChassisTest, DeviceIdRawReplyHoldsTheFixturesIdentity) {
  GetDevIDRes_T r{};
  ASSERT_EQ(IPMICMD_GetDeviceID(&session_, &r, 30), 0);
  EXPECT_EQ(r.CompletionCode, 0);
  EXPECT_EQ(r.DeviceID, 32);
  EXPECT_EQ(r.DeviceRevision, 1);
  EXPECT_EQ(r.FirmwareRevision1, 2);
  // The minor revision is BCD, so 0x14 reads as 14, not 20.
  EXPECT_EQ(r.FirmwareRevision2, 0x14);
  EXPECT_EQ(r.IPMIVersion, 0x02);
  EXPECT_EQ(r.AdditionalDeviceSupport, 0xBF);
  // IDs come least significant byte first: D9 7E 00 is 0x007ED9 = 32473.
  EXPECT_EQ(r.ManufacturerID[0] | r.ManufacturerID[1] << 8 | r.ManufacturerID[2] << 16, 32473);
  EXPECT_EQ(r.ProductID[0] | r.ProductID[1] << 8, 0x0C3A);
  EXPECT_EQ(r.AuxFirmwareRevision[0], 7);
}

TEST_F(BmccmdChassisTest, DeviceIdTextIsTheRawReplyInHexadecimal) {
  GetDevIDRes_T r{};
  ASSERT_EQ(IPMICMD_GetDeviceID(&session_, &r, 30), 0);
  // Exactly the documented room, so the sanitizer sees any overrun.
  auto text = std::make_unique<char[]>(LIBIPMI_DEVICE_ID_TEXT_SIZE);
  ASSERT_EQ(LIBIPMI_HL_GetDeviceID(&session_, text.get(), 30), 0);
  // Sixteen two-digit values with a separator between neighbours: 16 * 2 + 15 = 47 characters.
  EXPECT_EQ(std::strlen(text.get()), 47u);
  std::istringstream in(text.get());
  const auto *raw = reinterpret_cast<const uint8_t *>(&r);
  // The reply is walked as plain bytes in structure order, so value 0 is the completion code and
  // the device ID comes after it.
  for (size_t i = 0; i < sizeof r; ++i) {
    std::string value;
    in >> value;
    EXPECT_EQ(std::strtol(value.c_str(), nullptr, 16), raw[i]) << "value " << i;
  }
}

TEST_F(BmccmdChassisTest, ChassisStatusReportsPowerAndRestorePolicy) {
  ChassisStatus_T status{};
  ASSERT_EQ(LIBIPMI_HL_GetChassisStatus(&session_, 30, &status), 0);
  // Bit 0 is the power and bits 5 and 6 the restore policy, here 1: 1 << 5 | 1 = 0x21.
  EXPECT_EQ(status.CurrentPowerState, 0x21) << "powered, restore policy 'previous'";
  EXPECT_EQ(status.LastPowerEvent, 0x10);
  EXPECT_EQ(status.MiscChassisState, 0);
}

TEST_F(BmccmdChassisTest, PowerCommandsChangeTheStoredState) {
  using Command = int (*)(IPMISession *, int);
  const int refused = LIBIPMI_E_COMPLETION(IPMI_CC_ILLEGAL_IN_STATE);
  // One row is one command from one starting state. Off and soft off succeed on a host that is
  // already off, while cycle, reset and diagnostic interrupt need a running host and are refused
  // otherwise.
  struct Case {
    const char *name;
    bool on_before;
    Command command;
    int result;
    bool on_after;
    const char *counter;  // column that counts the action, or nullptr
  } cases[] = {
      {"power up when off", false, LIBIPMI_HL_PowerUp, 0, true, nullptr},
      {"power up when on", true, LIBIPMI_HL_PowerUp, 0, true, nullptr},
      {"power off", true, LIBIPMI_HL_PowerOff, 0, false, nullptr},
      {"power off when off", false, LIBIPMI_HL_PowerOff, 0, false, nullptr},
      {"soft off", true, LIBIPMI_HL_SoftOff, 0, false, nullptr},
      {"soft off when off", false, LIBIPMI_HL_SoftOff, 0, false, nullptr},
      {"power cycle", true, LIBIPMI_HL_PowerCycle, 0, true, "power_cycles"},
      {"power cycle when off", false, LIBIPMI_HL_PowerCycle, refused, false, "power_cycles"},
      {"hard reset", true, LIBIPMI_HL_HardReset, 0, true, "hard_resets"},
      {"hard reset when off", false, LIBIPMI_HL_HardReset, refused, false, "hard_resets"},
      {"diagnostic interrupt", true, LIBIPMI_HL_DiagInt, 0, true, "diag_interrupts"},
      {"diagnostic interrupt when off", false, LIBIPMI_HL_DiagInt, refused, false,
       "diag_interrupts"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // PowerUp and PowerOff succeed in either state, as the first four rows check, so they can set
    // the starting state whatever the row before left behind.
    ASSERT_EQ(c.on_before ? LIBIPMI_HL_PowerUp(&session_, 30) : LIBIPMI_HL_PowerOff(&session_, 30),
              0);
    // Rows share the counters, so each compares with the value read just before its command rather
    // than with a fixed number.
    long long count =
        c.counter ? state_int(std::string("SELECT ") + c.counter + " FROM chassis") : 0;
    EXPECT_EQ(c.command(&session_, 30), c.result);
    ChassisStatus_T status{};
    ASSERT_EQ(LIBIPMI_HL_GetChassisStatus(&session_, 30, &status), 0);
    // Only bit 0 is compared, because the restore policy shares the byte.
    EXPECT_EQ((status.CurrentPowerState & 1) != 0, c.on_after);
    if (c.counter) {
      // A refused action must not be counted: the counter moves by 1 on result 0 and stays put on
      // any other.
      EXPECT_EQ(state_int(std::string("SELECT ") + c.counter + " FROM chassis"),
                count + (c.result == 0 ? 1 : 0));
    }
  }
}

TEST_F(BmccmdChassisTest, APowerChangeIsSeenByAnotherProcess) {
  // The exit status of power-state is the answer itself, so 1 means powered here, while power-off
  // exits 0 for success.
  ASSERT_EQ(run_program("bmccmd-call", {"power-state"}), 1);
  ASSERT_EQ(run_program("bmccmd-call", {"power-off"}), 0);
  ChassisStatus_T status{};
  ASSERT_EQ(LIBIPMI_HL_GetChassisStatus(&session_, 30, &status), 0);
  EXPECT_EQ(status.CurrentPowerState & 1, 0) << "changed by the other process";
  ASSERT_EQ(LIBIPMI_HL_PowerUp(&session_, 30), 0);
  EXPECT_EQ(run_program("bmccmd-call", {"power-state"}), 1) << "changed by this process";
}

TEST_F(BmccmdChassisTest, ProcessesSideBySideLoseNoChange) {
  constexpr int kProcesses = 4, kCycles = 25;
  std::vector<int> pids;
  for (int i = 0; i < kProcesses; ++i)
    pids.push_back(start_program("bmccmd-call", {"cycle", std::to_string(kCycles)}));
  // This process cycles while the children may still be running, so up to five writers compete for
  // one counter. An increment split into a separate read and write could lose updates and end
  // below (4 + 1) * 25 = 125.
  for (int i = 0; i < kCycles; ++i) ASSERT_EQ(LIBIPMI_HL_PowerCycle(&session_, 30), 0);
  // The counter is final only after every child has exited, so the waits come before the query.
  for (int pid : pids) EXPECT_EQ(wait_program(pid), 0);
  EXPECT_EQ(state_int("SELECT power_cycles FROM chassis"), (kProcesses + 1) * kCycles);
}

TEST_F(BmccmdChassisTest, FruInventoryIsInTheIpmiFormat) {
  std::vector<uint8_t> fru(512);
  uint32_t size = static_cast<uint32_t>(fru.size());
  ASSERT_EQ(LIBIPMI_HL_GetFRUData(&session_, 0, fru.data(), &size, 30), 0);
  ASSERT_GT(size, 8u);
  ASSERT_LE(size, fru.size());
  unsigned sum = 0;
  for (int i = 0; i < 8; ++i) sum += fru[i];
  EXPECT_EQ(sum % 256, 0u) << "common header checksum";
  // The header gives area offsets in units of 8 bytes, so a header byte of 1 means offset 8.
  size_t board = fru[3] * 8u, product = fru[4] * 8u;
  ASSERT_LT(board, size);
  ASSERT_LT(product, size);
  for (size_t area : {board, product}) {
    unsigned area_sum = 0;
    // The second byte of an area is its length, again in units of 8 bytes. The checksum byte lies
    // within that length and brings the sum to 0 modulo 256.
    for (size_t i = 0; i < fru[area + 1] * 8u; ++i) area_sum += fru[area + i];
    EXPECT_EQ(area_sum % 256, 0u) << "area checksum at " << area;
  }
  std::string bytes(fru.begin(), fru.begin() + size);
  EXPECT_NE(bytes.find("Example Systems"), std::string::npos);
  EXPECT_NE(bytes.find("SRV2403040017"), std::string::npos);

  uint8_t small[8];
  uint32_t room = sizeof small;
  ASSERT_EQ(LIBIPMI_HL_GetFRUData(&session_, 0, small, &room, 30), 0);
  EXPECT_EQ(room, size) << "reports the whole size, copies only the room";
  EXPECT_EQ(std::memcmp(small, fru.data(), sizeof small), 0);
  // room now holds the whole size, which fits in fru, so the refusal is about FRU 3 and not about
  // a short buffer.
  EXPECT_EQ(LIBIPMI_HL_GetFRUData(&session_, 3, fru.data(), &room, 30),
            LIBIPMI_E_COMPLETION(IPMI_CC_NOT_PRESENT));
}

}  // namespace
