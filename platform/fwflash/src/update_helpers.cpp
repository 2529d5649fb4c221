// The OEM steps around a firmware update (see fwupdate.h).

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "bmc/trusted_file.h"
#include "fwflash.h"
#include "fwupdate.h"

// Supplies the OEM hooks: the OEM header takes no bytes, flags pass through unchanged, and the
// check before verification returns 0 only for a download long enough to hold an FWImageHeader.
int GetOEMFWImageHeaderSize(void) { return 0; }

int BeforePrepFlashArea(int flags) { return flags; }

int BeforeVerifyImage(void) {
  int fd = bmc_file_open(FWFLASH_DOWNLOAD_PATH, O_RDONLY, 0);
  if (fd < 0) return 1;
  struct stat st {};
  const off_t needed = GetOEMFWImageHeaderSize() + static_cast<off_t>(sizeof(FWImageHeader));
  const bool whole = fstat(fd, &st) == 0 && st.st_size >= needed;
  close(fd);
  return whole ? 0 : 1;
}
