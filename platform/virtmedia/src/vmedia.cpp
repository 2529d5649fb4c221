// The virtual-media configuration record: the device counts, the attach
// mode and the local and remote media switches.  Parts a firmware build
// does not have read as 0 and are never written.

#include <cstring>

#include "config_file.h"
#include "virtmedia.h"

namespace {

using virtmedia::ConfigFile;

// Moves the virtual-media record between the caller's struct and the "vmedia" section of the JSON
// configuration file. One table pairs the file key of each plain number with its offset, so
// reading and writing walk the same list. The two enable switches and the power-save mode are
// handled apart from it, because they depend on the build flags the caller passes.
struct Word {
  const char *key;
  std::size_t offset;
};

// The plain number words of the record, by file key.
constexpr Word kCounts[] = {
    {"cd_instances", offsetof(VMediaCfg, CDInstances)},
    {"fd_instances", offsetof(VMediaCfg, FDInstances)},
    {"hd_instances", offsetof(VMediaCfg, HDInstances)},
    {"kvm_cd_instances", offsetof(VMediaCfg, KVMCDInstances)},
    {"kvm_fd_instances", offsetof(VMediaCfg, KVMFDInstances)},
    {"kvm_hd_instances", offsetof(VMediaCfg, KVMHDInstances)},
    {"attach_mode", offsetof(VMediaCfg, AttachMode)},
    {"reserved", offsetof(VMediaCfg, Reserved)},
};

// The copy goes through memcpy, so no uint32_t pointer to a computed address is needed; the field
// at offset must be four bytes wide.
uint32_t word_at(const VMediaCfg &cfg, std::size_t offset) {
  uint32_t v;
  std::memcpy(&v, reinterpret_cast<const char *>(&cfg) + offset, sizeof v);
  return v;
}

void set_word(VMediaCfg *cfg, std::size_t offset, uint32_t v) {
  std::memcpy(reinterpret_cast<char *>(cfg) + offset, &v, sizeof v);
}

// A KVM count may not exceed its device count: one CD device with two KVM CD devices is refused,
// two with two passes.
bool valid(const VMediaCfg &c) {
  const uint32_t cd = c.CDInstances, fd = c.FDInstances, hd = c.HDInstances;
  return cd <= VMEDIA_MAX_INSTANCES && fd <= VMEDIA_MAX_INSTANCES && hd <= VMEDIA_MAX_INSTANCES &&
         c.KVMCDInstances <= cd && c.KVMFDInstances <= fd && c.KVMHDInstances <= hd &&
         c.AttachMode <= 1 && (c.LMediaEnable == 0 || c.LMediaEnable == 1) &&
         (c.RMediaEnable == 0 || c.RMediaEnable == 1) && c.PowerSaveMode <= 1;
}

}  // namespace

int GetVMediaCfg(VMediaCfg *cfg, int lmedia, int rmedia, int power_save) {
  if (!cfg) return -1;
  try {
    ConfigFile file(ConfigFile::Mode::kRead);
    if (!file.loaded()) return -1;
    const auto &v = virtmedia::section(file.json(), "vmedia");
    VMediaCfg out{};
    for (const auto &w : kCounts) set_word(&out, w.offset, virtmedia::get_u32(v, w.key));
    out.LMediaEnable = lmedia ? virtmedia::get_flag(v, "lmedia_enable") : 0;
    out.RMediaEnable = rmedia ? virtmedia::get_flag(v, "rmedia_enable") : 0;
    out.PowerSaveMode = power_save ? virtmedia::get_flag(v, "power_save_mode") : 0;
    // The caller's record is filled only after the last field was read, so an exception above
    // leaves it untouched.
    std::memcpy(cfg, &out, sizeof out);
    return 0;
  } catch (...) {
    return -1;
  }
}

int SetVMediaCfg(const VMediaCfg *cfg, int lmedia, int rmedia, int power_save) {
  if (!cfg) return -1;
  VMediaCfg wanted;
  std::memcpy(&wanted, cfg, sizeof wanted);
  try {
    ConfigFile file(ConfigFile::Mode::kUpdate);
    if (!file.loaded()) return -1;
    auto &v = file.json()["vmedia"];
    // Indexing a missing key yields null, which becomes an empty section; a section of another
    // type is refused below.
    if (v.is_null()) v = nlohmann::json::object();
    // Parts this build lacks keep what the file holds, so only those that
    // exist are checked.
    if (!lmedia) wanted.LMediaEnable = 0;
    if (!rmedia) wanted.RMediaEnable = 0;
    if (!power_save) wanted.PowerSaveMode = 0;
    // The check comes before any word is stored, so a refused record never reaches save().
    if (!v.is_object() || !valid(wanted)) return -1;
    for (const auto &w : kCounts) v[w.key] = word_at(wanted, w.offset);
    if (lmedia) v["lmedia_enable"] = static_cast<int32_t>(wanted.LMediaEnable);
    if (rmedia) v["rmedia_enable"] = static_cast<int32_t>(wanted.RMediaEnable);
    if (power_save) v["power_save_mode"] = static_cast<uint32_t>(wanted.PowerSaveMode);
    return file.save() ? 0 : -1;
  } catch (...) {
    return -1;
  }
}
