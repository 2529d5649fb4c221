/*
 * Seeding the stores from a fixture file, for the staged system root and for
 * tests.  A fixture is a JSON object
 *   { "main": { "<kind>": [ { "<field>": value, ... }, ... ], ... },
 *     "tmp": { ... }, "smash": { ... } }
 * naming each kind's fields as its store columns; texts are JSON strings,
 * numbers JSON integers, fields left out are empty or zero.  A top-level
 * "description" text is for the reader and is ignored.
 */
#ifndef SMASHSTORE_SEED_H
#define SMASHSTORE_SEED_H

#include <stddef.h>

#include "smashstore/store.h"

BMC_BEGIN_C

/* Checks the whole fixture, then recreates the three stores under the
   current system root holding exactly its rows (a store it leaves out ends
   up empty).  Refuses to run without a system root, so that it never
   replaces the machine's own stores.  0 on success; otherwise non-zero, with
   the reason in error (error_size bytes, may be NULL) and, when the fixture
   was refused, no store touched. */
BMC_EXPORT int smashstore_seed_file(const char *fixture_path, char *error,
                                    size_t error_size) SMASHSTORE_NOEXCEPT;

/* Checks the main and SMASH stores of the current system root without
   changing them: each must be there, intact, and of the format this build
   gives the stores it seeds.  0 when they are; otherwise non-zero with the
   reason (the store's file and what is wrong with it) in error. */
BMC_EXPORT int smashstore_check_stores(char *error, size_t error_size) SMASHSTORE_NOEXCEPT;

BMC_END_C

#ifdef __cplusplus
#include <string>

namespace smashstore {
/* The same for C++: the empty text on success, else the reason. */
inline std::string seed(const std::string &fixture_path) {
  char error[512] = "";
  return smashstore_seed_file(fixture_path.c_str(), error, sizeof error) == 0 ? std::string()
                                                                              : std::string(error);
}
}  // namespace smashstore
#endif

#endif /* SMASHSTORE_SEED_H */
