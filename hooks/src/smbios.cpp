// Base hooks: processors and memory; plain forwards to libdmitable.

#include "zoqhooks/smbios.h"

int ZOQ_GetProcessorInfo(ProcessorInfo **records, uint16_t *count, int keys_only, int reserved) {
  return SMB_GetProcessorInfo(records, count, keys_only, reserved);
}
int ZOQ_GetAllMemoryModuleInfo(MemoryModuleInfo **records, uint16_t *count, int keys_only,
                               int reserved) {
  return SMB_GetAllMemoryModuleInfo(records, count, keys_only, reserved);
}
// Fills one caller-owned structure, whereas the two hooks above return record lists through a
// pointer to a pointer, with the number of records in count.
int ZOQ_GetMemoryInfo(MemoryInfo *info) { return SMB_GetMemoryInfo(info); }
