// The list file /conf/InstanceLocations.txt: one watched item a line,
// "NAME PATH [DELAY]".  A line the watcher cannot use whole -- longer than
// 607 characters, a name over 63 or a path over 511 characters, or a file
// that cannot be examined -- ends the load with a failure, keeping the
// items before it, as a missing file always did; nothing is cut to fit.

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>

#include "Watcher.h"
#include "bmc/sysroot.h"

namespace cimwatch {
namespace {

constexpr const char *kListPath = "/conf/InstanceLocations.txt";
constexpr size_t kMaxLine = 607;

constexpr std::string_view kBlanks = " \t\r\n\v\f";

// The next white-space-separated word of rest ("" at the end).
std::string_view next_word(std::string_view &rest) {
  size_t start = rest.find_first_not_of(kBlanks);
  if (start == std::string_view::npos) {
    rest = {};
    return {};
  }
  rest.remove_prefix(start);
  size_t end = std::min(rest.find_first_of(kBlanks), rest.size());
  std::string_view word = rest.substr(0, end);
  rest.remove_prefix(end);
  return word;
}

// The delay as "%d" reads it: a leading decimal number, else 0.
int32_t delay_of(std::string_view word) {
  std::string text(word);
  long value = std::strtol(text.c_str(), nullptr, 10);
  if (value > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (value < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(value);
}

class ListFile {
 public:
  ListFile() : file_(std::fopen(bmc::rooted(kListPath).c_str(), "r")) {}
  ~ListFile() {
    std::free(line_);
    if (file_) std::fclose(file_);
  }
  ListFile(const ListFile &) = delete;
  ListFile &operator=(const ListFile &) = delete;
  bool open() const { return file_ != nullptr; }
  // The next line without its newline; false at the end.
  bool next(std::string_view *line) {
    ssize_t n = getline(&line_, &size_, file_);
    if (n < 0) return false;
    *line = std::string_view(line_, static_cast<size_t>(n));
    if (!line->empty() && line->back() == '\n') line->remove_suffix(1);
    return true;
  }

 private:
  FILE *file_;
  char *line_ = nullptr;
  size_t size_ = 0;
};

}  // namespace

void free_entries(WatchHandle *handle) {
  for (WatchEntry *entry = handle->entries, *next; entry; entry = next) {
    next = entry->next;
    std::free(entry);
  }
  handle->entries = nullptr;
}

bool load_instance_locations(WatchHandle *handle, cimn_callback callback) {
  ListFile list;
  if (!list.open()) {
    std::fprintf(stderr, "load_all_classes** cannot open%s\n", kListPath);
    return false;
  }
  WatchEntry **tail = &handle->entries;
  std::string_view line;
  while (list.next(&line)) {
    if (line.empty() || line[0] == ';' || line[0] == '#') continue;
    if (line.find_first_not_of(kBlanks) == std::string_view::npos) continue;
    std::string_view rest = line;
    std::string_view name = next_word(rest);
    std::string_view path = next_word(rest);
    std::string_view delay = next_word(rest);
    if (line.size() > kMaxLine || name.size() >= CIMN_NAME_SIZE || path.size() >= CIMN_PATH_SIZE) {
      std::fprintf(stderr, "load_all_classes** line too long in %s: %.64s\n", kListPath,
                   std::string(line).c_str());
      return false;
    }
    auto *entry = static_cast<WatchEntry *>(std::calloc(1, sizeof(WatchEntry)));
    if (!entry) return false;
    name.copy(entry->name, name.size());
    path.copy(entry->path, path.size());
    entry->delay = delay.empty() ? 0 : delay_of(delay);
    note("load.all", "handle: %p; loaded (%s, %s)", static_cast<void *>(handle), entry->name,
         entry->path);
    struct stat st;
    if (path.empty() || stat(bmc::rooted(entry->path).c_str(), &st) != 0) {
      std::free(entry);
      return false;
    }
    entry->mtime = static_cast<int32_t>(st.st_mtime);
    entry->callback = callback;
    *tail = entry;
    tail = &entry->next;
  }
  return true;
}

}  // namespace cimwatch
