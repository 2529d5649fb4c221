// Readers of fixture values (see fixture.h).

#include "sim/fixture.h"

#include <arpa/inet.h>

#include <cstdio>
#include <cstdlib>

namespace bmcsim {
namespace {

// Being noreturn lets the readers below end in a call to it without returning a value.
[[noreturn]] void refuse(std::string_view what, std::string_view why) {
  throw Error("fixture: " + std::string(what) + ": " + std::string(why));
}

}  // namespace

// JSON floating-point numbers are refused, even 3.0. Text must be a number from its first
// character to its last, so "0x1F" gives 31 and "31 W" is refused.
long long number_of(const json &value, std::string_view what) {
  if (value.is_number_integer()) return value.get<long long>();
  if (value.is_string()) {
    const std::string &s = value.get_ref<const std::string &>();
    char *end = nullptr;
    long long v = std::strtoll(s.c_str(), &end, 0);
    // Empty text needs its own test, since strtoll leaves end at the terminator for it too and
    // would make it read as 0.
    if (!s.empty() && end && *end == '\0') return v;
  }
  refuse(what, "not a whole number");
}

uint8_t byte_of(const json &value, std::string_view what) {
  long long v = number_of(value, what);
  if (v < 0 || v > 255) refuse(what, "not a byte");
  return static_cast<uint8_t>(v);
}

// The fallback stands in for an absent key only. A key that is present with a null or malformed
// value is still refused, under the key's name.
long long number(const json &obj, std::string_view key, long long fallback) {
  auto it = obj.find(key);
  return it == obj.end() ? fallback : number_of(*it, key);
}

long long number(const json &obj, std::string_view key) {
  auto it = obj.find(key);
  if (it == obj.end()) refuse(key, "missing");
  return number_of(*it, key);
}

// Whole JSON numbers are accepted as well as fractions, but unlike number_of this does not take
// numbers written as text.
double real(const json &obj, std::string_view key, double fallback) {
  auto it = obj.find(key);
  if (it == obj.end()) return fallback;
  if (!it->is_number()) refuse(key, "not a number");
  return it->get<double>();
}

bool flag(const json &obj, std::string_view key, bool fallback) {
  auto it = obj.find(key);
  if (it == obj.end()) return fallback;
  if (!it->is_boolean()) refuse(key, "not true or false");
  return it->get<bool>();
}

std::string text(const json &obj, std::string_view key, std::string_view fallback) {
  auto it = obj.find(key);
  if (it == obj.end()) return std::string(fallback);
  if (!it->is_string()) refuse(key, "not a text");
  return it->get<std::string>();
}

// The table is tried first and names must match exactly, case included. Text that is not in the
// table is then read as a number, so with kSensorTypeNames both "fan" and "0x04" give 4, and an
// unknown name is refused as not a whole number.
int named_of(const json &value, NameTable names, std::string_view what) {
  if (value.is_string())
    for (const NamedCode &n : names)
      if (value.get_ref<const std::string &>() == n.name) return n.code;
  return static_cast<int>(number_of(value, what));
}

int named(const json &obj, std::string_view key, NameTable names, int fallback) {
  auto it = obj.find(key);
  return it == obj.end() ? fallback : named_of(*it, names, key);
}

Bytes ipv4_of(std::string_view text, std::string_view what) {
  Bytes out(4, 0);
  if (text.empty()) return out;
  if (inet_pton(AF_INET, std::string(text).c_str(), out.data()) != 1)
    refuse(what, "not an IPv4 address");
  return out;
}

Bytes ipv6_of(std::string_view text, std::string_view what) {
  Bytes out(16, 0);
  if (text.empty()) return out;
  if (inet_pton(AF_INET6, std::string(text).c_str(), out.data()) != 1)
    refuse(what, "not an IPv6 address");
  return out;
}

// Exactly six conversions must succeed. Fewer mean a missing part, and a seventh means that the %c
// found a character after the last pair, so trailing text is refused.
Bytes mac_of(std::string_view text, std::string_view what) {
  Bytes out(6, 0);
  unsigned v[6];
  char extra;
  if (std::sscanf(std::string(text).c_str(), "%2x:%2x:%2x:%2x:%2x:%2x%c", &v[0], &v[1], &v[2],
                  &v[3], &v[4], &v[5], &extra) != 6)
    refuse(what, "not a MAC address");
  for (int i = 0; i < 6; ++i) out[i] = static_cast<uint8_t>(v[i]);
  return out;
}

uint32_t timestamp_of(const json &value, std::string_view what) {
  if (value.is_number_integer()) return value.get<uint32_t>();
  if (value.is_string()) {
    std::tm tm{};
    char extra;
    // As in mac_of, the closing %c catches anything after the Z by raising the count to 7.
    if (std::sscanf(value.get_ref<const std::string &>().c_str(), "%4d-%2d-%2dT%2d:%2d:%2dZ%c",
                    &tm.tm_year, &tm.tm_mon, &tm.tm_mday, &tm.tm_hour, &tm.tm_min, &tm.tm_sec,
                    &extra) == 6) {
      // struct tm counts years from 1900 and months from 0, so March 2024 becomes 124 and 2.
      // timegm then reads the fields as UTC, whatever the local time zone is.
      tm.tm_year -= 1900;
      tm.tm_mon -= 1;
      return static_cast<uint32_t>(timegm(&tm));
    }
  }
  refuse(what, "not a time (YYYY-MM-DDTHH:MM:SSZ)");
}

}  // namespace bmcsim
