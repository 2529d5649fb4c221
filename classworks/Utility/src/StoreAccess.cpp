// Data-store handles and the system names that scope every class.

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "BmcAccess.h"

namespace {

// Opens and closes store handles and builds two system names from device records. The three open
// calls share one helper that differs only in the init function, and the name calls share another
// that opens a handle of its own and closes it on each path after that.
constexpr const char *kHandleFailure = "\nUnable to create handle for DB Access";

int open_with(int (*open)(DBHandle *), DBHandle *handle) {
  if (!handle || open(handle) != 0) {
    std::puts(kHandleFailure);
    return -1;
  }
  return 0;
}

// Writes "<format>" with the identifier text of the device record of type.
int system_name(int type, const char *format, char *name) {
  // The buffer must hold 256 bytes, the limit given to snprintf below; on failure it is left
  // untouched.
  if (!name) return -1;
  DBHandle handle = nullptr;
  if (db_init(&handle) != 0) {
    ProviderDebugPrint(1, "\nUnable to create handle to for DB Access\n");
    return -1;
  }
  device *row = nullptr;
  int rc = db_get_device_bytype(handle, type, &row);
  if (rc != 0 || !row) {
    ProviderDebugPrint(1, "\nUnable to get Info from device table \n");
    db_close(handle);
    return -1;
  }
  // The extra byte ends an identifier that fills its whole field without a NUL.
  char id[sizeof row->identifier + 1];
  std::memcpy(id, row->identifier, sizeof row->identifier);
  id[sizeof row->identifier] = '\0';
  std::snprintf(name, 256, format, id);
  std::free(row);
  db_close(handle);
  return 0;
}

}  // namespace

int PH_CreateDBHandle(DBHandle *handle) { return open_with(db_init, handle); }
int PH_CreateTmpDBHandle(DBHandle *handle) { return open_with(tmp_db_init, handle); }
int PH_CreateSmashDBHandle(DBHandle *handle) { return open_with(smash_db_init, handle); }

int PH_CloseDBHandle(DBHandle handle) {
  // Only a result of 1 is reported as failure.
  if (db_close(handle) == 1) {
    std::puts(kHandleFailure);
    return -1;
  }
  return 0;
}

int PH_GetSPSystemName(char *name) { return system_name(1, "IPMI Controller %s", name); }
int PH_GetHostSystemName(char *name) {
  return system_name(2, "Unknown.IPMI BMC DeviceID.%s", name);
}
