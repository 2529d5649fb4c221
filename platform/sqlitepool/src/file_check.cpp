// Checking a database file without changing it (see file_check.h).

#include "sqlitepool/file_check.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <cstring>

namespace sqlitepool {
namespace {

// Long enough for a writer of the stack to finish its transaction.
constexpr int kBusyTimeoutMs = 10000;

}  // namespace

std::string check_file(const std::string &path, long long version, const char *version_name) {
  struct stat st;
  // SQLite opens a zero-length file as a valid empty database, which would pass the quick check,
  // so the size is tested before anything is opened.
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size == 0)
    return "is missing or empty";
  long long user_version = -1;
  sqlite3 *db = nullptr;
  std::string problem;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    problem = db ? sqlite3_errmsg(db) : "cannot be opened";
  } else {
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    // The version is read only once the pages have passed: the first problem ends the loop.
    for (const char *sql : {"PRAGMA quick_check", "PRAGMA user_version"}) {
      sqlite3_stmt *s = nullptr;
      if (sqlite3_prepare_v2(db, sql, -1, &s, nullptr) != SQLITE_OK ||
          sqlite3_step(s) != SQLITE_ROW) {
        problem = sqlite3_errmsg(db);
      } else if (std::strcmp(sql, "PRAGMA quick_check") == 0) {
        const auto *verdict = reinterpret_cast<const char *>(sqlite3_column_text(s, 0));
        // A sound file gives the single row "ok"; a damaged one gives rows naming faults, of which
        // only the first is reported.
        if (!verdict || std::strcmp(verdict, "ok") != 0) problem = verdict ? verdict : "unreadable";
      } else {
        user_version = sqlite3_column_int64(s, 0);
      }
      sqlite3_finalize(s);
      if (!problem.empty()) break;
    }
  }
  // The message was copied into problem, since SQLite's own text goes with the connection.
  sqlite3_close(db);
  if (!problem.empty()) return "is damaged (" + problem + ")";
  // For example, a file at 3 checked for version 4 under the name "schema" gives "was made by
  // another build (schema 3, this build's is 4)".
  if (user_version != version)
    return "was made by another build (" + std::string(version_name) + " " +
           std::to_string(user_version) + ", this build's is " + std::to_string(version) + ")";
  return "";
}

}  // namespace sqlitepool
