// The command line of cimomd.  Each option is held once, in the table of
// options.cpp: its name, the name of its value, its help and the field it
// sets; the usage text and its defaults are made from that table and from
// the fields' own defaults (the server's in cimxml/server.h), so adding an
// option is one line there.
#ifndef CIMOM_OPTIONS_H
#define CIMOM_OPTIONS_H

#include <string>

#include "cimxml/server.h"

namespace cimom {

struct Options {
  std::string root;           // empty: BMC_SYSROOT as it stands
  std::string registration;   // empty: /etc/cimom/providers.reg under the root
  std::string declarations;   // empty: /etc/cimom/classes.mof under the root, if present
  std::string authorization;  // empty: /etc/cimom/authorization under the root
  bool authenticate = true;
  // Where to listen, the limits and the times (port 0: any free port,
  // printed when serving).  Its log and authenticator are set by main.
  cimxml::ServerOptions server;
  bool help = false;
};

// Reads the arguments; an error message (empty on success).
std::string parse_options(int argc, char** argv, Options* options);

// The usage text.
std::string usage();

}  // namespace cimom

#endif  // CIMOM_OPTIONS_H
