// Reading fixture values: numbers written as JSON numbers or as decimal or
// 0x-hexadecimal text, well-known names for IPMI codes, addresses and times
// as text.  Every reader throws bmcsim::Error naming the field it refused.

#ifndef BMCSIM_FIXTURE_H
#define BMCSIM_FIXTURE_H

#include <cstdint>
#include <ctime>
#include <nlohmann/json.hpp>
#include <span>
#include <string>
#include <string_view>

#include "sim/db.h"

namespace bmcsim {

using nlohmann::json;

// A well-known name of an IPMI code, for tables of constant data.
struct NamedCode {
  std::string_view name;
  int code;
};
using NameTable = std::span<const NamedCode>;

// obj[key], or the default when the key is absent.
long long number(const json &obj, std::string_view key, long long fallback);
long long number(const json &obj, std::string_view key);  // required
long long number_of(const json &value, std::string_view what);
uint8_t byte_of(const json &value, std::string_view what);
double real(const json &obj, std::string_view key, double fallback);
bool flag(const json &obj, std::string_view key, bool fallback);
std::string text(const json &obj, std::string_view key, std::string_view fallback = "");

// A name of the table or a number.
int named(const json &obj, std::string_view key, NameTable names, int fallback);
int named_of(const json &value, NameTable names, std::string_view what);

Bytes ipv4_of(std::string_view text, std::string_view what);  // "" reads 0.0.0.0
Bytes ipv6_of(std::string_view text, std::string_view what);  // "" reads ::
Bytes mac_of(std::string_view text, std::string_view what);
// "YYYY-MM-DDTHH:MM:SSZ" (UTC) or seconds since 1970.
uint32_t timestamp_of(const json &value, std::string_view what);

// Names shared by several sections.
inline constexpr NamedCode kPrivilegeNames[] = {{"callback", 1}, {"user", 2},
                                                {"operator", 3}, {"administrator", 4},
                                                {"oem", 5},      {"no-access", 15}};
inline constexpr NamedCode kSensorTypeNames[] = {
    {"temperature", 0x01},   {"voltage", 0x02},           {"current", 0x03},
    {"fan", 0x04},           {"physical_security", 0x05}, {"processor", 0x07},
    {"power_supply", 0x08},  {"power_unit", 0x09},        {"memory", 0x0C},
    {"event_logging", 0x10}, {"system_event", 0x12},      {"button", 0x14},
    {"system_boot", 0x1D},   {"os_boot", 0x1F},           {"acpi_power_state", 0x22},
    {"watchdog", 0x23}};
inline constexpr NamedCode kIpSourceNames[] = {{"static", 1}, {"dhcp", 2}};

}  // namespace bmcsim

#endif  // BMCSIM_FIXTURE_H
