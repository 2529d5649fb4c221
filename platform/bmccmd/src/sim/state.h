// Single values and fixed-layout records of the simulated BMC's state.
//
// Settings are named values (numbers or texts).  Records keep the exact
// bytes of a libbmccmd record, so the commands that exchange it whole store
// and return it unchanged.

#ifndef BMCSIM_STATE_H
#define BMCSIM_STATE_H

#include <cstring>
#include <string>
#include <string_view>
#include <type_traits>

#include "sim/db.h"

namespace bmcsim {

// A named value; throws when it is missing.
long long setting(Database &db, std::string_view name);
std::string setting_text(Database &db, std::string_view name);
void put_setting(Database &db, std::string_view name, long long value);
void put_setting(Database &db, std::string_view name, std::string_view value);

Bytes get_record_bytes(Database &db, std::string_view kind, int number);
void put_record_bytes(Database &db, std::string_view kind, int number, const Bytes &bytes);

// Reads record `number` of a kind into *out; false when there is none (or
// it has another size, which only a damaged database can hold).
template <class T>
bool get_record(Database &db, std::string_view kind, int number, T *out) {
  static_assert(std::is_trivially_copyable_v<T>);
  Bytes bytes = get_record_bytes(db, kind, number);
  if (bytes.size() != sizeof(T)) return false;
  std::memcpy(out, bytes.data(), sizeof(T));
  return true;
}

template <class T>
void put_record(Database &db, std::string_view kind, int number, const T &record) {
  static_assert(std::is_trivially_copyable_v<T>);
  const auto *p = reinterpret_cast<const uint8_t *>(&record);
  put_record_bytes(db, kind, number, Bytes(p, p + sizeof(T)));
}

// The BMC's clock now, seconds since 1970 (UTC); see bmcsim::read_clock.
long long clock_now(Database &db);

// Copies text into a fixed field of `size` bytes: cut to size - 1
// characters, NUL-terminated, the rest of the field zeroed.
void copy_text(char *field, size_t size, std::string_view text);

}  // namespace bmcsim

#endif  // BMCSIM_STATE_H
