// The OEM steps around a firmware update (see fwupdate.h).

#include <filesystem>

#include "bmc/sysroot.h"
#include "fwflash.h"
#include "fwupdate.h"

int GetOEMFWImageHeaderSize(void) { return 0; }

int BeforePrepFlashArea(int flags) { return flags; }

int BeforeVerifyImage(void) {
  std::error_code ec;
  auto size = std::filesystem::file_size(bmc::rooted(FWFLASH_DOWNLOAD_PATH), ec);
  auto needed = static_cast<std::uintmax_t>(GetOEMFWImageHeaderSize()) + sizeof(FWImageHeader);
  return !ec && size >= needed ? 0 : 1;
}
