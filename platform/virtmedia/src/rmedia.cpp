// Remote media: the image set up for each device on a remote share, the
// server it comes from and whether the host is using it.

#include <cstring>
#include <string>

#include "config_file.h"
#include "virtmedia.h"

namespace {

using virtmedia::ConfigFile;

struct TextField {
  const char *key;
  std::size_t offset;
  std::size_t size;
};

// Both read_entry and entry_json walk this table, so a row added here is carried in both
// directions under the same key.
constexpr TextField kTexts[] = {
    {"image", offsetof(RMediaEntry, ImageName), sizeof(RMediaEntry::ImageName)},
    {"server", offsetof(RMediaEntry, Server), sizeof(RMediaEntry::Server)},
    {"share_type", offsetof(RMediaEntry, ShareType), sizeof(RMediaEntry::ShareType)},
    {"share_path", offsetof(RMediaEntry, SharePath), sizeof(RMediaEntry::SharePath)},
    {"user_name", offsetof(RMediaEntry, UserName), sizeof(RMediaEntry::UserName)},
};

char *field(RMediaEntry &e, const TextField &t) { return reinterpret_cast<char *>(&e) + t.offset; }
const char *field(const RMediaEntry &e, const TextField &t) {
  return reinterpret_cast<const char *>(&e) + t.offset;
}

// An empty object gives empty texts, SetUp 0 and InUse VMEDIA_NOT_IN_USE. A value of the wrong
// type throws, which GetRMediaCfg turns into -1.
void read_entry(const nlohmann::json &device, RMediaEntry *e) {
  for (const auto &t : kTexts) virtmedia::get_text(device, t.key, field(*e, t), t.size);
  e->SetUp = device.contains("set_up") ? device["set_up"].get<int32_t>() : 0;
  e->InUse = device.contains("in_use") && !device["in_use"].is_null()
                 ? device["in_use"].get<uint32_t>()
                 : VMEDIA_NOT_IN_USE;
}

nlohmann::json entry_json(const RMediaEntry &e) {
  nlohmann::json device = nlohmann::json::object();
  for (const auto &t : kTexts) device[t.key] = virtmedia::text_of(field(e, t), t.size);
  // The cast makes a copy, since a field of a packed struct cannot be bound to the reference the
  // JSON constructor takes; in_use below is copied for the same reason.
  device["set_up"] = static_cast<int32_t>(e.SetUp);
  const uint32_t in_use = e.InUse;
  // The "none" marker is stored as null and read back as the marker, while a device number such as
  // 0 stays a number.
  device["in_use"] = in_use == VMEDIA_NOT_IN_USE ? nlohmann::json() : nlohmann::json(in_use);
  return device;
}

}  // namespace

int GetRMediaCfg(RMediaCfg *cfg) {
  if (!cfg) return -1;
  try {
    ConfigFile file(ConfigFile::Mode::kRead);
    if (!file.loaded()) return -1;
    const auto &remote = virtmedia::section(file.json(), "rmedia");
    RMediaCfg out{};
    for (int d = 0; d < VMEDIA_DEVICES; ++d)
      read_entry(virtmedia::section(remote, virtmedia::kDeviceKeys[d]), &out.Entry[d]);
    // Copied only once all the entries have been read, so a failure leaves the caller's record
    // untouched.
    std::memcpy(cfg, &out, sizeof out);
    return 0;
  } catch (...) {
    return -1;
  }
}

int SetRMediaCfg(const RMediaCfg *cfg) {
  if (!cfg) return -1;
  RMediaCfg wanted;
  std::memcpy(&wanted, cfg, sizeof wanted);
  try {
    // The exclusive lock spans reading and saving, so a change made by another process in between
    // cannot be lost.
    ConfigFile file(ConfigFile::Mode::kUpdate);
    if (!file.loaded()) return -1;
    nlohmann::json remote = nlohmann::json::object();
    for (int d = 0; d < VMEDIA_DEVICES; ++d)
      remote[virtmedia::kDeviceKeys[d]] = entry_json(wanted.Entry[d]);
    // Replaces the whole section and leaves the others as loaded. The reserved fields are not
    // stored and read back as zero.
    file.json()["rmedia"] = remote;
    // A text that is not valid UTF-8 makes the dump in save throw before the rename, so the call
    // answers -1 and the old file stands.
    return file.save() ? 0 : -1;
  } catch (...) {
    return -1;
  }
}
