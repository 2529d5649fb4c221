// Seeding the stores from a fixture file (see smashstore/seed.h).
//
// The whole fixture is turned into records and checked first: an unknown
// store, kind or field, a kind filed under the wrong store, a value of the
// wrong JSON type, a number outside its field or a text too long for it
// refuses the fixture before any store is touched.  Only then is each of
// the three stores emptied and filled in one transaction: its tables are
// dropped and made again, so other processes' connections (kept open, see
// handle.cpp) see the old content or the new, never a mix, and never a file
// swapped under them.  A store file that cannot be opened (damaged) is
// deleted, with its WAL and index, and made anew.  Each file is stamped
// with its format (format.h), which the check of a kept root compares.

#include "smashstore/seed.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <vector>

#include "all_kinds.h"
#include "bmc/sysroot.h"
#include "format.h"
#include "fru_info_rows.h"
#include "handle.h"
#include "ops.h"
#include "sensor_rows.h"
#include "sql.h"
#include "sqlitepool/file_check.h"

namespace smashstore {
namespace {

using nlohmann::json;

struct Rows {
  const Table* table;
  std::vector<unsigned char> records;  // record_size bytes each
};

// Refusals carry the place in the fixture where they were found.
[[noreturn]] void refuse(const std::string& where, const std::string& why) {
  throw std::runtime_error(where + ": " + why);
}

const Table* kind_named(std::string_view name) {
  for (const Table* t : kAllKinds)
    if (t->name == name) return t;
  return nullptr;
}

void fill_field(const Field& f, const json& value, const std::string& where,
                unsigned char* record) {
  if (f.type == FieldType::kText) {
    if (!value.is_string()) refuse(where, "expected a text");
    const std::string& text = value.get_ref<const std::string&>();
    if (text.size() > f.width - 1)
      refuse(where, "text longer than " + std::to_string(f.width - 1) + " characters");
    if (text.find('\0') != std::string::npos) refuse(where, "text holds a NUL");
    std::memcpy(record + f.offset, text.data(), text.size());
    return;
  }
  if (!value.is_number_integer()) refuse(where, "expected an integer");
  if (value.is_number_unsigned() &&
      value.get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX))
    refuse(where, "integer out of range");
  std::int64_t v = value.get<std::int64_t>();
  if (!integer_fits(f, v)) refuse(where, "integer out of range for its field");
  store_integer(f, v, record);
}

Rows rows_of(const Table& t, const json& list, const std::string& where) {
  if (!list.is_array()) refuse(where, "expected a list of rows");
  Rows rows{&t, std::vector<unsigned char>(list.size() * t.record_size)};
  for (std::size_t i = 0; i < list.size(); ++i) {
    std::string at = where + "[" + std::to_string(i) + "]";
    if (!list[i].is_object()) refuse(at, "expected an object");
    unsigned char* record = rows.records.data() + i * t.record_size;
    for (const auto& [name, value] : list[i].items()) {
      const Field* f = t.find(name);
      if (!f) refuse(at, "no field \"" + name + "\" in " + std::string(t.name));
      fill_field(*f, value, at + "." + name, record);
    }
  }
  return rows;
}

std::map<Store, std::vector<Rows>> parse(const std::string& path) {
  std::ifstream in(path);
  if (!in) refuse(path, "cannot be read");
  json doc = json::parse(in, nullptr, false);
  if (doc.is_discarded()) refuse(path, "not valid JSON");
  if (!doc.is_object()) refuse(path, "expected an object of stores");
  // Rows described once for the store and the simulated BMC, in a file
  // beside the fixture: "sensors" names the sensor description, whose
  // sensor data records join the main store's rows; "fru" the simulated
  // BMC's fixture, whose FRU devices are the main store's FRU rows.
  using Derive = json (*)(const std::string&);
  for (const auto& [key, derive] :
       {std::pair<const char*, Derive>{"sensors", sensor_sdr_rows}, {"fru", fru_info_rows}}) {
    if (!doc.contains(key) || !doc[key].is_string()) continue;
    auto file = std::filesystem::path(path).parent_path() / doc[key].get<std::string>();
    json derived = derive(file.string());
    for (const auto& [kind, rows] : derived.items())
      for (const json& row : rows) doc["main"][kind].push_back(row);
    doc.erase(key);
  }
  std::map<Store, std::vector<Rows>> stores;
  for (const auto& [store_key, kinds] : doc.items()) {
    if (store_key == "description" && kinds.is_string()) continue;  // for the reader
    std::optional<Store> store = store_named(store_key);
    if (!store) refuse(store_key, "no such store (main, tmp, smash)");
    if (!kinds.is_object()) refuse(store_key, "expected an object of kinds");
    for (const auto& [kind_key, list] : kinds.items()) {
      std::string where = store_key + "." + kind_key;
      const Table* t = kind_named(kind_key);
      if (!t) refuse(where, "no such kind");
      if (t->store != *store)
        refuse(where, "this kind lives in the " + std::string(store_name(t->store)) + " store");
      stores[*store].push_back(rows_of(*t, list, where));
    }
  }
  return stores;
}

void remove_store_files(Store store) {
  std::string path = store_file(store);
  for (const char* suffix : {"", "-journal", "-wal", "-shm"}) std::remove((path + suffix).c_str());
}

// Every table of the file, the store's own and any other.
std::vector<std::string> tables_of(sqlitepool::Connection& c) {
  std::vector<std::string> out;
  sqlitepool::Statement s =
      c.prepare("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%'");
  while (sqlite3_step(s.get()) == SQLITE_ROW)
    out.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(s.get(), 0)));
  return out;
}

