/*
 * libfwversion: the firmware information of each BMC firmware image.
 *
 * An image's version is the one in the header of its flash area
 * (/mnt/flash/image<n>.fwx, written by libfwflash) once an update has
 * written it; until then it is the version the BMC itself reports for the
 * image.  Functions answer 0 on success and -1 on failure.
 */
#ifndef FWVERSION_H
#define FWVERSION_H

#include <stdint.h>

#include "bmc/export.h"

#define FWINFO_VERSION_SIZE 64

/* Firmware information of one image (704 bytes); the version text leads. */
typedef struct FWImageInfo {
  char Version[FWINFO_VERSION_SIZE]; /*   0: NUL-terminated */
  uint8_t Image;                     /*  64: 1 or 2 */
  uint8_t FromFlashArea;             /*  65: 1 when read from a written flash area */
  uint8_t Reserved[638];
} FWImageInfo;

BMC_BEGIN_C

/* The information of image 1 (GetIMG1FWInfo) or image 2 (GetIMG2FWInfo);
   image must name the function's own image. */
BMC_EXPORT int GetIMG1FWInfo(FWImageInfo *info, int image);
BMC_EXPORT int GetIMG2FWInfo(FWImageInfo *info, int image);

BMC_END_C

#ifdef __cplusplus
static_assert(sizeof(FWImageInfo) == 704);
#endif

#endif /* FWVERSION_H */
