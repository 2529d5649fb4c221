// Base hooks: dual firmware images, image information and the update.  The
// update hooks fill in the arguments of the flash library that the callers
// do not pass: the firmware area, the dual-image build feature, and the
// read-back check after writing.

#include "zoqhooks/firmware.h"

#include "buildopts.h"

namespace {

// Answer for an image number other than 1 or 2. It equals the largest value the 16-bit mask in
// ZOQ_GetIMGFWInfo can leave, so a library result of -1 also comes out as 0xFFFF.
constexpr int kNoImage = 0xFFFF;

}  // namespace

// Makes the same library call as ZOQ_GetDualImageFWBootSelector, so the answer is that call's
// result, not a separate yes or no.
int ZOQ_IsDualImageSupport(IPMISession *session, int timeout) {
  return LIBIPMI_HL_ZOQGetDualImage_FWBootSelector(session, timeout);
}
// The selector has no output pointer and comes back as the return value, unlike the upload
// selector below.
int ZOQ_GetDualImageFWBootSelector(IPMISession *session, int timeout) {
  return LIBIPMI_HL_ZOQGetDualImage_FWBootSelector(session, timeout);
}
int ZOQ_SetDualImageFWBootSelector(IPMISession *session, uint8_t selector, int timeout) {
  return LIBIPMI_HL_ZOQSetDualImage_FWBootSelector(session, selector, timeout);
}
int ZOQ_GetDualImageFWUploadSelector(IPMISession *session, uint8_t *selector, int timeout) {
  return LIBIPMI_HL_ZOQGetDualImage_FWUploadSelector(session, selector, timeout);
}
int ZOQ_SetDualImageFWUploadSelector(IPMISession *session, uint8_t selector, int timeout) {
  return LIBIPMI_HL_ZOQSetDualImage_FWUploadSelector(session, selector, timeout);
}
int ZOQ_GetDualImageRebootStatus(IPMISession *session, uint8_t *status, int timeout) {
  return LIBIPMI_HL_ZOQGetDualImage_RebootStatus(session, status, timeout);
}
int ZOQ_GetDualImageCurActiveImg(IPMISession *session, uint8_t *image, int timeout) {
  return LIBIPMI_HL_ZOQGetDualImage_CurActiveImg(session, image, timeout);
}
int ZOQ_GetDualImageGetFWVersion(IPMISession *session, uint8_t image, char *version, int timeout) {
  return LIBIPMI_HL_ZOQGetDualImage_GetFWVersion(session, image, version, timeout);
}

// Picks the library function by image number and keeps the low 16 bits of its result, so no
// negative value gets out: -1 becomes 65535. For another number info is left untouched.
int ZOQ_GetIMGFWInfo(FWImageInfo *info, int image) {
  switch (image) {
    case 1:
      return GetIMG1FWInfo(info, image) & 0xFFFF;
    case 2:
      return GetIMG2FWInfo(info, image) & 0xFFFF;
    default:
      return kNoImage;
  }
}

// The argument is unnamed and ignored; the area is fixed, and the dual-image setting is looked up
// on each call.
int ZOQ_Prepare_FlashArea(int) {
  return PrepareFlashArea(FWFLASH_AREA_FIRMWARE,
                          IsFeatureEnabled("CONFIG_WVX_FEATURE_GLOBAL_DUAL_IMAGE_SUPPORT"));
}

int ZOQ_Verify_FirmwareImage(char *work_area) { return VerifyFirmwareImage(work_area, 0, 0); }

// The caller chooses only the image and whether to preserve the configuration; the last three
// arguments are fixed here.
int ZOQ_Start_ImageFlash(int image, int preserve_config) {
  return StartImageFlash(image, preserve_config, 1, 0, 0);
}

int ZOQ_Restart_DeviceWithNewFirmware(void) { return RestartDeviceWithNewFirmware(); }
