// Stand-ins for the functions the base hooks call, defined in the test
// program so that they take the place of the platform libraries' own
// (the program's definitions come first when libCIMZOQHooks binds its
// calls).  Each records its call as one text line and answers the result a
// test scripted for it (0 when none is left).

#ifndef HOOKS_TESTS_FAKE_CALLEES_H
#define HOOKS_TESTS_FAKE_CALLEES_H

#include <string>
#include <vector>

namespace fake {

// Forgets the log, the scripts and the pointer names.
void reset();

// The calls so far, oldest first: "Function(arg,arg,...)" with numbers in
// decimal and pointers by the names given with name().
const std::vector<std::string> &log();

// The results of the next calls of function, in order.
void script(const std::string &function, std::vector<int> results);

// Names a pointer for the log; unnamed pointers log as "?", NULL as "null".
void name(const void *pointer, const std::string &text);

}  // namespace fake

#endif  // HOOKS_TESTS_FAKE_CALLEES_H
