// Checking a database file without changing it, for the checks that a kept
// system root's state is still sound before the stack uses it again.

#ifndef SQLITEPOOL_FILE_CHECK_H
#define SQLITEPOOL_FILE_CHECK_H

#include <string>

namespace sqlitepool {

// What is wrong with the database file at `path` for this build, "" when
// nothing is: "is missing or empty", "is damaged (<SQLite's words>)", or
// "was made by another build (<version_name> N, this build's is
// <version>)" when its user_version is not `version`.  The file is opened
// read-only on a connection of its own (never one of a Pool, never making a
// journal) and SQLite's quick check runs over every page.
std::string check_file(const std::string &path, long long version, const char *version_name);

}  // namespace sqlitepool

#endif  // SQLITEPOOL_FILE_CHECK_H
