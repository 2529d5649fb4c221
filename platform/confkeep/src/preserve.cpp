// The preservation list from Preserve-ZOQ.ini and Preserve-OEM.ini (see
// confkeep.h), read with iniparser.

#include <iniparser.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bmc/sysroot.h"
#include "confkeep.h"

namespace {

// The group keys in selector order.
constexpr const char *kGroups[] = {"sdr",  "fru", "sel", "ipmi",           "network", "ntp",
                                   "snmp", "ssh", "kvm", "authentication", "syslog"};
// Default passed to iniparser for a missing key. It lies far from 0 and 1, so an absent key cannot
// be mistaken for a status of 0.
constexpr int kNotNamed = -0x7fffffff;

// Sole owner of an iniparser dictionary; copying is disabled because two owners would free it
// twice.
class Ini {
 public:
  // A failed load leaves dict_ null, which load() turns into its false result.
  explicit Ini(const std::string &path) : dict_(iniparser_load(path.c_str())) {}
  ~Ini() {
    if (dict_) iniparser_freedict(dict_);
  }
  Ini(const Ini &) = delete;
  Ini &operator=(const Ini &) = delete;
  dictionary *get() const { return dict_; }

 private:
  dictionary *dict_;
};

// Loads a preservation file: true with *ini set, true with none when the
// file does not exist, false when it exists and cannot be read.
bool load(const std::string &path, std::unique_ptr<Ini> *ini) {
  // Only ENOENT counts as absent. Any other access error falls through to the load, so that it is
  // not taken for an empty configuration.
  if (access(path.c_str(), F_OK) != 0 && errno == ENOENT) return true;
  *ini = std::make_unique<Ini>(path);
  return (*ini)->get() != nullptr;
}

// Appends to *entries and may leave some there when it returns false; give() then drops them all.
bool read_list(const char *tree, std::vector<PreserveEntry> *entries) {
  std::unique_ptr<Ini> groups, files;
  if (!load(bmc::rooted(std::string(tree) + "/Preserve-ZOQ.ini"), &groups) ||
      !load(bmc::rooted(std::string(tree) + "/Preserve-OEM.ini"), &files))
    return false;
  if (groups) {
    for (int selector = 0; selector < static_cast<int>(std::size(kGroups)); ++selector) {
      // iniparser addresses a value as section:key and ignores case, so SDR in the file matches
      // sdr here.
      std::string key = std::string("preserve:") + kGroups[selector];
      int status = iniparser_getint(groups->get(), key.c_str(), kNotNamed);
      if (status == kNotNamed) continue;
      // Zeroing leaves FileName empty, as the groups require.
      PreserveEntry e{};
      e.Selector = selector;
      e.Status = status;
      entries->push_back(e);
    }
  }
  if (files) {
    int sections = iniparser_getnsec(files->get());
    for (int i = 0; i < sections; ++i) {
      const char *section_name = iniparser_getsecname(files->get(), i);
      if (!section_name) return false;
      std::string section = section_name;
      const char *name = iniparser_getstring(files->get(), (section + ":file").c_str(), nullptr);
      int status = iniparser_getint(files->get(), (section + ":preserve").c_str(), kNotNamed);
      // One incomplete section fails the whole list rather than being skipped.
      if (!name || status == kNotNamed) return false;
      // At most 255 characters pass, leaving room for the terminator that strcpy writes below.
      if (std::strlen(name) >= PRESERVE_NAME_SIZE) return false;
      PreserveEntry e{};
      e.Selector = PRESERVE_FILE;
      std::strcpy(e.FileName, name);
      e.Status = status;
      entries->push_back(e);
    }
  }
  return true;
}

// Clears the outputs before reading, so a later failure leaves NULL and 0.
int give(const char *tree, PreserveEntry **list, int *count) {
  if (!list || !count) return -1;
  *list = nullptr;
  *count = 0;
  std::vector<PreserveEntry> entries;
  // Exceptions must not reach callers of the C interface.
  try {
    if (!read_list(tree, &entries)) return -1;
  } catch (...) {
    return -1;
  }
  if (entries.empty()) return 0;
  // Allocated with malloc because the caller releases it with free(); the records are plain data,
  // so memcpy suffices.
  auto *out = static_cast<PreserveEntry *>(std::malloc(entries.size() * sizeof(PreserveEntry)));
  if (!out) return -1;
  std::memcpy(out, entries.data(), entries.size() * sizeof(PreserveEntry));
  *list = out;
  *count = static_cast<int>(entries.size());
  return 0;
}

}  // namespace

int GetFileOverride(PreserveEntry **list, int *count) { return give("/conf", list, count); }

int GetFileOverrideForUpdate(PreserveEntry **list, int *count) {
  return give("/mnt/oldconf", list, count);
}
