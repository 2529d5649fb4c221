// Reads the feature file and answers both views of the build features
// (see buildopts.h).  The file is read on every call: it is small, and tests
// and the staged root may rewrite it between requests.

#include "buildopts.h"

#include <cstring>
#include <fstream>
#include <string>
#include <string_view>

#include "bmc/sysroot.h"

namespace {

struct WordName {
  const char *name;
  std::size_t offset;
};

// RetrieveCoreFeatures skips a name that has no row here, so a word newly named in CoreFeatures
// stays 0 until it is added to this table.
constexpr WordName kWords[] = {
    {"dhcpv6_support", offsetof(CoreFeatures, dhcpv6_support)},
    {"snmp_support", offsetof(CoreFeatures, snmp_support)},
    {"phy_config_support", offsetof(CoreFeatures, phy_config_support)},
    {"rmedia_support", offsetof(CoreFeatures, rmedia_support)},
    {"backup_conf_partition", offsetof(CoreFeatures, backup_conf_partition)},
    {"ncsi_support", offsetof(CoreFeatures, ncsi_support)},
    {"dcmi_support", offsetof(CoreFeatures, dcmi_support)},
    {"password_encryption", offsetof(CoreFeatures, password_encryption)},
    {"instance_cache", offsetof(CoreFeatures, instance_cache)},
    {"sel_as_directory", offsetof(CoreFeatures, sel_as_directory)},
    {"hpm_support", offsetof(CoreFeatures, hpm_support)},
};

// Returns a view into the caller's buffer, not a copy. The carriage return is dropped at the end
// only, so "y\r" from a file with CRLF line ends still reads as "y".
std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
    s.remove_suffix(1);
  return s;
}

// Calls visit(name, value) for every setting of the feature file.
template <class Visit>
void for_each_setting(Visit visit) {
  // A file that cannot be opened makes the first getline fail, so visit is never called and every
  // feature reads as off.
  std::ifstream in(bmc::rooted("/etc/buildopts.conf"));
  std::string line;
  while (std::getline(in, line)) {
    // The views given to visit point into line, which the next getline overwrites; a visitor must
    // not keep them.
    std::string_view l = line;
    // Cutting the comment first keeps a '=' inside it from being taken for a setting.
    if (auto hash = l.find('#'); hash != std::string_view::npos) l = l.substr(0, hash);
    auto eq = l.find('=');
    if (eq == std::string_view::npos) continue;
    visit(trim(l.substr(0, eq)), trim(l.substr(eq + 1)));
  }
}

bool is_on(std::string_view value) { return value == "y" || value == "Y" || value == "1"; }

}  // namespace

int RetrieveCoreFeatures(CoreFeatures *features) {
  if (!features) return -1;
  std::memset(features, 0, sizeof *features);
  try {
    for_each_setting([&](std::string_view name, std::string_view value) {
      for (const auto &w : kWords)
        if (name == w.name) {
          int32_t word = is_on(value) ? 1 : 0;
          std::memcpy(reinterpret_cast<char *>(features) + w.offset, &word, sizeof word);
        }
    });
  } catch (...) {
  }
  // An exception ends the reading but not the call: words set before it stay, the rest are 0.
  return 0;
}

int IsFeatureEnabled(const char *macro) {
  if (!macro) return 0;
  bool on = false;
  try {
    for_each_setting([&](std::string_view name, std::string_view value) {
      // No early exit, so the last line for a macro wins: "=y" followed by "=n" gives 0.
      if (name == macro) on = is_on(value);
    });
  } catch (...) {
    return 0;
  }
  return on ? 1 : 0;
}
