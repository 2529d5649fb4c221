// Field conversions between records and SQLite values (see codec.h).

#include "codec.h"

#include <bit>
#include <cstring>

namespace smashstore {
namespace {

// Records are little endian, the byte order of the BMC and of the hosts the
// stand-in runs on; integers are copied as the host holds them.
static_assert(std::endian::native == std::endian::little);

// The integer of field f, little endian as the host stores it.
std::int64_t load_integer(const Field& f, const unsigned char* record) {
  // The value is copied out with memcpy rather than read through a cast pointer, because a field
  // may lie at any offset and need not be aligned.
  const unsigned char* p = record + f.offset;
  bool is_signed = f.type == FieldType::kSigned;
  switch (f.width) {
    case 1: {
      std::uint8_t u;
      std::memcpy(&u, p, 1);
      // The cast before widening decides the sign: the byte 0xFF comes back as -1 from a signed
      // field and as 255 from an unsigned one.
      return is_signed ? static_cast<std::int8_t>(u) : u;
    }
    case 2: {
      std::uint16_t u;
      std::memcpy(&u, p, 2);
      return is_signed ? static_cast<std::int16_t>(u) : u;
    }
    case 4: {
      std::uint32_t u;
      std::memcpy(&u, p, 4);
      return is_signed ? static_cast<std::int32_t>(u) : static_cast<std::int64_t>(u);
    }
    // Width 8, as a kind's check lets integers be only 1, 2, 4 or 8 wide. Nothing is widened here,
    // so the bits are the same for signed and unsigned.
    default: {
      std::int64_t v;
      std::memcpy(&v, p, 8);
      return v;
    }
  }
}

bool bind_text(sqlite3_stmt* stmt, int index, const char* text, std::size_t width) {
  // The scan stops at width - 1 even when the field holds no NUL, so a record filled to its last
  // byte is not read beyond it.
  std::size_t n = ::strnlen(text, width - 1);
  return sqlite3_bind_text(stmt, index, text, static_cast<int>(n), SQLITE_TRANSIENT) == SQLITE_OK;
}

}  // namespace

bool bind_field(sqlite3_stmt* stmt, int index, const Field& f, const unsigned char* record) {
  if (f.type == FieldType::kText)
    return bind_text(stmt, index, reinterpret_cast<const char*>(record + f.offset), f.width);
  return sqlite3_bind_int64(stmt, index, load_integer(f, record)) == SQLITE_OK;
}

void read_field(sqlite3_stmt* stmt, int column, const Field& f, unsigned char* record) {
  if (f.type == FieldType::kText) {
    // The text is asked for before its byte count, since sqlite3_column_text may convert the value
    // and the count must be that of the converted form. A NULL column gives a null pointer and
    // becomes an empty text.
    const unsigned char* text = sqlite3_column_text(stmt, column);
    std::size_t n = text ? static_cast<std::size_t>(sqlite3_column_bytes(stmt, column)) : 0;
    if (n > f.width - 1) n = f.width - 1;
    if (n) std::memcpy(record + f.offset, text, n);
    record[f.offset + n] = '\0';
    return;
  }
  store_integer(f, sqlite3_column_int64(stmt, column), record);
}

bool bind_value(sqlite3_stmt* stmt, int index, const Field& f, const Value& v) {
  if (f.type == FieldType::kText) {
    const char* const* text = std::get_if<const char*>(&v);
    return text && *text && bind_text(stmt, index, *text, f.width);
  }
  const std::int64_t* n = std::get_if<std::int64_t>(&v);
  return n && sqlite3_bind_int64(stmt, index, *n) == SQLITE_OK;
}

bool bind_key(sqlite3_stmt* stmt, int index, const Value& v) {
  // The text is bound uncut, unlike in bind_value: with a width of 4, "abcd" is stored as "abc",
  // and a search for "abcd" does not find that row.
  if (const std::int64_t* n = std::get_if<std::int64_t>(&v))
    return sqlite3_bind_int64(stmt, index, *n) == SQLITE_OK;
  const char* text = std::get<const char*>(v);
  return text && sqlite3_bind_text(stmt, index, text, -1, SQLITE_TRANSIENT) == SQLITE_OK;
}

bool integer_fits(const Field& f, std::int64_t v) {
  // Width 8 is settled first because the shift by 64 bits further down would be undefined. An
  // unsigned value beyond the int64 range cannot reach here as a positive number.
  if (f.width == 8) return f.type == FieldType::kSigned || v >= 0;
  int bits = static_cast<int>(f.width * 8);
  if (f.type == FieldType::kSigned) {
    // For one byte, limit is 128, so -128 to 127 fit; the unsigned case below takes 0 to 255.
    std::int64_t limit = std::int64_t{1} << (bits - 1);
    return v >= -limit && v < limit;
  }
  return v >= 0 && v < (std::int64_t{1} << bits);
}

void store_integer(const Field& f, std::int64_t v, unsigned char* record) {
  std::uint64_t u = static_cast<std::uint64_t>(v);
  // The low bytes come first in memory, so copying width bytes keeps the low part: 0x1234 put into
  // a one-byte field leaves 0x34.
  std::memcpy(record + f.offset, &u, f.width);
}

}  // namespace smashstore
