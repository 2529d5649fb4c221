// The sensor helpers called directly on hand-made records and SDR rows:
// possible and current states of discrete and threshold sensors, the texts
// of both classes, the reading conversion and the threshold lists, and rows
// whose texts are not terminated or whose codes lie outside the tables.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "SensorRecord.h"
#include "SensorTables.h"

namespace {

// The list is walked until its first null pointer, so the record needs a null entry after its last
// text. A zeroed record gives an empty vector, which is how the tests express a sensor for which
// no states were written.
std::vector<std::string> states(const SensorRecord &r) {
  std::vector<std::string> v;
  for (char *const *p = r.PossibleStates; *p; ++p) v.emplace_back(*p);
  return v;
}

// The record is owned through a plain C deleter, because PH_Fill_PossibleStates_Sensor and the
// fill functions put separately allocated texts into PossibleStates. The deleter frees each slot
// and then the record; unused slots are null, which free accepts.
template <class R>
std::unique_ptr<R, void (*)(R *)> fresh() {
  // Zeroed memory matters here: the deleter frees every slot of PossibleStates, so a slot that no
  // function filled has to be null and not an arbitrary value.
  auto *r = static_cast<R *>(calloc(1, sizeof(R)));
  return {r, [](R *p) {
            for (char *&t : p->PossibleStates) free(t);
            free(p);
          }};
}

TEST(SensorTables, HoldTheirRowsInOrder) {
  EXPECT_STREQ(ipmi_sensor_type_names[4].name, "Fan");
  EXPECT_EQ(ipmi_sensor_type_names[4].default_entity_id, 29);
  EXPECT_STREQ(ipmi_sensor_type_names[44].name, "FRUState");
  EXPECT_EQ(ipmi_cim_Possible_States_Mapping[44].event_reading_type, 12);
  EXPECT_STREQ(sensor_specific_possible_state_mapping[0].text, "General Chassis Intrusion");
  EXPECT_EQ(sensor_specific_possible_state_mapping[192].sensor_type, 44);
  EXPECT_STREQ(sensor_specific_possible_state_mapping[192].text, "FRU Communication Lost");
  EXPECT_STREQ(ipmi_entity_id_mapping[53], "Real Time Clock(RTC)");
  EXPECT_EQ(ipmi_threshold_dmtf_mapping[3], 1);
  // Each row is compared with the one before it, starting at row 1. The comparison is strict on
  // the pair of sensor type and offset, so a repeated pair fails just as a misplaced one does.
  for (int i = 1; i < SENSOR_SPECIFIC_POSSIBLE_STATES; ++i) {
    const auto &a = sensor_specific_possible_state_mapping[i - 1];
    const auto &b = sensor_specific_possible_state_mapping[i];
    EXPECT_TRUE(a.sensor_type < b.sensor_type ||
                (a.sensor_type == b.sensor_type && a.offset < b.offset))
        << "row " << i;
  }
}

// A discrete sensor's PossibleStates and the CurrentState of one reading.
struct DiscreteCase {
  const char *what;
  // SensorType and IPMISensorType are separate codes and both steer the result. With mask 0x3 and
  // state byte 0x02, generic severity gives "transition to Non-Critical from OK" for SensorType 1
  // but "Bad" for SensorType 3.
  uint16_t sensor_type, event_reading_type, ipmi_type, state_mask;
  // The fifth dotted field is the event reading type in hex and the sixth is the state offset the
  // row stands for. In these cases 99 stands for the whole sensor instead of a single offset.
  const char *device_id;
  // The first byte carries offsets 0 to 7, one bit each, and the second carries the offsets from 8
  // on.
  uint8_t state1, state2;
  std::vector<std::string> possible;
  // This need not be one of the possible texts: the case "generic severity with an offset" expects
  // "Good", which its possible list does not hold.
  const char *current;
};

// For a sensor-specific row the offset in DeviceID selects the bit to test. The power supply cases
// have offset 3, so state byte 0x08 (bit 3) gives the Assert text and 0 gives the Deassert text;
// both texts are listed as possible, followed by "Unknown".
TEST(SensorStates, DiscreteSensors) {
  const DiscreteCase cases[] = {
      {"temperature type",
       2,
       3,
       1,
       0x3,
       "32.9.7.0.03.99",
       0x01,
       0,
       {"Good", "Bad", "Unknown"},
       "Unknown"},
      {"generic severity, Other",
       1,
       7,
       18,
       0x3,
       "32.9.7.0.07.99",
       0x02,
       0,
       {"transition to OK", "transition to Non-Critical from OK", "Unknown", "No Events"},
       "transition to Non-Critical from OK"},
      {"generic severity, current",
       3,
       7,
       18,
       0x3,
       "32.9.7.0.07.99",
       0x02,
       0,
       {"Good", "Bad", "Unknown"},
       "Bad"},
      {"generic state, no event, Other",
       1,
       3,
       18,
       0x3,
       "32.9.7.0.03.99",
       0,
       0,
       {"State Deasserted", "State Asserted", "Unknown", "No Events"},
       "No Events"},
      {"generic state, no event",
       6,
       3,
       18,
       0x3,
       "32.9.7.0.03.99",
       0,
       0,
       {"State Deasserted", "State Asserted", "Unknown", "No Events"},
       "Unknown"},
      {"power supply input lost, asserted",
       1,
       0x6F,
       8,
       0x0B,
       "32.5.10.1.6f.3",
       0x08,
       0,
       {"Power Supply input lost (AC/DC) Assert", "Power Supply input lost (AC/DC) Deassert",
        "Unknown"},
       "Power Supply input lost (AC/DC) Assert"},
      {"power supply input lost, clear",
       1,
       0x6F,
       8,
       0x0B,
       "32.5.10.1.6f.3",
       0,
       0,
       {"Power Supply input lost (AC/DC) Assert", "Power Supply input lost (AC/DC) Deassert",
        "Unknown"},
       "Power Supply input lost (AC/DC) Deassert"},
      // States 8-14 arrive in state byte 2: offset 8 is its bit 0, and a
      // state there never stands for offsets 0-7.
      {"memory spare (offset 8), asserted",
       1,
       0x6F,
       12,
       0x1FF,
       "32.9.8.0.6f.8",
       0,
       0x01,
       {"Spare Assert", "Spare Deassert", "Unknown"},
       "Spare Assert"},
      {"memory offset 0, state 8 only",
       1,
       0x6F,
       12,
       0x1FF,
       "32.9.8.0.6f.0",
       0,
       0x01,
       {"Correctable ECC or other correctable memory error Assert",
        "Correctable ECC or other correctable memory error Deassert", "Unknown"},
       "Correctable ECC or other correctable memory error Deassert"},
      {"whole sensor-specific sensor",
       1,
       0x6F,
       7,
       0x81,
       "32.6.3.0.6f.99",
       0x80,
       0,
       {"Unknown"},
       "Unknown"},
      {"generic severity with an offset",
       6,
       7,
       18,
       0x2,
       "32.9.7.0.07.5",
       0x02,
       0,
       {"transition to Non-Critical from OK", "Unknown", "No Events"},
       "Good"},
      {"OEM type", 1, 0x70, 200, 0x1, "32.9.7.0.70.99", 0x01, 0, {"Unknown"}, "Unknown"},
      {"sensor-specific type without states",
       1,
       0x6F,
       200,
       0x1,
       "32.9.7.0.6f.1",
       0x01,
       0,
       {},
       "Unknown"},
      {"sensor number that does not parse", 1, 0x6F, 8, 0x1, "garbage", 0x01, 0, {}, "Unknown"},
  };
  for (const DiscreteCase &c : cases) {
    SCOPED_TRACE(c.what);
    auto r = fresh<SensorRecord>();
    r->SensorType = c.sensor_type;
    r->EventReadingType = c.event_reading_type;
    r->IPMISensorType = c.ipmi_type;
    r->StateMask = c.state_mask;
    // DeviceID has to be set before the two calls below, since the state offset is read from it.
    // The two memory cases have the same codes, mask and state bytes, and only this text makes one
    // assert and the other deassert.
    std::strcpy(r->DeviceID, c.device_id);
    // Finding no states is not a failure: the result is 0 even for the DeviceID that does not
    // parse, and the list then simply stays empty.
    EXPECT_EQ(PH_Fill_PossibleStates_Sensor(r.get()), 0);
    EXPECT_EQ(states(*r), c.possible);
    PH_Get_Sensor_CurrentState(r.get(), c.state1, c.state2);
    EXPECT_STREQ(r->CurrentState, c.current);
  }
}

// Bits 0 to 5 stand for lower non-critical, critical and fatal, then the same three for upper, and
// in these cases the lowest set bit names the state. So 0x18 (bits 3 and 4) is "Upper
// Non-Critical" and 0x24 (bits 2 and 5) is "Lower Fatal". Bits 6 and 7 carry no threshold, so 0xC0
// is "Normal".
TEST(SensorStates, ThresholdSensors) {
  const struct {
    uint8_t status;
    const char *current;
  } cases[] = {{0x18, "Upper Non-Critical"},
               {0x03, "Lower Non-Critical"},
               {0x00, "Normal"},
               {0xC0, "Normal"},
               {0x20, "Upper Fatal"},
               {0x24, "Lower Fatal"}};
  for (const auto &c : cases) {
    auto r = fresh<SensorRecord>();
    EXPECT_EQ(PH_Get_Analog_CurrentState(r.get(), c.status), 0);
    // Without the cast a failure message would print the status byte as a character.
    EXPECT_STREQ(r->CurrentState, c.current) << int(c.status);
  }
}

// Fields that are not set stay zero. The device id is built from the same numbers as the columns,
// with the reading type as two hex digits: number 5, entity 3 and reading type 0x6F give
// "32.5.3.1.6f.99".
compact_sdr compact_row(const char *name, int number, int a, int b, int ert, int type, int entity) {
  compact_sdr row{};
  std::snprintf(row.device_id, sizeof row.device_id, "32.%d.%d.1.%02x.99", number, entity, ert);
  std::snprintf(row.sensor_name, sizeof row.sensor_name, "%s", name);
  row.sensor_number = number;
  row.owner_id = a;
  row.owner_lun = b;
  row.event_reading_type = ert;
  row.ipmi_sensor_type = type;
  row.entity_id = entity;
  row.entity_instance = 1;
  return row;
}

// The bracketed numbers are sensor number, owner id and owner LUN. Caption and description choose
// their type text separately: type 100 leaves the caption empty but is "OEM RESERVED" in the
// description, and reading type 0x70 changes the caption only.
TEST(SensorTexts, CaptionDescriptionAndElementName) {
  const struct {
    const char *what;
    int ert, type, entity;
    const char *caption, *description;
  } cases[] = {
      {"threshold temperature", 1, 1, 3, "Temperature(5.32.0)",
       "T(5.32.0):Temperature for Processor 1"},
      {"sensor-specific OEM type", 0x6F, 200, 3, "OEM Reserved(5.32.0)",
       "T(5.32.0):OEM RESERVED for Processor 1"},
      {"type between the tables and OEM", 1, 100, 3, "", "T(5.32.0):OEM RESERVED for Processor 1"},
      {"OEM reading type", 0x70, 1, 3, "OEM Reserved(5.32.0)",
       "T(5.32.0):Temperature for Processor 1"},
      {"entity outside the table", 1, 1, 60, "Temperature(5.32.0)",
       "T(5.32.0):Temperature for Other 1"},
      {"type above the OEM limit", 1, 300, 3, "OEM Reserved(5.32.0)",
       "T(5.32.0):OEM RESERVED for Processor 1"},
      {"negative type and entity", 1, -5, -1, "", "T(5.32.0):OEM RESERVED for Other 1"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    compact_sdr row = compact_row("T", 5, 32, 0, c.ert, c.type, c.entity);
    auto r = fresh<SensorRecord>();
    PH_Fill_Sensor(r.get(), &row);
    EXPECT_STREQ(r->ElementName, "T(5.32.0)");
    EXPECT_STREQ(r->Caption, c.caption);
    EXPECT_STREQ(r->Description, c.description);
  }
}

// The owner LUN stays 0 from the zeroed row, so 5.0.32 shows the LUN printed before the owner id,
// where a SensorRecord would print 5.32.0.
TEST(SensorTexts, NumericSensorPrintsTheNumbersTheOtherWayRound) {
  full_sdr row{};
  std::strcpy(row.sensor_name, "T");
  row.sensor_number = 5;
  row.owner_id = 32;
  row.event_reading_type = 1;
  row.ipmi_sensor_type = 1;
  row.entity_id = 7;
  row.entity_instance = 2;
  auto r = fresh<NumericSensorRecord>();
  PH_Fill_NumericSensor(r.get(), &row);
  EXPECT_STREQ(r->ElementName, "T(5.0.32)");
  EXPECT_STREQ(r->Caption, "Temperature(5.0.32)");
  EXPECT_STREQ(r->Description, "T(5.0.32):Temperature for System Board 2");
  row.ipmi_sensor_type = 100;
  // A second zeroed record is needed here: in the first one the caption of type 1 would still be
  // present, and an empty text could not show that type 100 writes none. The element name does not
  // depend on the type.
  auto other = fresh<NumericSensorRecord>();
  PH_Fill_NumericSensor(other.get(), &row);
  EXPECT_STREQ(other->ElementName, "T(5.0.32)");
  EXPECT_STREQ(other->Caption, "");
  EXPECT_STREQ(other->Description, "");
}

// The expected value is (M * raw + B * 10^low) * 10^high, where low and high are the two nibbles
// of the exponents byte read as signed 4-bit numbers. For 0xE0 the high nibble is -2, so 6 * 200 =
// 1200 becomes 12.0; for 0x01 the offset 5 becomes 50, and 10 + 50 is 60.
TEST(SensorConversion, FormatsExponentsAndSigns) {
  const struct {
    const char *what;
    int format, m, b, exponents, raw;
    float value;
  } cases[] = {
      {"unsigned, M 2", 0, 2, 0, 0x00, 25, 50.0f},
      {"result exponent -2", 0, 6, 0, 0xE0, 200, 12.0f},
      {"offset with its exponent", 0, 1, 5, 0x01, 10, 60.0f},
      {"negative offset", 0, 1, -40, 0x00, 100, 60.0f},
      {"two's complement", 2, 1, 0, 0x00, 0xFE, -2.0f},
      {"one's complement", 1, 1, 0, 0x00, 0xFE, -1.0f},
      {"two's complement, positive", 2, 1, 0, 0x00, 0x7F, 127.0f},
      {"unknown format keeps the raw value", 3, 2, 7, 0x11, 9, 9.0f},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    auto r = fresh<NumericSensorRecord>();
    // The record carries the conversion factors in fields with other names: the number format in
    // UnitModifier, M in Tolerance, B in Accuracy and both exponents in Resolution.
    r->UnitModifier = c.format;
    r->Tolerance = c.m;
    r->Accuracy = c.b;
    r->Resolution = static_cast<uint32_t>(c.exponents);
    EXPECT_FLOAT_EQ(PH_ConvertRawReading(c.raw, r.get()), c.value);
  }
}

// Mask bits 0 to 5 become the codes 0, 2, 4, 1, 3 and 5, listed in bit order and not in code
// order. Mask 0x09 has bits 0 and 3, hence codes 0 and 1.
TEST(SensorThresholds, MasksGiveTheThresholdListsAndStates) {
  const struct {
    int mask;
    std::vector<int32_t> codes;
    std::vector<std::string> possible;
  } cases[] = {
      {0x09, {0, 1}, {"Lower Non-Critical", "Upper Non-Critical", "Normal", "Unknown"}},
      {0x3F,
       {0, 2, 4, 1, 3, 5},
       {"Lower Non-Critical", "Lower Critical", "Lower Fatal", "Upper Non-Critical",
        "Upper Critical", "Upper Fatal", "Normal", "Unknown"}},
      {0x00, {}, {"Normal", "Unknown"}},
      {0xC0, {}, {"Normal", "Unknown"}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.mask);
    full_sdr row{};
    row.state_mask = c.mask;
    auto r = fresh<NumericSensorRecord>();
    PH_Fill_NumericSensor(r.get(), &row);
    std::vector<int32_t> supported, enabled;
    // The lists end at a negative entry because 0 is itself a valid threshold code.
    for (int i = 0; r->SupportedThresholds[i] >= 0; ++i)
      supported.push_back(r->SupportedThresholds[i]);
    for (int i = 0; r->EnabledThresholds[i] >= 0; ++i) enabled.push_back(r->EnabledThresholds[i]);
    EXPECT_EQ(supported, c.codes);
    EXPECT_EQ(enabled, c.codes);
    // The cast lets states() serve both classes. It holds only while PossibleStates lies at the
    // same offset in both record types.
    EXPECT_EQ(states(*reinterpret_cast<SensorRecord *>(r.get())), c.possible);
    // The lookup returns the position of a code in the list, not the code: with mask 0x3F, code 1
    // is found at index 3.
    for (std::size_t i = 0; i < c.codes.size(); ++i)
      EXPECT_EQ(PH_Get_Index_uint16A(r->EnabledThresholds, c.codes[i]), static_cast<int>(i));
    EXPECT_EQ(PH_Get_Index_uint16A(r->EnabledThresholds, 9), -1);
  }
  const int32_t empty[] = {-1};
  EXPECT_EQ(PH_Get_Index_uint16A(empty, 0), -1);
  // With a count of 0 the two pointers may be null, so they must not be read in that case.
  EXPECT_EQ(IsSkipUnkwonError(nullptr, nullptr, 0), 1);
  EXPECT_EQ(IsSkipUnkwonError("x", "y", 2), 0);
}

// Rows whose every text byte is set (no terminator anywhere) and whose
// codes are out of every table: the record's texts stay within their
// fields and are terminated.
TEST(SensorRobustness, UnterminatedRowsAndCodesOutsideTheTables) {
  auto compact = std::make_unique<compact_sdr>();
  // The fill reaches the integer columns as well, so the type and entity codes are far above the
  // tables while the texts run on without an end.
  std::memset(compact.get(), 'A', sizeof *compact);
  auto r = fresh<SensorRecord>();
  PH_Fill_Sensor(r.get(), compact.get());
  EXPECT_LT(std::strlen(r->ElementName), sizeof r->ElementName);
  EXPECT_LT(std::strlen(r->Description), sizeof r->Description);
  // Equality is stricter than the checks above: the text is cut exactly one byte short of the
  // field, with the terminator in the last byte.
  EXPECT_EQ(std::strlen(r->OtherSensorTypeDescription), sizeof r->OtherSensorTypeDescription - 1);
  EXPECT_EQ(std::strlen(r->RowText), sizeof r->RowText - 1);

  auto full = std::make_unique<full_sdr>();
  // All bits set makes the signed codes -1, which tests the lower end of the table bounds, and
  // sets every bit of the state mask.
  std::memset(full.get(), 0xFF, sizeof *full);
  auto n = fresh<NumericSensorRecord>();
  PH_Fill_NumericSensor(n.get(), full.get());
  EXPECT_LT(std::strlen(n->ElementName), sizeof n->ElementName);
  EXPECT_EQ(std::strlen(n->Caption), 0u) << "type -1 names no caption";
  EXPECT_EQ(n->SupportedThresholds[6], -1) << "at most six thresholds";

  // No reading without a sensor number, and none without a session.
  auto s = fresh<SensorRecord>();
  // Sensor number 999 does not fit the range 0 to 255, so the call has to fail before it needs the
  // null session. It still writes the status list: the -1 in the second slot cannot come from the
  // zeroed record.
  std::strcpy(s->DeviceID, "32.999.1.1.6f.0");
  EXPECT_EQ(PH_Get_CurrentState_Sensor(s.get(), nullptr), -1);
  EXPECT_EQ(s->OperationalStatus[0], 0);
  EXPECT_EQ(s->OperationalStatus[1], -1);
}

}  // namespace