void recreate(Store store, const std::vector<Rows>& content) {
  std::string name(store_name(store));
  DBHandle h = nullptr;
  if (open_store(store, &h, Create::kIfMissing) != kOk) {
    remove_store_files(store);
    if (open_store(store, &h, Create::kIfMissing) != kOk) refuse(name, "store cannot be created");
  }
  bool ok;
  {
    WriteTransaction tx(h->connection());
    ok = tx.ok();
    // A dropped table takes its store order numbers with it.
    for (const std::string& table : tables_of(h->connection()))
      ok = ok && exec(h->connection(), "DROP TABLE " + smashstore::quoted(table));
    ok = ok && ensure_tables(h->connection(), store);
    ok = ok && exec(h->connection(), "PRAGMA user_version = " + std::to_string(format_of(store)));
    for (const Rows& rows : content)
      for (std::size_t at = 0; ok && at < rows.records.size(); at += rows.table->record_size)
        ok = insert_row(h, *rows.table, rows.records.data() + at) == kOk;
    ok = ok && tx.commit();
  }
  db_close(h);
  if (!ok) refuse(name, "rows cannot be written");
}

// A kept store: there, readable to its last page, of this build's format;
// looked at without being changed.
void check_store(Store store) {
  const std::string path = store_file(store);
  const std::string problem = sqlitepool::check_file(path, format_of(store), "format");
  if (!problem.empty())
    throw std::runtime_error("the data store's " + std::string(store_name(store)) + " store " +
                             path + " " + problem);
}

void report(const std::string& text, char* error, size_t error_size) {
  if (error && error_size) std::snprintf(error, error_size, "%s", text.c_str());
}

// Runs `work` for an exported call: kOk when it returns, kFailed with the
// reason in error when it throws.
template <typename Work>
int reporting(char* error, size_t error_size, Work work) noexcept {
  report("", error, error_size);
  try {
    work();
    return kOk;
  } catch (const std::exception& e) {
    report(e.what(), error, error_size);
  } catch (...) {
    report("unexpected failure", error, error_size);
  }
  return kFailed;
}

}  // namespace
}  // namespace smashstore

int smashstore_seed_file(const char* fixture_path, char* error, size_t error_size) noexcept {
  using namespace smashstore;
  return reporting(error, error_size, [&] {
    if (!fixture_path) refuse("fixture", "no path given");
    if (*bmc_sysroot() == '\0')
      refuse("BMC_SYSROOT", "not set; refusing to replace this machine's own stores");
    std::map<Store, std::vector<Rows>> stores = parse(fixture_path);
    for (Store s : {Store::kMain, Store::kTmp, Store::kSmash}) recreate(s, stores[s]);
  });
}

int smashstore_check_stores(char* error, size_t error_size) noexcept {
  using namespace smashstore;
  return reporting(error, error_size, [] {
    if (*bmc_sysroot() == '\0') refuse("BMC_SYSROOT", "not set");
    // The temporary store is made afresh by its first open.
    for (Store s : {Store::kMain, Store::kSmash}) check_store(s);
  });
}
