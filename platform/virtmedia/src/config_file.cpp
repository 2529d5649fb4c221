// Reading and replacing /conf/vmedia.json under a lock (see config_file.h).

#include "config_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <stdexcept>

#include "bmc/sysroot.h"

namespace virtmedia {
namespace {

constexpr const char *kPath = "/conf/vmedia.json";
// The lock needs a file of its own: save renames a new file over kPath, and a lock on the old one
// would not exclude a process that opens the new one.
constexpr const char *kLockPath = "/conf/vmedia.json.lock";

}  // namespace

ConfigFile::ConfigFile(Mode mode) {
  std::string lock = bmc::rooted(kLockPath);
  lock_fd_ = open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  // Waits for the lock, which is then held until the destructor. Each early return leaves loaded_
  // false.
  if (lock_fd_ < 0 || flock(lock_fd_, mode == Mode::kRead ? LOCK_SH : LOCK_EX) != 0) return;
  std::ifstream in(bmc::rooted(kPath));
  if (!in) return;
  // With exceptions off, bad syntax gives a discarded value. A throw here would skip the
  // destructor and leave the lock descriptor open.
  json_ = nlohmann::json::parse(in, nullptr, false);
  loaded_ = !json_.is_discarded() && json_.is_object();
}

ConfigFile::~ConfigFile() {
  if (lock_fd_ >= 0) close(lock_fd_);  // closing releases the lock
}

bool ConfigFile::save() {
  if (!loaded_) return false;
  std::string path = bmc::rooted(kPath);
  std::string temporary = path + ".new";
  {
    std::ofstream out(temporary, std::ios::trunc);
    out << json_.dump(2) << '\n';
    // Flushing shows a failed write before the rename, so the old configuration stays in place.
    if (!out.flush()) return false;
  }
  return std::rename(temporary.c_str(), path.c_str()) == 0;
}

uint32_t get_u32(const nlohmann::json &object, const char *key) {
  if (!object.contains(key) || object[key].is_null()) return 0;
  return object[key].get<uint32_t>();
}

int32_t get_flag(const nlohmann::json &object, const char *key) {
  if (!object.contains(key)) return 0;
  const auto &v = object[key];
  if (v.is_boolean()) return v.get<bool>() ? 1 : 0;
  // Unlike in get_u32, a null throws here rather than reading as 0.
  int32_t n = v.get<int32_t>();
  if (n != 0 && n != 1) throw std::out_of_range(key);
  return n;
}

const nlohmann::json &section(const nlohmann::json &object, const char *key) {
  // Static because a reference to it is returned; callers then find every field missing and take
  // the defaults.
  static const nlohmann::json empty = nlohmann::json::object();
  if (!object.contains(key)) return empty;
  if (!object[key].is_object()) throw std::invalid_argument(key);
  return object[key];
}

void get_text(const nlohmann::json &object, const char *key, char *field, std::size_t size) {
  std::memset(field, 0, size);
  if (!object.contains(key)) return;
  std::string text = object[key].get<std::string>();
  // The memset above supplies the closing NUL, so size must be at least 1: a 20-character text in
  // a 16-byte field keeps 15.
  std::memcpy(field, text.data(), std::min(text.size(), size - 1));
}

}  // namespace virtmedia
