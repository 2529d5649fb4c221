// Failure injection and the command log of the simulated BMC.
//
// Faults live in the state database so that a test can set them in one
// process (or with bmcsim-fault) and have them hit the commands another
// process runs.

#include "sim/faults.h"

#include <unistd.h>

#include <cstdlib>
#include <string>

#include "sim/db.h"
#include "sim/sessions.h"

namespace bmcsim {
namespace {

// Trimming happens only at multiples of kLogTrim, so the log grows past kLogKept in between: it
// holds 5000 entries right after a trim and up to 5249 just before the next.
constexpr long long kLogKept = 5000;
constexpr long long kLogTrim = 250;

// These names are what the faults table stores: its CHECK accepts only these three, and take_fault
// turns them back into a mode, so all three places must change together.
const char *mode_name(FaultMode mode) {
  switch (mode) {
    case FaultMode::kCompletionCode:
      return "cc";
    case FaultMode::kTimeout:
      return "timeout";
    case FaultMode::kFail:
      break;
  }
  return "fail";
}

// Base 0 lets the text be decimal or 0x-hexadecimal, so "0xC0" gives 192. The whole text must be
// used up, so "12x" gives nothing. The test for empty text is needed because strtoll returns 0 for
// it with end at the terminator, just as for a valid number.
std::optional<long long> parse_number(std::string_view text) {
  std::string s(text);
  char *end = nullptr;
  long long v = std::strtoll(s.c_str(), &end, 0);
  if (s.empty() || !end || *end != '\0') return std::nullopt;
  return v;
}

// Runs f on the state database inside a transaction; false on any failure.
template <class F>
bool with_state(F &&f) {
  // An exception from f skips the commit and becomes false, so callers learn that the state was
  // not reached or changed but not why.
  try {
    auto db = Database::open_state();
    Transaction tx(*db);
    f(*db);
    tx.commit();
    return true;
  } catch (const std::exception &) {
    return false;
  }
}

}  // namespace

// take_fault compares the whole key, so a fault set for the bare command is not found under
// "COMMAND/TARGET", nor the other way round.
std::string fault_key(std::string_view command, std::string_view target) {
  std::string key(command);
  key += '/';
  key += target;
  return key;
}

// With a count of 2, the first call stores 1 as remaining and the second deletes the row, so a
// third finds no fault. A NULL remaining marks a fault without a limit, which stays until it is
// cleared or replaced.
std::optional<ActiveFault> take_fault(Database &db, std::string_view command) {
  Statement s = db.query("SELECT mode, value, remaining FROM faults WHERE command = ?", command);
  if (!s.step()) return std::nullopt;
  std::string mode = s.text(0);
  ActiveFault fault{mode == "cc"        ? FaultMode::kCompletionCode
                    : mode == "timeout" ? FaultMode::kTimeout
                                        : FaultMode::kFail,
                    static_cast<int>(s.integer(1))};
  if (!s.is_null(2)) {
    long long remaining = s.integer(2) - 1;
    if (remaining <= 0)
      db.run("DELETE FROM faults WHERE command = ?", command);
    else
      db.run("UPDATE faults SET remaining = ? WHERE command = ?", remaining, command);
  }
  return fault;
}

// The log is cut back to kLogKept entries every kLogTrim calls; entries are
// numbered in order (only the oldest are ever deleted, so a number is never
// given twice while the log holds entries).
void log_call(Database &db, std::string_view command, int result) {
  db.run("INSERT INTO calls(command, result, pid) VALUES(?, ?, ?)", command, result,
         static_cast<long long>(sqlitepool::process_id()));
  const long long seq = sqlite3_last_insert_rowid(db.handle());
  // When entry 5250 is written, entries up to 250 go and 251 to 5250 stay. For the first 5000
  // entries the bound is zero or less and nothing is deleted.
  if (seq % kLogTrim == 0) db.run("DELETE FROM calls WHERE seq <= ?", seq - kLogKept);
}

// The arguments are checked before the database is opened, so a refused fault leaves the state
// untouched. The command is the table's key: setting a fault again replaces the earlier one,
// including what was left of its count. The error pointer may be null.
bool set_fault(const Fault &fault, std::string *error) {
  auto refuse = [&](const char *why) {
    if (error) *error = why;
    return false;
  };
  if (fault.command.empty()) return refuse("no command named");
  if (fault.count == 0 || fault.count < -1) return refuse("count must be positive (or -1)");
  if (fault.mode == FaultMode::kFail && fault.value == 0) return refuse("a failure is non-zero");
  if (fault.mode == FaultMode::kCompletionCode && (fault.value < 1 || fault.value > 255))
    return refuse("a completion code is 1-255");
  bool ok = with_state([&](Database &db) {
    // Only -1 gets this far as a negative count, and it is stored as NULL, which take_fault never
    // counts down.
    if (fault.count < 0)
      db.run("INSERT OR REPLACE INTO faults(command, mode, value, remaining) VALUES(?, ?, ?, NULL)",
             fault.command, mode_name(fault.mode), fault.value);
    else
      db.run("INSERT OR REPLACE INTO faults(command, mode, value, remaining) VALUES(?, ?, ?, ?)",
             fault.command, mode_name(fault.mode), fault.value, fault.count);
  });
  return ok ? true : refuse("the simulated BMC's state cannot be written");
}

bool clear_fault(std::string_view command) {
  return with_state([&](Database &db) { db.run("DELETE FROM faults WHERE command = ?", command); });
}

bool clear_faults() {
  return with_state([](Database &db) { db.run("DELETE FROM faults"); });
}

// Sets only the mode and value, leaving the command and count to the caller. When the text is not
// understood, the fault is left as it was.
bool parse_fault_mode(std::string_view text, Fault *fault) {
  if (text == "timeout") {
    fault->mode = FaultMode::kTimeout;
    fault->value = 0;
    return true;
  }
  if (text == "fail") {
    fault->mode = FaultMode::kFail;
    fault->value = -1;
    return true;
  }
  auto value_after = [&](std::string_view prefix) -> std::optional<long long> {
    if (text.substr(0, prefix.size()) != prefix) return std::nullopt;
    return parse_number(text.substr(prefix.size()));
  };
  // "fail=-3" gives the value -3. "fail=0" is not accepted, in line with set_fault, which requires
  // a failure to be non-zero.
  if (auto v = value_after("fail="); v && *v != 0) {
    fault->mode = FaultMode::kFail;
    fault->value = static_cast<int>(*v);
    return true;
  }
  // "cc=0xC0" gives completion code 192, while "cc=0" and "cc=300" fall through to the refusal
  // below.
  if (auto v = value_after("cc="); v && *v >= 1 && *v <= 255) {
    fault->mode = FaultMode::kCompletionCode;
    fault->value = static_cast<int>(*v);
    return true;
  }
  return false;
}

// Lists the commands oldest first, as far back as the trimmed log reaches. A state that cannot be
// opened gives an empty list; call_count reports that case as -1.
std::vector<std::string> calls() {
  std::vector<std::string> out;
  with_state([&](Database &db) {
    for (Statement s = db.query("SELECT command FROM calls ORDER BY seq"); s.step();)
      out.push_back(s.text(0));
  });
  return out;
}

// The count starts at -1 so that a failed query differs from a command that was never called,
// which gives 0. Entries already trimmed by log_call are not counted.
long long call_count(std::string_view command) {
  long long n = -1;
  with_state([&](Database &db) {
    n = db.integer("SELECT count(*) FROM calls WHERE command = ?", command);
  });
  return n;
}

bool clear_calls() {
  return with_state([](Database &db) { db.run("DELETE FROM calls"); });
}

// Uses the same convention as call_count: -1 means that the sessions could not be counted.
long long open_sessions() {
  long long n = -1;
  with_state([&](Database &db) { n = live_sessions(db); });
  return n;
}

}  // namespace bmcsim
