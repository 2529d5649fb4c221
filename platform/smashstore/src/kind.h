// How a record kind is described.
//
// A kind ties one fixed-width C record (the byte layout the providers share
// with the store) to one SQLite table and to the field names of fixture
// files.  Each field is one column, named once: the same name is the SQLite
// column and the fixture field.  The generic operations (ops.h) and the
// seeding read, write and create every kind from this description alone.
//
// Descriptions are constant-initialised and checked while compiling: a
// field outside the record, two fields sharing bytes, a repeated or
// malformed name or a missing key column does not build.

#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <type_traits>

#include "bmc/text.h"

namespace smashstore {

// The three stores; a kind lives in exactly one.
enum class Store : std::uint8_t { kMain, kTmp, kSmash };

enum class FieldType : std::uint8_t {
  kText,      // char[width]: at most width-1 characters and a NUL
  kSigned,    // little-endian integer of width bytes
  kUnsigned,  // likewise, unsigned
};

struct Field {
  std::string_view name;  // column and fixture field
  std::size_t offset;
  std::size_t width;
  FieldType type;
};

// Every table has this hidden column besides its fields: the store order of
// its rows, never reused.
inline constexpr std::string_view kSequenceColumn = "seq";

// The field of a record member, its type and width taken from the member:
// field<decltype(device::identifier)>("identifier", offsetof(device, identifier)).
template <typename Member>
consteval Field field(std::string_view name, std::size_t offset) {
  if constexpr (std::is_array_v<Member>) {
    static_assert(std::is_same_v<std::remove_extent_t<Member>, char> && std::rank_v<Member> == 1,
                  "text fields are char arrays");
    return {name, offset, sizeof(Member), FieldType::kText};
  } else {
    static_assert(std::is_integral_v<Member> && sizeof(Member) <= 8,
                  "fields are char arrays or integers");
    return {name, offset, sizeof(Member),
            std::is_signed_v<Member> ? FieldType::kSigned : FieldType::kUnsigned};
  }
}

// The untyped description the generic code walks.
struct Table {
  std::string_view name;  // table name and the kind's name in fixtures
  Store store;
  std::size_t record_size;
  std::span<const Field> fields;
  // A column whose value names one row (UNIQUE): storing a record with a
  // value already present replaces that row.  Empty for kinds without one.
  std::string_view unique_key;

  constexpr const Field* find(std::string_view column) const {
    for (const Field& f : fields)
      if (f.name == column) return &f;
    return nullptr;
  }
};

// A description together with its record type, so that the typed
// operations cannot mix records and kinds.
template <typename Record>
struct Kind {
  Table table;
};

namespace detail {

consteval bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

consteval bool is_identifier(std::string_view s) {
  if (s.empty() || !is_letter(s[0])) return false;
  for (char c : s)
    if (!(is_letter(c) || (c >= '0' && c <= '9') || c == '_')) return false;
  return true;
}

// Fails the build (a throw is not a constant expression) with the reason.
consteval void require(bool ok, const char* why) {
  if (!ok) throw why;
}

consteval void check(const Table& t) {
  require(is_identifier(t.name), "kind name must be an identifier");
  require(!t.fields.empty(), "kind without fields");
  for (std::size_t i = 0; i < t.fields.size(); ++i) {
    const Field& f = t.fields[i];
    require(is_identifier(f.name), "field name must be an identifier");
    require(!bmc::equal_ignoring_case(f.name, kSequenceColumn),
            "field name is reserved for the store order");
    require(f.width > 0 && f.offset + f.width <= t.record_size, "field lies outside the record");
    if (f.type != FieldType::kText)
      require(f.width == 1 || f.width == 2 || f.width == 4 || f.width == 8, "odd integer width");
    for (std::size_t j = 0; j < i; ++j) {
      const Field& g = t.fields[j];
      require(!bmc::equal_ignoring_case(f.name, g.name), "two fields with one name");
      require(f.offset + f.width <= g.offset || g.offset + g.width <= f.offset,
              "two fields share bytes");
    }
  }
  require(t.unique_key.empty() || t.find(t.unique_key), "unique key is not a field");
}

}  // namespace detail

// Declares a kind: its name, its store, its fields and, optionally, the
// column that names one row.
template <typename Record>
consteval Kind<Record> kind(std::string_view name, Store store, std::span<const Field> fields,
                            std::string_view unique_key = {}) {
  static_assert(std::is_standard_layout_v<Record> && std::is_trivially_copyable_v<Record>,
                "records are plain C structs");
  Table t{name, store, sizeof(Record), fields, unique_key};
  detail::check(t);
  return {t};
}

}  // namespace smashstore
