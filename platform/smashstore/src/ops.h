// The operations every kind is served by.  A kind's db_* functions are
// one-line calls of the typed templates at the bottom; the untyped core does
// the work for any Table.
//
// Common rules: a null handle or output pointer, a handle of another store
// than the kind's, or a null text fails the operation (kFailed); values are
// always bound as SQL parameters; outputs are cleared first, so a failed
// read leaves no pointer to free.

#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <initializer_list>
#include <string>

#include "bmc/text.h"
#include "codec.h"
#include "handle.h"
#include "kind.h"

namespace smashstore {

// Reads the rows that match every condition (all rows for none), in store
// order; with first_only at most one.  kOk with the rows in one calloc'ed
// block in *rows and their number in *count, or nullptr and 0 when none
// match.
int read_rows(DBHandle h, const Table& t, std::initializer_list<Match> where, bool first_only,
              void** rows, int* count) noexcept;

// Adds the record as a new row; its store order number goes to *seq when
// seq is given.
int insert_row(DBHandle h, const Table& t, const void* record,
               std::int64_t* seq = nullptr) noexcept;

// Adds the record, or replaces in place the row with the same unique key.
int upsert_row(DBHandle h, const Table& t, const void* record) noexcept;

// Adds the record and then names it: the new row's key_column becomes
// name(store order number), at most width-1 characters, which is also
// copied into out (out_size bytes, NUL-terminated).  Both steps happen in
// one transaction, so no other connection sees the row unnamed.
int insert_named(DBHandle h, const Table& t, const void* record, std::string_view key_column,
                 const std::function<std::string(std::int64_t)>& name, char* out,
                 std::size_t out_size) noexcept;

// Gives the first row matching every condition (at least one) the
// record's fields, keeping its place in store order, or adds the record
// when no row matches; one transaction, so two writers never both add.
int put_row(DBHandle h, const Table& t, std::initializer_list<Match> where,
            const void* record) noexcept;

// Assigns the values to the rows matching every condition (at least one).
// kFailed when no row matched.
int update_rows(DBHandle h, const Table& t, std::initializer_list<Match> where,
                std::initializer_list<Match> values) noexcept;

// Deletes the rows matching every condition (at least one).  kFailed when no
// row matched.
int delete_rows(DBHandle h, const Table& t, std::initializer_list<Match> where) noexcept;

// A record's text field as a string, whether or not the field ends in a
// NUL (a key taken from a caller's record must not be read past it).
using bmc::text_of;

// Typed forms.

template <typename R>
int get_all(DBHandle h, const Kind<R>& k, int* count, R** rows) noexcept {
  if (!rows) return kFailed;
  void* p = nullptr;
  int rc = read_rows(h, k.table, {}, false, &p, count);
  *rows = static_cast<R*>(p);
  return rc;
}

// The first row matching every condition; kFailed when there is none.
template <typename R>
int get(DBHandle h, const Kind<R>& k, std::initializer_list<Match> where, R** row) noexcept {
  if (!row) return kFailed;
  void* p = nullptr;
  int n = 0;
  int rc = read_rows(h, k.table, where, true, &p, &n);
  *row = static_cast<R*>(p);
  return rc == kOk && n == 1 ? kOk : kFailed;
}

// The first row matching every condition, copied into the caller's record;
// kFailed (the record untouched) when there is none.
template <typename R>
int get_into(DBHandle h, const Kind<R>& k, std::initializer_list<Match> where, R* record) noexcept {
  R* row = nullptr;
  if (!record || get(h, k, where, &row) != kOk) return kFailed;
  *record = *row;
  std::free(row);
  return kOk;
}

template <typename R>
int upsert(DBHandle h, const Kind<R>& k, const R* record) noexcept {
  return upsert_row(h, k.table, record);
}

template <typename R>
int put(DBHandle h, const Kind<R>& k, std::initializer_list<Match> where,
        const R* record) noexcept {
  return put_row(h, k.table, where, record);
}

template <typename R>
int update(DBHandle h, const Kind<R>& k, std::initializer_list<Match> where,
           std::initializer_list<Match> values) noexcept {
  return update_rows(h, k.table, where, values);
}

template <typename R>
int remove(DBHandle h, const Kind<R>& k, std::initializer_list<Match> where) noexcept {
  return delete_rows(h, k.table, where);
}

}  // namespace smashstore
