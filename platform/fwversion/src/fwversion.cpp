// Firmware information per image (see fwversion.h): the header of the
// image's flash area when an update wrote one, else the BMC's own report.

#include "fwversion.h"

#include <cstdio>
#include <cstring>

#include "fwflash.h"
#include "libbmccmd.h"

namespace {

constexpr int kTimeout = 30;

// The version in the header of the image's flash area, when it has one.
bool flash_area_version(int image, char *version) {
  FWImageHeader header;
  if (!fwflash_area_header(image, &header)) return false;
  std::memcpy(version, header.Version, sizeof header.Version);
  return true;
}

// The version the BMC reports for the image.
bool reported_version(int image, char *version) {
  IPMISession session{};
  uint8_t privilege = IPMI_PRIV_ADMIN;
  if (LIBIPMI_Create_IPMI_Local_Session(&session, "", "", &privilege, 0, 2, kTimeout) != 0)
    return false;
  char text[LIBIPMI_FW_VERSION_SIZE] = {};
  bool ok = LIBIPMI_HL_ZOQGetDualImage_GetFWVersion(&session, static_cast<uint8_t>(image), text,
                                                    kTimeout) == 0;
  LIBIPMI_CloseSession(&session);
  if (ok) std::memcpy(version, text, sizeof text);
  return ok;
}

int image_info(int own, FWImageInfo *info, int image) {
  if (!info || image != own) return -1;
  FWImageInfo out{};
  out.Image = static_cast<uint8_t>(own);
  static_assert(sizeof out.Version > FWIMAGE_VERSION_SIZE &&
                sizeof out.Version > LIBIPMI_FW_VERSION_SIZE);
  try {
    if (flash_area_version(own, out.Version))
      out.FromFlashArea = 1;
    else if (!reported_version(own, out.Version))
      return -1;
  } catch (...) {
    return -1;
  }
  std::memcpy(info, &out, sizeof out);
  return 0;
}

}  // namespace

int GetIMG1FWInfo(FWImageInfo *info, int image) { return image_info(1, info, image); }
int GetIMG2FWInfo(FWImageInfo *info, int image) { return image_info(2, info, image); }
