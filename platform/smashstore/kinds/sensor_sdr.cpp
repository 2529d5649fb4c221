// compact_sdr and full_sdr: the sensor data records the sensor classes read,
// one row per sensor instance, named by its DeviceID.  The two kinds share
// their leading fields, so one list describes both heads.

#include <array>
#include <cstddef>

#include "all_kinds.h"
#include "ops.h"

namespace smashstore::kinds {
namespace {

// Describes the memory layout of the two sensor record types as compile-time field tables and ties
// each table to a store table name. The public calls add no logic of their own: they pass one of
// the two kinds to the generic get_all or get, which work from that description. The assertions
// pin sizes and offsets, so a change to a record that moves a pinned field stops the build instead
// of silently changing the layout callers see.
static_assert(sizeof(compact_sdr) == 3716 && sizeof(full_sdr) == 3788);
static_assert(offsetof(compact_sdr, owner_id) == 260 &&
              offsetof(compact_sdr, sensor_number) == 268);
static_assert(offsetof(compact_sdr, sensor_text) == 288);
static_assert(offsetof(compact_sdr, ipmi_sensor_type) == 544);
static_assert(offsetof(compact_sdr, other_sensor_type_description) == 556);
static_assert(offsetof(compact_sdr, event_reading_type) == 812);
static_assert(offsetof(compact_sdr, state_mask) == 824);
static_assert(offsetof(compact_sdr, sensor_name) == 860);
// The two records agree up to the state mask; at 828 the full record begins its conversion and
// limit fields.
static_assert(offsetof(full_sdr, state_mask) == 824 && offsetof(full_sdr, base_unit) == 828);
static_assert(offsetof(full_sdr, linearization) == 840 && offsetof(full_sdr, m) == 848);
static_assert(offsetof(full_sdr, b) == 856 && offsetof(full_sdr, exponents) == 864);
static_assert(offsetof(full_sdr, nominal_reading) == 872);
static_assert(offsetof(full_sdr, upper_non_recoverable) == 892);
static_assert(offsetof(full_sdr, lower_non_critical) == 912);
// The name comes after the extra fields, so it sits at 932 here against 860 in the compact record.
// The gap of 72 bytes is also the difference between the sizes, 3788 and 3716.
static_assert(offsetof(full_sdr, sensor_name) == 932);

// Must match the number of entries in head_fields: an extra entry fails to compile, but a missing
// one would leave an empty Field at the end of the array. The offsets there are taken from the
// record type given as R, which matters for sensor_name, so one record's table cannot serve the
// other.
constexpr std::size_t kHeadCount = 15;

// The fields both layouts hold at the same offsets.
template <typename R>
consteval std::array<Field, kHeadCount> head_fields() {
  return {{
      field<decltype(R::device_id)>("device_id", offsetof(R, device_id)),
      field<decltype(R::owner_id)>("owner_id", offsetof(R, owner_id)),
      field<decltype(R::owner_lun)>("owner_lun", offsetof(R, owner_lun)),
      field<decltype(R::sensor_number)>("sensor_number", offsetof(R, sensor_number)),
      field<decltype(R::entity_id)>("entity_id", offsetof(R, entity_id)),
      field<decltype(R::entity_instance)>("entity_instance", offsetof(R, entity_instance)),
      field<decltype(R::sensor_text)>("sensor_text", offsetof(R, sensor_text)),
      field<decltype(R::ipmi_sensor_type)>("ipmi_sensor_type", offsetof(R, ipmi_sensor_type)),
      field<decltype(R::cim_sensor_type)>("cim_sensor_type", offsetof(R, cim_sensor_type)),
      field<decltype(R::other_sensor_type_description)>("other_sensor_type_description",
                                                        offsetof(R, other_sensor_type_description)),
      field<decltype(R::event_reading_type)>("event_reading_type", offsetof(R, event_reading_type)),
      field<decltype(R::assertion_mask)>("assertion_mask", offsetof(R, assertion_mask)),
      field<decltype(R::deassertion_mask)>("deassertion_mask", offsetof(R, deassertion_mask)),
      field<decltype(R::state_mask)>("state_mask", offsetof(R, state_mask)),
      field<decltype(R::sensor_name)>("sensor_name", offsetof(R, sensor_name)),
  }};
}

// A compact record has no fields beyond the shared list, so this table is complete as it stands.
constexpr std::array<Field, kHeadCount> kCompactFields = head_fields<compact_sdr>();

using F = full_sdr;
// The column names must match the keys that sensor_sdr_rows writes, such as "exponents" or
// "normal_max". That function gives no value for analog_format, rate_unit or linearization, so its
// rows come without those three.
constexpr Field kFullTail[] = {
    field<decltype(F::base_unit)>("base_unit", offsetof(F, base_unit)),
    field<decltype(F::analog_format)>("analog_format", offsetof(F, analog_format)),
    field<decltype(F::rate_unit)>("rate_unit", offsetof(F, rate_unit)),
    field<decltype(F::linearization)>("linearization", offsetof(F, linearization)),
    field<decltype(F::m)>("m", offsetof(F, m)),
    field<decltype(F::b)>("b", offsetof(F, b)),
    field<decltype(F::exponents)>("exponents", offsetof(F, exponents)),
    field<decltype(F::nominal_reading)>("nominal_reading", offsetof(F, nominal_reading)),
    field<decltype(F::normal_max)>("normal_max", offsetof(F, normal_max)),
    field<decltype(F::normal_min)>("normal_min", offsetof(F, normal_min)),
    field<decltype(F::max_reading)>("max_reading", offsetof(F, max_reading)),
    field<decltype(F::min_reading)>("min_reading", offsetof(F, min_reading)),
    field<decltype(F::upper_non_recoverable)>("upper_non_recoverable",
                                              offsetof(F, upper_non_recoverable)),
    field<decltype(F::upper_critical)>("upper_critical", offsetof(F, upper_critical)),
    field<decltype(F::upper_non_critical)>("upper_non_critical", offsetof(F, upper_non_critical)),
    field<decltype(F::lower_non_recoverable)>("lower_non_recoverable",
                                              offsetof(F, lower_non_recoverable)),
    field<decltype(F::lower_critical)>("lower_critical", offsetof(F, lower_critical)),
    field<decltype(F::lower_non_critical)>("lower_non_critical", offsetof(F, lower_non_critical)),
};

// Derived from the table, so a field added to the tail enlarges the joined list without a second
// edit.
constexpr std::size_t kTailCount = sizeof kFullTail / sizeof(Field);

// Joins head and tail at compile time into one array of 15 + 18 = 33 entries: the head takes
// indexes 0 to 14 and the tail 15 to 32.
consteval std::array<Field, kHeadCount + kTailCount> full_fields() {
  std::array<Field, kHeadCount + kTailCount> list{};
  std::array<Field, kHeadCount> head = head_fields<full_sdr>();
  for (std::size_t i = 0; i < kHeadCount; ++i) list[i] = head[i];
  for (std::size_t i = 0; i < kTailCount; ++i) list[kHeadCount + i] = kFullTail[i];
  return list;
}
constexpr auto kFullFields = full_fields();

}  // namespace

// The table name is also the key under which sensor_sdr_rows returns its compact rows, so a rename
// has to be made in both places; the same holds for the full kind.
constexpr Kind<compact_sdr> kCompactSdr =
    kind<compact_sdr>("compact_sdr", Store::kMain, kCompactFields, "device_id");
constexpr Kind<full_sdr> kFullSdr =
    kind<full_sdr>("full_sdr", Store::kMain, kFullFields, "device_id");

}  // namespace smashstore::kinds

