// (Re)creating the simulated BMC's state from a fixture.
//
// The new state is built in a file beside the database and, when complete,
// copied into it with SQLite's backup under the database's own locks, so
// another process sees either the old state or the new one, never a
// half-seeded database, and its kept connections simply read the new state
// (the file stays the same file; its WAL stays its own).  A first seeding,
// or a state too damaged to copy into, has the new file renamed into place
// instead, after the old file's WAL and index are removed (they would be
// replayed into the new one).  A fixture that is refused leaves the old
// state as it was.

#include "sim/seed.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "bmcsim/bmcsim.h"
#include "sim/dhcp.h"
#include "sim/schema.h"
#include "sim/state.h"
#include "sqlitepool/file_check.h"

namespace bmcsim {
namespace {

void make_directories(const std::string &path) {
  std::error_code ec;
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
  if (ec) throw Error("cannot create the directory of " + path + ": " + ec.message());
}

void seed_all(Database &db, const json &fixture) {
  if (!fixture.is_object()) throw Error("fixture: not a JSON object");
  db.exec(kSchemaSql);
  db.exec(("PRAGMA user_version = " + std::to_string(kSchemaVersion)).c_str());
  Transaction tx(db);
  // Sessions of an earlier state must not pass for sessions of this one.
  put_setting(db, "state_id", static_cast<long long>(std::random_device{}()));
  seed_lan(db, fixture);
  seed_device(db, fixture);
  seed_users(db, fixture);
  seed_sel(db, fixture);
  seed_sensors(db, fixture);
  seed_alerting(db, fixture);
  seed_dns(db, fixture);
  seed_services(db, fixture);
  tx.commit();
  // The state is always in WAL mode: readers never wait for a writer.
  db.exec("PRAGMA journal_mode = WAL");
}

// Copies the new state into the live database; false when the live one
// cannot be opened or written (damaged), so that it is to be replaced.
bool copy_into_live(const std::string &fresh) {
  std::unique_ptr<Database> live;
  try {
    live = Database::open_state();
  } catch (const Error &) {
    return false;
  }
  Database source(fresh, false);
  // The backup waits for SQLite's locks on its own; the write lock first
  // keeps this library's writers queued instead of polling.
  live->lock_writes();
  sqlite3_backup *backup = sqlite3_backup_init(live->handle(), "main", source.handle(), "main");
  int rc = backup ? sqlite3_backup_step(backup, -1) : SQLITE_ERROR;
  if (backup) sqlite3_backup_finish(backup);
  live->unlock_writes();
  if (rc == SQLITE_DONE) return true;
  if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED)
    throw Error("the simulated BMC's state is locked: " + std::string(sqlite3_errstr(rc)));
  return false;
}

void replace_live(const std::string &fresh, const std::string &path) {
  for (const char *companion : {"-wal", "-shm"}) std::remove((path + companion).c_str());
  if (std::rename(fresh.c_str(), path.c_str()) != 0)
    throw Error("cannot replace " + path + ": " + std::strerror(errno));
}

}  // namespace

bool seed_json(std::string_view fixture_json, std::string *error) {
  std::string path = state_path();
  std::string fresh = path + ".new." + std::to_string(getpid());
  try {
    json fixture = json::parse(fixture_json);
    if (path.empty()) throw Error("no system root (BMC_SYSROOT): refusing to seed");
    make_directories(path);
    std::remove(fresh.c_str());
    {
      Database db(fresh, true);
      seed_all(db, fixture);
    }
    // The state holds the BMC's users and SMTP credentials: owner only.
    chmod(fresh.c_str(), 0600);
    if (copy_into_live(fresh))
      std::remove(fresh.c_str());
    else
      replace_live(fresh, path);
    // The DHCP clients of the new state leave their lease files; the state
    // is in place even when they cannot.
    try {
      sync_lease_files(*Database::open_state());
    } catch (const std::exception &) {
    }
    return true;
  } catch (const std::exception &e) {
    if (!path.empty()) std::remove(fresh.c_str());
    if (error) *error = e.what();
    return false;
  }
}

bool check_state(std::string *error) {
  const std::string path = state_path();
  if (path.empty()) {
    if (error) *error = "no system root (BMC_SYSROOT)";
    return false;
  }
  const std::string problem = sqlitepool::check_file(path, kSchemaVersion, "schema");
  if (problem.empty()) return true;
  if (error) *error = "the simulated BMC's state " + path + " " + problem;
  return false;
}

// A fixture's "sensors" may name a sensor description beside it (shared with
// the data store's fixture); its list of sensors is taken in place.
bool seed_file(const std::string &fixture_path, std::string *error) {
  std::ifstream in(fixture_path);
  if (!in) {
    if (error) *error = "cannot read " + fixture_path;
    return false;
  }
  std::stringstream text;
  text << in.rdbuf();
  json fixture = json::parse(text.str(), nullptr, false);
  if (fixture.is_object() && fixture.contains("sensors") && fixture["sensors"].is_string()) {
    auto file =
        std::filesystem::path(fixture_path).parent_path() / fixture["sensors"].get<std::string>();
    std::ifstream described(file);
    json sensors = json::parse(described, nullptr, false);
    if (!described || !sensors.is_object() || !sensors.contains("sensors")) {
      if (error) *error = "cannot read the sensor description " + file.string();
      return false;
    }
    fixture["sensors"] = sensors["sensors"];
    return seed_json(fixture.dump(), error);
  }
  return seed_json(text.str(), error);
}

}  // namespace bmcsim
