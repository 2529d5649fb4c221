// confcarry: on a configuration reset, restores every configuration item
// not marked to be preserved from the defaults; on a firmware update,
// carries every item marked to be preserved from the old configuration
// partition to the new one(s).  Shared by the program's parts.
#ifndef CONFCARRY_CONFCARRY_H
#define CONFCARRY_CONFCARRY_H

#include <source_location>
#include <string>

#include "buildopts.h"
#include "confkeep.h"

// The run's state: the build features, the preservation list and the
// number of BMC instances.
extern CoreFeatures g_corefeatures;

namespace confcarry {

struct Run {
  PreserveEntry *list = nullptr;
  int count = 0;
  int instances = 0;
};
extern Run g_run;

inline bool on(int32_t word) { return word == 1; }

// Log lines "[ConfKeep:<line>]...": errors and the list dump.
struct Where {
  unsigned line;
  Where(std::source_location at = std::source_location::current()) : line(at.line()) {}
};
void log_error(Where where, const char *format, ...) __attribute__((format(printf, 2, 3)));
void log_runtime(Where where, const char *format, ...) __attribute__((format(printf, 2, 3)));

// What the program does to files, each failure logged (the program goes on
// with the rest).  Paths are BMC paths, rooted when used.

// Copies a file; a source that does not exist is nothing to copy.
void copy(const std::string &from, const std::string &to);
// The same, making the destination's folder first when it lacks it.
void copy_into(const std::string &from, const std::string &to);
// Removes a file; one that does not exist is already gone.
void remove(const std::string &path);
bool exists(const std::string &path);
bool is_nonempty_directory(const std::string &path);
// Whether a file name pattern ("*.ini") matches anything.
bool any_match(const std::string &pattern);
// Runs a fixed command line through the system's command runner.
bool shell(const std::string &command);
// Whether a preservation entry's file name names a file inside the tree it
// is read from and written to: a relative path ("ssl/server.pem") without a
// ".." step that does not end in a folder.  A refused name is logged.
bool name_in_tree(const PreserveEntry &entry);

// Tree copies: every file called `name` below `directory` (a BMCn folder)
// goes to the same place below `destination_root`/BMCn.
void RestoreTreeFiles(const std::string &directory, const std::string &name);
void CarryTreeFiles(const std::string &directory, const std::string &destination_root,
                    const std::string &name);

}  // namespace confcarry

int CountBmcInstances(const char *directory);
void ResetNonPreserved();
void ResetSelector(int bmc, int selector, int index, PreserveEntry *list);
void CarryPreserved();
void CarrySelector(int bmc, int selector, int index, PreserveEntry *list);

#endif  // CONFCARRY_CONFCARRY_H
