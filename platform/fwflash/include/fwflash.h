/*
 * libfwflash: writing a downloaded firmware image into the BMC's flash.
 *
 * An update runs in four steps: prepare the flash area, verify the image
 * downloaded to /mnt/rom.fwx, write it into the flash area of one image,
 * and restart the BMC on the new firmware.  Each step needs the one before
 * it; the progress is kept in /var/run/fwflash.state under the system root
 * (a trusted file, bmc/trusted_file.h, where no other user may write).
 * The flash areas are the files /mnt/flash/image1.fwx and image2.fwx; a
 * dual-image BMC has both.  Nothing here restarts or reflashes the machine
 * it runs on: a restart is recorded in the state and restarts the
 * simulated BMC, nothing more.
 *
 * Results follow the flash tools' convention: 0 on success, 1 on failure.
 */
#ifndef FWFLASH_H
#define FWFLASH_H

#include <stdint.h>
#include <stdio.h>

#include "bmc/export.h"
#include "bmc/sysroot.h"

/* Every firmware image starts with this header (48 bytes, little endian);
   the payload follows it. */
#define FWIMAGE_MAGIC "BMCFWIMG"
#define FWIMAGE_VERSION_SIZE 32

typedef struct FWImageHeader {
  char Magic[8];                      /*  0: FWIMAGE_MAGIC, no NUL */
  char Version[FWIMAGE_VERSION_SIZE]; /*  8: NUL-terminated, not empty */
  uint32_t PayloadSize;               /* 40: bytes after the header */
  uint32_t Checksum;                  /* 44: sum of the payload bytes, modulo 2^32 */
} FWImageHeader;

/* Whether a header is an image's: the magic, and a version of printable
   characters that ends inside its field.  (Shared by the flash library, the
   version library and the simulated BMC, which boots from these areas.) */
static inline int fwimage_header_valid(const FWImageHeader *h) {
  int n = 0;
  for (int i = 0; i < 8; ++i)
    if (h->Magic[i] != FWIMAGE_MAGIC[i]) return 0;
  while (n < FWIMAGE_VERSION_SIZE && h->Version[n] != '\0') {
    if (h->Version[n] < 0x20 || h->Version[n] > 0x7E) return 0;
    ++n;
  }
  return n > 0 && n < FWIMAGE_VERSION_SIZE;
}

#define FWFLASH_DOWNLOAD_PATH "/mnt/rom.fwx"
#define FWFLASH_AREA_PATH_FORMAT "/mnt/flash/image%d.fwx"
#define FWFLASH_STATE_PATH "/var/run/fwflash.state"
/* The size of one flash area: no image is larger. */
#define FWFLASH_AREA_SIZE (32u * 1024u * 1024u)

/* The header of the image written into the flash area of image (1 or 2)
   under the system root: 1 with the header in *h when the area holds an
   image, else 0. */
static inline int fwflash_area_header(int image, FWImageHeader *h) {
  char path[64], rooted[4096];
  FILE *f;
  int ok;
  snprintf(path, sizeof path, FWFLASH_AREA_PATH_FORMAT, image);
  if (!bmc_root_path(path, rooted, sizeof rooted) || !(f = fopen(rooted, "rb"))) return 0;
  ok = fread(h, sizeof *h, 1, f) == 1 && fwimage_header_valid(h);
  fclose(f);
  return ok;
}

/* The flash area of the firmware (the only area an update prepares). */
#define FWFLASH_AREA_FIRMWARE 1

BMC_BEGIN_C

/* Prepares the area for a new image (a single-image or a dual-image BMC);
   any earlier update's progress is dropped. */
BMC_EXPORT int PrepareFlashArea(int area, int dual_image);

/* Verifies the downloaded image: its header must sit at image_offset of
   /mnt/rom.fwx and describe the payload behind it (size and checksum).
   work_area is the caller's scratch space and is not written; options must
   be 0.  The flash area must be prepared. */
BMC_EXPORT int VerifyFirmwareImage(char *work_area, int image_offset, int options);

/* Writes the verified image into the flash area of image (1 or 2; 0 lets a
   dual-image BMC choose: the image its upload selector names, or the image
   it is not running when the selector is automatic; a single-image BMC has
   image 1 only).  preserve_config 1 keeps the BMC's configuration over the
   restart, 0 resets it.  With verify_write 1 the area is read back and
   compared.  reserved1 and reserved2 must be 0. */
BMC_EXPORT int StartImageFlash(int image, int preserve_config, int verify_write, int reserved1,
                               int reserved2);

/* Records that the BMC is to restart on its new firmware, ends the update,
   and has the simulated BMC restart (IPMI Cold Reset), booting whatever its
   flash areas hold.  This machine itself never restarts.  0, or 1 when the
   state cannot be written or the simulated BMC refuses the reset. */
BMC_EXPORT int RestartDeviceWithNewFirmware(void);

BMC_END_C

#ifdef __cplusplus
#include <cstddef>
static_assert(sizeof(FWImageHeader) == 48);
static_assert(offsetof(FWImageHeader, PayloadSize) == 40);
#endif

#endif /* FWFLASH_H */
