// The tables of the simulated BMC's state database.

#ifndef BMCSIM_SCHEMA_H
#define BMCSIM_SCHEMA_H

namespace bmcsim {

// Bumped whenever a table changes; kept as the database's user_version, and
// a database of another version is refused rather than misread.
constexpr int kSchemaVersion = 3;

// Creates every table in an empty database.
extern const char kSchemaSql[];

}  // namespace bmcsim

#endif  // BMCSIM_SCHEMA_H
