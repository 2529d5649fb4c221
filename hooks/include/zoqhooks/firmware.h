/* Base hooks: the BMC's firmware images and their update. */
#ifndef ZOQHOOKS_FIRMWARE_H
#define ZOQHOOKS_FIRMWARE_H

#include "fwflash.h"
#include "fwversion.h"
#include "libbmccmd.h"

BMC_BEGIN_C

/* ---- dual image: libbmccmd ----------------------------------------------- */

/* Both LIBIPMI_HL_ZOQGetDualImage_FWBootSelector, which answers 0 exactly
   on a dual-image BMC. */
BMC_EXPORT int ZOQ_IsDualImageSupport(IPMISession *session, int timeout);
BMC_EXPORT int ZOQ_GetDualImageFWBootSelector(IPMISession *session, int timeout);
/* LIBIPMI_HL_ZOQSetDualImage_FWBootSelector. */
BMC_EXPORT int ZOQ_SetDualImageFWBootSelector(IPMISession *session, uint8_t selector, int timeout);
/* LIBIPMI_HL_ZOQGetDualImage_FWUploadSelector, _ZOQSetDualImage_FWUploadSelector,
   _ZOQGetDualImage_RebootStatus, _ZOQGetDualImage_CurActiveImg,
   _ZOQGetDualImage_GetFWVersion. */
BMC_EXPORT int ZOQ_GetDualImageFWUploadSelector(IPMISession *session, uint8_t *selector,
                                                int timeout);
BMC_EXPORT int ZOQ_SetDualImageFWUploadSelector(IPMISession *session, uint8_t selector,
                                                int timeout);
BMC_EXPORT int ZOQ_GetDualImageRebootStatus(IPMISession *session, uint8_t *status, int timeout);
BMC_EXPORT int ZOQ_GetDualImageCurActiveImg(IPMISession *session, uint8_t *image, int timeout);
BMC_EXPORT int ZOQ_GetDualImageGetFWVersion(IPMISession *session, uint8_t image, char *version,
                                            int timeout);

/* ---- image information: libfwversion --------------------------------------- */

/* Image 1 asks GetIMG1FWInfo and image 2 GetIMG2FWInfo (both arguments
   unchanged) and answers the low 16 bits of the result; any other image
   answers 0xFFFF without asking. */
BMC_EXPORT int ZOQ_GetIMGFWInfo(FWImageInfo *info, int image);

/* ---- update: libfwflash ---------------------------------------------------- */

/* PrepareFlashArea(1, whether CONFIG_WVX_FEATURE_GLOBAL_DUAL_IMAGE_SUPPORT
   is on); the argument is not used. */
BMC_EXPORT int ZOQ_Prepare_FlashArea(int argument);
/* VerifyFirmwareImage(work_area, 0, 0). */
BMC_EXPORT int ZOQ_Verify_FirmwareImage(char *work_area);
/* StartImageFlash(image, preserve_config, 1, 0, 0). */
BMC_EXPORT int ZOQ_Start_ImageFlash(int image, int preserve_config);
/* RestartDeviceWithNewFirmware. */
BMC_EXPORT int ZOQ_Restart_DeviceWithNewFirmware(void);

BMC_END_C

#endif /* ZOQHOOKS_FIRMWARE_H */
