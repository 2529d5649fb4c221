// The command line of cimomd.
#ifndef CIMOM_OPTIONS_H
#define CIMOM_OPTIONS_H

#include <cstddef>
#include <cstdint>
#include <string>

namespace cimom {

struct Options {
  std::string address = "127.0.0.1";
  std::uint16_t port = 5988;  // 0: any free port (printed when serving)
  std::string root;           // empty: BMC_SYSROOT as it stands
  std::string registration;   // empty: /etc/cimom/providers.reg under the root
  std::string declarations;   // empty: /etc/cimom/classes.mof under the root, if present
  std::string authorization;  // empty: /etc/cimom/authorization under the root
  bool authenticate = true;
  unsigned timeout_seconds = 30;
  unsigned read_timeout_seconds = 10;
  unsigned deadline_seconds = 60;
  unsigned max_connections = 256;
  unsigned max_per_address = 32;
  unsigned max_unauthenticated = 64;
  unsigned workers = 8;
  unsigned long_request_seconds = 1;
  std::size_t max_body = 1024 * 1024;
  bool help = false;
};

// Reads the arguments; an error message (empty on success).
std::string parse_options(int argc, char** argv, Options* options);

// The usage text.
const char* usage();

}  // namespace cimom

#endif  // CIMOM_OPTIONS_H
