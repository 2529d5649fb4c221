// Moving one field between a fixed-width record and SQLite.
//
// Texts are never read past their field: a text written is taken up to its
// NUL or width-1 characters, whichever comes first, and a text read that is
// longer than its field is cut to width-1 characters and NUL-terminated.
// Integers keep their width and signedness; a stored value too wide for its
// field keeps its low bytes.

#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <string_view>
#include <variant>

#include "kind.h"

namespace smashstore {

// A value given for a column: an integer, or a NUL-terminated text.  A
// null text makes the operation that receives it fail.
using Value = std::variant<std::int64_t, const char*>;

// "column = value", as a condition or as an assignment.
struct Match {
  std::string_view column;
  Value value;
};

// Binds the record's field to the statement parameter index.
bool bind_field(sqlite3_stmt* stmt, int index, const Field& f, const unsigned char* record);

// Writes result column `column` of the current row into the record's field.
void read_field(sqlite3_stmt* stmt, int column, const Field& f, unsigned char* record);

// Binds a value to be stored in field f (texts cut as a record's are).
bool bind_value(sqlite3_stmt* stmt, int index, const Field& f, const Value& v);

// Binds a value to be compared with a column, whole.
bool bind_key(sqlite3_stmt* stmt, int index, const Value& v);

// Whether v fits the integer field f.
bool integer_fits(const Field& f, std::int64_t v);

// Writes v into the integer field f of the record (its low bytes when too
// wide).
void store_integer(const Field& f, std::int64_t v, unsigned char* record);

}  // namespace smashstore
