// The BMC's cold reset: the simulated BMC restarts on the firmware in its
// flash areas, so that an image a firmware update wrote is what it runs and
// reports afterwards (see IPMICMD_ColdReset in libbmccmd/services.h).

#include <array>
#include <cstdio>
#include <optional>
#include <string>

#include "cmd/command.h"
#include "fwflash.h"
#include "sim/state.h"

namespace bmccmd {
namespace {

std::string version_setting(int image) { return "dual_image_version_" + std::to_string(image); }

// The version in the header of the image's flash area, when an image was
// written there.
std::optional<std::string> flashed_version(int image) {
  FWImageHeader header;
  if (!fwflash_area_header(image, &header)) return std::nullopt;
  return std::string(header.Version);
}

// "MAJOR.MINOR.AUX" (or "MAJOR.MINOR") within what Get Device ID can carry:
// a 7-bit major, a two-digit minor and an aux byte.
std::optional<std::array<unsigned, 3>> parse_version(const std::string &text) {
  std::array<unsigned, 3> v{};
  char extra;
  int n = std::sscanf(text.c_str(), "%3u.%3u.%3u%c", &v[0], &v[1], &v[2], &extra);
  if ((n != 2 && n != 3) || v[0] > 127 || v[1] > 99 || v[2] > 255) return std::nullopt;
  if (n == 2) v[2] = 0;
  return v;
}

// The image a dual-image BMC boots: the one its selector names, else the
// newer one, else the one it ran.
int boot_image(Database &db) {
  long long selector = bmcsim::setting(db, "dual_image_boot_selector");
  if (selector == 1 || selector == 2) return static_cast<int>(selector);
  int active = static_cast<int>(bmcsim::setting(db, "dual_image_active"));
  auto a = parse_version(bmcsim::setting_text(db, version_setting(1)));
  auto b = parse_version(bmcsim::setting_text(db, version_setting(2)));
  if (!a || !b || *a == *b) return active;
  return *a > *b ? 1 : 2;
}

void report_version(Database &db, const std::string &version) {
  auto v = parse_version(version);
  if (!v) return;
  bmcsim::Bytes aux{static_cast<uint8_t>((*v)[2]), 0, 0, 0};
  db.run("UPDATE device SET firmware_major = ?, firmware_minor = ?, aux_revision = ?", (*v)[0],
         ((*v)[1] / 10) << 4 | (*v)[1] % 10, aux);
}

}  // namespace
}  // namespace bmccmd

using namespace bmccmd;

int IPMICMD_ColdReset(IPMISession *session, int timeout) {
  return run(__func__, session, timeout, nullptr, [&](Database &db) {
    const bool dual = bmcsim::setting(db, "dual_image_supported") != 0;
    for (int image = 1; image <= (dual ? 2 : 1); ++image)
      if (auto version = flashed_version(image))
        bmcsim::put_setting(db, version_setting(image), *version);
    const int booted = dual ? boot_image(db) : 1;
    bmcsim::put_setting(db, "dual_image_active", booted);
    bmcsim::put_setting(db, "dual_image_reboot_pending", 0);
    report_version(db, bmcsim::setting_text(db, version_setting(booted)));
    return 0;
  });
}
