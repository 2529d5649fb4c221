// Settings and records of the simulated BMC (see state.h).

#include "sim/state.h"

namespace bmcsim {

// Keeps two tables: settings looked up by name, and records looked up by kind and number, whose
// bytes pass through unread. Writes use INSERT OR REPLACE, which overwrites only where the table
// has a unique key on those columns.
long long setting(Database &db, std::string_view name) {
  return db.integer("SELECT value FROM settings WHERE name = ?", name);
}

std::string setting_text(Database &db, std::string_view name) {
  return db.text("SELECT value FROM settings WHERE name = ?", name);
}

void put_setting(Database &db, std::string_view name, long long value) {
  db.run("INSERT OR REPLACE INTO settings(name, value) VALUES(?, ?)", name, value);
}

void put_setting(Database &db, std::string_view name, std::string_view value) {
  db.run("INSERT OR REPLACE INTO settings(name, value) VALUES(?, ?)", name, value);
}

// No row and an empty blob both give empty bytes; get_record turns either into false by comparing
// sizes.
Bytes get_record_bytes(Database &db, std::string_view kind, int number) {
  Statement s = db.query("SELECT bytes FROM records WHERE kind = ? AND number = ?", kind, number);
  return s.step() ? s.blob(0) : Bytes();
}

void put_record_bytes(Database &db, std::string_view kind, int number, const Bytes &bytes) {
  db.run("INSERT OR REPLACE INTO records(kind, number, bytes) VALUES(?, ?, ?)", kind, number,
         bytes);
}

void copy_text(char *field, size_t size, std::string_view text) {
  if (size == 0) return;
  // One byte is kept for the NUL: with size 4, "abcdef" gives n = 3.
  size_t n = text.size() < size - 1 ? text.size() : size - 1;
  std::memcpy(field, text.data(), n);
  std::memset(field + n, 0, size - n);
}

}  // namespace bmcsim
