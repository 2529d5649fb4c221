// The class-to-provider map of the system root (see classquery.h).

#include "classquery.h"

#include <strings.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "bmc/sysroot.h"

// Reads the map afresh on each call and copies out the provider of the first usable entry for the
// path's class, so file edits count from the next call; a file that cannot be opened yields no
// lines and ends in -1.
int vyr_get_classname_for_arbitrary_prefix(const CMPIBroker *, const CMPIObjectPath *path,
                                           char *buffer) {
  if (!path || !path->ft || !buffer) return -1;
  CMPIString *name = path->ft->getClassName(path, nullptr);
  const char *cls = name && name->ft ? name->ft->getCharPtr(name, nullptr) : nullptr;
  if (!cls) return -1;
  try {
    std::ifstream in(bmc::rooted("/etc/classquery.conf"));
    std::string line;
    while (std::getline(in, line)) {
      if (auto hash = line.find('#'); hash != std::string::npos) line.erase(hash);
      std::istringstream fields(line);
      std::string klass, provider;
      // Blank lines and lines with one word are skipped; words after the second are ignored.
      if (!(fields >> klass >> provider)) continue;
      // At most 255 characters plus the NUL fit the buffer; a longer name is passed over and the
      // search goes on.
      if (strcasecmp(klass.c_str(), cls) == 0 && provider.size() < 256) {
        std::memcpy(buffer, provider.c_str(), provider.size() + 1);
        return 0;
      }
    }
  } catch (...) {
  }
  return -1;
}