using smashstore::kinds::kCompactSdr;
using smashstore::kinds::kFullSdr;

// Rows come back as one block. For a sensor-specific sensor there is one row for each listed
// state, so the count may exceed the number of sensors.
int db_get_all_compact_sdrs(DBHandle handle, int* count, compact_sdr** rows) noexcept {
  return smashstore::get_all(handle, kCompactSdr, count, rows);
}

// Among the derived rows these are the threshold sensors; discrete ones have to be fetched through
// the compact call.
int db_get_all_full_sdrs(DBHandle handle, int* count, full_sdr** rows) noexcept {
  return smashstore::get_all(handle, kFullSdr, count, rows);
}

// Needs the complete DeviceID, offset included: "32.48.10.1.6f.3" finds the row for state 3 and
// not the one for state 0 of the same sensor.
int db_get_compact_sdr(DBHandle handle, const char* device_id, compact_sdr** row) noexcept {
  return smashstore::get(handle, kCompactSdr, {{"device_id", device_id}}, row);
}

// The derived full rows have DeviceIDs ending in ".01.99", since threshold sensors have reading
// type 1 and no state offset.
int db_get_full_sdr(DBHandle handle, const char* device_id, full_sdr** row) noexcept {
  return smashstore::get(handle, kFullSdr, {{"device_id", device_id}}, row);
}
