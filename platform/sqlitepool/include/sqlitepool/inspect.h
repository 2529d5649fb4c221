// Looking at a database file without changing it, for the checks that a
// kept system root's state is still sound before the stack uses it again.

#ifndef SQLITEPOOL_INSPECT_H
#define SQLITEPOOL_INSPECT_H

#include <string>

namespace sqlitepool {

struct Inspection {
  // "" for a sound file, else what is wrong: "is missing or empty",
  // "is damaged (<SQLite's words>)".
  std::string problem;
  long long user_version = -1;  // the file's user_version, when sound
};

// Opens the file read-only on a connection of its own (never one of a
// Pool, never making a journal), runs SQLite's quick check over every page
// and reads the user_version.
Inspection inspect(const std::string &path);

}  // namespace sqlitepool

#endif  // SQLITEPOOL_INSPECT_H
