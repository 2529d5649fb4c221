// The generic operations (see ops.h): SQL built from a kind's column names,
// every value bound as a parameter, every write in a write transaction.  A
// text is prepared once per connection, which keeps its statement.

#include "ops.h"

#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

#include "sql.h"

namespace smashstore {
namespace {

// Refuses a null handle and one opened on another store, whose file is not the one meant to hold
// this table.
bool usable(DBHandle h, const Table& t) { return h && h->store == t.store; }

// Lists the columns in the order of t.fields. bind_record numbers its parameters and read_rows its
// result columns by that same order, so the three must change together.
std::string column_list(const Table& t) {
  std::string out;
  for (const Field& f : t.fields) {
    if (!out.empty()) out += ", ";
    out += quoted(f.name);
  }
  return out;
}

std::string parameter(std::size_t n) { return "?" + std::to_string(n); }

// " WHERE a = ?first AND b = ?first+1 ..."; false when a condition names no
// column of the kind.
bool where_clause(const Table& t, std::initializer_list<Match> where, std::size_t first,
                  std::string& sql) {
  std::size_t n = first;
  for (const Match& m : where) {
    // Only names found among the kind's fields get into the SQL. On false, sql may already hold
    // part of the clause, so callers give the text up.
    if (!t.find(m.column)) return false;
    sql += n == first ? " WHERE " : " AND ";
    sql += quoted(m.column) + " = " + parameter(n++);
  }
  return true;
}

// Binds the values in the order where_clause numbered them; first must be the number given there.
bool bind_keys(sqlite3_stmt* stmt, std::initializer_list<Match> where, int first) {
  int n = first;
  for (const Match& m : where)
    if (!bind_key(stmt, n++, m.value)) return false;
  return true;
}

bool bind_record(sqlite3_stmt* stmt, const Table& t, const void* record) {
  const auto* bytes = static_cast<const unsigned char*>(record);
  int n = 1;
  for (const Field& f : t.fields)
    if (!bind_field(stmt, n++, f, bytes)) return false;
  return true;
}

// The sequence column is left out of the insert, so SQLite assigns the next number itself.
std::string insert_sql(const Table& t) {
  std::string values;
  for (std::size_t i = 1; i <= t.fields.size(); ++i) values += (i > 1 ? ", " : "") + parameter(i);
  return "INSERT INTO " + quoted(t.name) + " (" + column_list(t) + ") VALUES (" + values + ")";
}

// Runs a write statement inside a write transaction; the number of rows it
// changed goes to *changed, the store order number of the row it added to
// *seq.
template <typename Bind>
int write(DBHandle h, const std::string& sql, Bind bind, int* changed = nullptr,
          std::int64_t* seq = nullptr) {
  WriteTransaction tx(h->connection());
  if (!tx.ok()) return kFailed;
  sqlitepool::Statement s = h->connection().prepare(sql);
  // Each return before commit() leaves the transaction uncommitted, so a failed bind or step does
  // not report a change.
  if (!bind(s.get()) || sqlite3_step(s.get()) != SQLITE_DONE) return kFailed;
  if (changed) *changed = sqlite3_changes(h->db());
  // The sequence column is the table's INTEGER PRIMARY KEY and thus its rowid, which is why the
  // last rowid is the store order number. It means something only after an insert that added a
  // row.
  if (seq) *seq = sqlite3_last_insert_rowid(h->db());
  return tx.commit() ? kOk : kFailed;
}

}  // namespace

// Collects the matching rows in store order into one array of records. No match is a success with
// a null array and a count of 0; on failure the outputs stay null and 0 too. An empty condition
// list reads the whole table.
int read_rows(DBHandle h, const Table& t, std::initializer_list<Match> where, bool first_only,
              void** rows, int* count) noexcept {
  if (!rows || !count) return kFailed;
  *rows = nullptr;
  *count = 0;
  if (!usable(h, t)) return kFailed;
  try {
    std::string sql = "SELECT " + column_list(t) + " FROM " + quoted(t.name);
    if (!where_clause(t, where, 1, sql)) return kFailed;
    sql += " ORDER BY " + quoted(kSequenceColumn);
    if (first_only) sql += " LIMIT 1";
    sqlitepool::Statement s = h->connection().prepare(sql);
    if (!bind_keys(s.get(), where, 1)) return kFailed;

    std::vector<unsigned char> block;
    std::size_t n = 0;
    int rc;
    while ((rc = sqlite3_step(s.get())) == SQLITE_ROW) {
      // The count goes back as an int, so a result that would overflow it fails instead.
      if (n == static_cast<std::size_t>(std::numeric_limits<int>::max())) return kFailed;
      // resize fills the new record with zeros, so padding and the bytes after a text's NUL are
      // not left undefined. It may also move the block, hence the record pointer is worked out
      // anew for every row.
      block.resize((n + 1) * t.record_size);
      unsigned char* record = block.data() + n * t.record_size;
      int column = 0;
      for (const Field& f : t.fields) read_field(s.get(), column++, f, record);
      ++n;
    }
    // The loop also ends on an error; rows gathered until then are dropped rather than passed off
    // as the full result.
    if (rc != SQLITE_DONE) return kFailed;
    if (n == 0) return kOk;
    // The result is copied to C heap memory, to be released with free(), as the vector's own
    // storage ends with this call.
    void* out = std::calloc(n, t.record_size);
    if (!out) return kFailed;
    std::memcpy(out, block.data(), block.size());
    *rows = out;
    *count = static_cast<int>(n);
    return kOk;
  } catch (...) {
    return kFailed;
  }
}

int insert_row(DBHandle h, const Table& t, const void* record, std::int64_t* seq) noexcept {
  if (!usable(h, t) || !record) return kFailed;
  try {
    return write(
        h, insert_sql(t), [&](sqlite3_stmt* stmt) { return bind_record(stmt, t, record); }, nullptr,
        seq);
  } catch (...) {
    return kFailed;
  }
}

// Adds the record, or overwrites the row that has the same unique key. The parameters are those of
// a plain insert, so bind_record serves both.
int upsert_row(DBHandle h, const Table& t, const void* record) noexcept {
  if (!usable(h, t) || !record || t.unique_key.empty()) return kFailed;
  try {
    // ON CONFLICT ... DO UPDATE keeps the row, and so its place in store
    // order, where INSERT OR REPLACE would delete and re-add it.
    std::string sql = insert_sql(t) + " ON CONFLICT(" + quoted(t.unique_key) + ") DO UPDATE SET ";
    bool first = true;
    for (const Field& f : t.fields) {
      if (!first) sql += ", ";
      first = false;
      // "excluded" is SQLite's name for the row the insert tried to add, so no value needs binding
      // twice.
      sql += quoted(f.name) + " = excluded." + quoted(f.name);
    }
    return write(h, sql, [&](sqlite3_stmt* stmt) { return bind_record(stmt, t, record); });
  } catch (...) {
    return kFailed;
  }
}

// Stores a record whose key text depends on its own store order number. The number is known only
// once the row exists, so the row is inserted first, named from the number, then updated, all
// under one outer transaction.
int insert_named(DBHandle h, const Table& t, const void* record, std::string_view key_column,
                 const std::function<std::string(std::int64_t)>& name, char* out,
                 std::size_t out_size) noexcept {
  const Field* key = t.find(key_column);
  if (!usable(h, t) || !record || !key || key->type != FieldType::kText || !out || out_size == 0)
    return kFailed;
  try {
    WriteTransaction tx(h->connection());
    if (!tx.ok()) return kFailed;
    std::int64_t seq = 0;
    if (insert_row(h, t, record, &seq) != kOk) return kFailed;
    std::string id = name(seq);
    // Both limits leave room for the NUL: a field of width 8 takes a name of at most 7 characters.
    // Failing here avoids storing a name cut short, which could equal another row's.
    if (id.size() >= key->width || id.size() >= out_size) return kFailed;
    std::string sql = "UPDATE " + quoted(t.name) + " SET " + quoted(key->name) + " = ?1 WHERE " +
                      quoted(kSequenceColumn) + " = ?2";
    sqlitepool::Statement s = h->connection().prepare(sql);
    if (!bind_key(s.get(), 1, id.c_str()) || !bind_key(s.get(), 2, seq) ||
        sqlite3_step(s.get()) != SQLITE_DONE || !tx.commit())
      return kFailed;
    // The name is handed out only after the commit, so a failed call leaves out untouched.
    std::memcpy(out, id.c_str(), id.size() + 1);
    return kOk;
  } catch (...) {
    return kFailed;
  }
}

// Overwrites the first matching row in store order, or inserts the record when none matches;
// further matches stay as they are. The search and the write share one transaction, so another
// writer cannot add a match between them.
int put_row(DBHandle h, const Table& t, std::initializer_list<Match> where,
            const void* record) noexcept {
  if (!usable(h, t) || !record || where.size() == 0) return kFailed;
  try {
    WriteTransaction tx(h->connection());
    if (!tx.ok()) return kFailed;
    std::string find = "SELECT " + quoted(kSequenceColumn) + " FROM " + quoted(t.name);
    if (!where_clause(t, where, 1, find)) return kFailed;
    find += " ORDER BY " + quoted(kSequenceColumn) + " LIMIT 1";
    // Stands for "no row found"; the numbers SQLite assigns start at 1.
    std::int64_t seq = -1;
    {
      // The inner block ends the search statement's use before the write begins.
      sqlitepool::Statement s = h->connection().prepare(find);
      if (!bind_keys(s.get(), where, 1)) return kFailed;
      int rc = sqlite3_step(s.get());
      if (rc == SQLITE_ROW)
        seq = sqlite3_column_int64(s.get(), 0);
      else if (rc != SQLITE_DONE)
        return kFailed;
    }
    if (seq < 0) {
      if (insert_row(h, t, record) != kOk) return kFailed;
    } else {
      std::string sql = "UPDATE " + quoted(t.name) + " SET ";
      std::size_t n = 1;
      for (const Field& f : t.fields) {
        sql += (n > 1 ? ", " : "") + quoted(f.name) + " = " + parameter(n);
        ++n;
      }
      // After the loop n is one past the last field: with three fields the record takes ?1 to ?3
      // and the row number ?4.
      sql += " WHERE " + quoted(kSequenceColumn) + " = " + parameter(n);
      auto bind = [&](sqlite3_stmt* stmt) {
        return bind_record(stmt, t, record) && bind_key(stmt, static_cast<int>(n), seq);
      };
      if (write(h, sql, bind) != kOk) return kFailed;
    }
    return tx.commit() ? kOk : kFailed;
  } catch (...) {
    return kFailed;
  }
}

int update_rows(DBHandle h, const Table& t, std::initializer_list<Match> where,
                std::initializer_list<Match> values) noexcept {
  if (!usable(h, t) || where.size() == 0 || values.size() == 0) return kFailed;
  try {
    std::string sql = "UPDATE " + quoted(t.name) + " SET ";
    std::size_t n = 1;
    for (const Match& v : values) {
      if (!t.find(v.column)) return kFailed;
      sql += (n > 1 ? ", " : "") + quoted(v.column) + " = " + parameter(n);
      ++n;
    }
    // Conditions are numbered on from the values: two values and one condition give ?1, ?2 and
    // then ?3. The binder below keeps the same count in i.
    if (!where_clause(t, where, n, sql)) return kFailed;
    int changed = 0;
    int rc = write(
        h, sql,
        [&](sqlite3_stmt* stmt) {
          int i = 1;
          // New values go through bind_value, which needs the field to cut texts; conditions are
          // compared whole. The lookup cannot be null, since each column was checked while the SQL
          // was built.
          for (const Match& v : values)
            if (!bind_value(stmt, i++, *t.find(v.column), v.value)) return false;
          return bind_keys(stmt, where, i);
        },
        &changed);
    // Matching no row counts as a failure, so the caller learns that nothing was updated.
    return rc == kOk && changed > 0 ? kOk : kFailed;
  } catch (...) {
    return kFailed;
  }
}

int delete_rows(DBHandle h, const Table& t, std::initializer_list<Match> where) noexcept {
  // An empty condition list is refused, because the statement would then delete every row of the
  // table.
  if (!usable(h, t) || where.size() == 0) return kFailed;
  try {
    std::string sql = "DELETE FROM " + quoted(t.name);
    if (!where_clause(t, where, 1, sql)) return kFailed;
    int changed = 0;
    int rc = write(
        h, sql, [&](sqlite3_stmt* stmt) { return bind_keys(stmt, where, 1); }, &changed);
    return rc == kOk && changed > 0 ? kOk : kFailed;
  } catch (...) {
    return kFailed;
  }
}

}  // namespace smashstore
