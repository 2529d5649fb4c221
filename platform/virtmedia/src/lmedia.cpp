// Local media: the images held on the BMC for each device, and deleting
// one.  A held image is named by its path; only files inside the local
// image folder are ever removed, whatever path the configuration names.

#include <cstring>
#include <filesystem>
#include <string>

#include "bmc/sysroot.h"
#include "config_file.h"
#include "virtmedia.h"

namespace {

using virtmedia::ConfigFile;
namespace fs = std::filesystem;

// The device index of a device bit, or -1.
int device_of(int bit) {
  switch (bit) {
    case VMEDIA_CD_BIT:
      return VMEDIA_CD;
    case VMEDIA_FD_BIT:
      return VMEDIA_FD;
    case VMEDIA_HD_BIT:
      return VMEDIA_HD;
    default:
      return -1;
  }
}

// True when path names a file inside the local image folder.
bool inside_image_dir(const std::string &path) {
  fs::path p = fs::path(path).lexically_normal();
  fs::path dir = fs::path(VMEDIA_LOCAL_IMAGE_DIR);
  auto [d, q] = std::mismatch(dir.begin(), dir.end(), p.begin(), p.end());
  return p.is_absolute() && d == dir.end() && q != p.end();
}

}  // namespace

int GetLMediaCfg(LMediaCfg *cfg) {
  if (!cfg) return -1;
  try {
    ConfigFile file(ConfigFile::Mode::kRead);
    if (!file.loaded()) return -1;
    const auto &local = virtmedia::section(file.json(), "lmedia");
    LMediaCfg out{};
    for (int d = 0; d < VMEDIA_DEVICES; ++d) {
      const auto &device = virtmedia::section(local, virtmedia::kDeviceKeys[d]);
      virtmedia::get_text(device, "image", out.ImageName[d], VMEDIA_NAME_SIZE);
      out.ImageHeld[d] = out.ImageName[d][0] != '\0';
      out.Redirected[d] = out.ImageHeld[d] && virtmedia::get_flag(device, "redirected");
    }
    std::memcpy(cfg, &out, sizeof out);
    return 0;
  } catch (...) {
    return -1;
  }
}

int DeleteLMediaImage(int device) {
  const int d = device_of(device);
  if (d < 0) return -1;
  try {
    ConfigFile file(ConfigFile::Mode::kUpdate);
    if (!file.loaded()) return -1;
    auto &local = file.json()["lmedia"];
    if (!local.is_object() || !local.contains(virtmedia::kDeviceKeys[d])) return -1;
    auto &entry = local[virtmedia::kDeviceKeys[d]];
    std::string image = entry.is_object() ? entry.value("image", std::string()) : std::string();
    if (image.empty()) return -1;
    if (inside_image_dir(image)) {
      std::error_code ec;
      fs::remove(bmc::rooted(image), ec);
      if (ec) return -1;
    }
    entry["image"] = "";
    entry["redirected"] = false;
    return file.save() ? 0 : -1;
  } catch (...) {
    return -1;
  }
}
