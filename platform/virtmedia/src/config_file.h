// The virtual-media configuration file /conf/vmedia.json, opened for one
// call: read under a shared lock, or read and rewritten under an exclusive
// one so that concurrent changes from several processes do not interleave.
// The file is replaced whole (write to a temporary file, then rename), so a
// reader never sees half a configuration.
//
//   {"vmedia": {"cd_instances": N, ..., "lmedia_enable": 0|1, ...},
//    "lmedia": {"cd": {"image": PATH, "redirected": BOOL}, "fd": ..., "hd": ...},
//    "rmedia": {"cd": {"image": NAME, "server": ADDRESS, "share_type": TEXT,
//                      "share_path": PATH, "user_name": TEXT, "set_up": N,
//                      "in_use": N or null}, ...}}
//
// Fields left out read as zero or empty.

#ifndef VIRTMEDIA_CONFIG_FILE_H
#define VIRTMEDIA_CONFIG_FILE_H

#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

#include "bmc/text.h"

namespace virtmedia {

// Device keys in the order of the per-device arrays.
inline constexpr const char *kDeviceKeys[] = {"cd", "fd", "hd"};

class ConfigFile {
 public:
  enum class Mode { kRead, kUpdate };
  explicit ConfigFile(Mode mode);
  ~ConfigFile();
  ConfigFile(const ConfigFile &) = delete;
  ConfigFile &operator=(const ConfigFile &) = delete;

  // False when the file is missing, unreadable or not a JSON object.
  bool loaded() const { return loaded_; }
  nlohmann::json &json() { return json_; }
  // Writes the changed configuration back (kUpdate only).
  bool save();

 private:
  int lock_fd_ = -1;
  bool loaded_ = false;
  nlohmann::json json_;
};

// Field access with the file's conventions; throw on a value of the wrong
// type or range, which the exported functions turn into a failure.
uint32_t get_u32(const nlohmann::json &object, const char *key);
int32_t get_flag(const nlohmann::json &object, const char *key);
const nlohmann::json &section(const nlohmann::json &object, const char *key);
// Copies a text field into a fixed field of size bytes, cut and NUL-ended.
void get_text(const nlohmann::json &object, const char *key, char *field, std::size_t size);
// A fixed field as text (up to its first NUL).
using bmc::text_of;

}  // namespace virtmedia

#endif  // VIRTMEDIA_CONFIG_FILE_H
