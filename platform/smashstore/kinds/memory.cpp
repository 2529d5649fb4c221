// The memory count: the modules the host's SMBIOS tables list, as
// libdmitable reads them.

#include "dmitable.h"
#include "handle.h"
#include "smashstore.h"

int db_get_memory_cnt(DBHandle handle, int* count) noexcept {
  if (!handle || handle->store != smashstore::Store::kMain || !count) return smashstore::kFailed;
  MemoryInfo info{};
  if (SMB_GetMemoryInfo(&info) != 0) return smashstore::kFailed;
  *count = info.ModuleCount;
  return smashstore::kOk;
}
