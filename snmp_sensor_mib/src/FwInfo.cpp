// The firmware scalars' source: /proc/hexaloom/Helper/FwInfo under the
// system root, "NAME=value" lines written outside the system.  The module
// reads FW_VERSION, FW_DATE and FW_BUILDTIME, each value up to the end of
// its line and at most 255 characters.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bmc/sysroot.h"
#include "zoqMibModule.h"

namespace {

constexpr const char *kFwInfoPath = "/proc/hexaloom/Helper/FwInfo";

// The value of NAME=value where the line mentions NAME ("" when the text
// after NAME is not "=value").
std::string value_of(const char *line, const char *name) {
  const char *at = std::strstr(line, name);
  if (!at) return "";
  at += std::strlen(name);
  if (*at != '=') return "";
  ++at;
  size_t length = std::strcspn(at, "\n");
  if (length > ZOQ_TEXT_MAX) length = ZOQ_TEXT_MAX;
  return std::string(at, length);
}

class LineReader {
 public:
  explicit LineReader(FILE *file) : file_(file) {}
  ~LineReader() {
    std::free(line_);
    if (file_) std::fclose(file_);
  }
  LineReader(const LineReader &) = delete;
  LineReader &operator=(const LineReader &) = delete;
  const char *next() { return getline(&line_, &size_, file_) >= 0 ? line_ : nullptr; }

 private:
  FILE *file_;
  char *line_ = nullptr;
  size_t size_ = 0;
};

}  // namespace

int get_fw_info(int which, char *buffer, int size) {
  if (!buffer || size <= 0) return -1;
  std::string path = bmc::rooted(kFwInfoPath);
  FILE *file = std::fopen(path.c_str(), "r");
  if (!file) {
    std::printf("faile to open %s!\n", kFwInfoPath);
    return -1;
  }
  LineReader lines(file);
  std::string text;
  if (which == ZOQ_FW_VERSION) {
    while (const char *line = lines.next())
      if (std::strstr(line, "FW_VERSION")) {
        text = value_of(line, "FW_VERSION");
        break;
      }
  } else if (which == ZOQ_FW_BUILD_DATE_TIME) {
    std::string date, time;
    while (const char *line = lines.next()) {
      if (std::strstr(line, "FW_DATE")) date = value_of(line, "FW_DATE");
      if (std::strstr(line, "FW_BUILDTIME")) time = value_of(line, "FW_BUILDTIME");
    }
    if (!date.empty() || !time.empty()) text = date + " " + time;
  }
  if (text.empty()) return -1;
  std::snprintf(buffer, static_cast<size_t>(size), "%s", text.c_str());
  return 0;
}
