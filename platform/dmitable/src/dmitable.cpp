// The processor and memory hooks' records from the SMBIOS tables (see
// dmitable.h).  The tables are read afresh on every call.

#include "dmitable.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "tables.h"

namespace {

// Hands the records out as one calloc'ed block; keys_only keeps only the
// identifying numbers.
template <class R>
int hand_out(const std::vector<R> &records, int keys_only, R **out, uint16_t *count) {
  if (records.size() > 0xFFFF) return -1;
  R *block = nullptr;
  if (!records.empty()) {
    block = static_cast<R *>(std::calloc(records.size(), sizeof(R)));
    if (!block) return -1;
    for (std::size_t i = 0; i < records.size(); ++i) {
      if (keys_only) {
        block[i].EntityID = records[i].EntityID;
        block[i].EntityInstance = records[i].EntityInstance;
        block[i].Index = records[i].Index;
      } else {
        std::memcpy(&block[i], &records[i], sizeof(R));
      }
    }
  }
  *out = block;
  *count = static_cast<uint16_t>(records.size());
  return 0;
}

}  // namespace

int SMB_GetProcessorInfo(ProcessorInfo **records, uint16_t *count, int keys_only, int reserved) {
  if (!records || !count || reserved != 0) return -1;
  try {
    return hand_out(dmitable::load_tables().processors, keys_only, records, count);
  } catch (...) {
    return -1;
  }
}

int SMB_GetAllMemoryModuleInfo(MemoryModuleInfo **records, uint16_t *count, int keys_only,
                               int reserved) {
  if (!records || !count || reserved != 0) return -1;
  try {
    return hand_out(dmitable::load_tables().modules, keys_only, records, count);
  } catch (...) {
    return -1;
  }
}

int SMB_GetMemoryInfo(MemoryInfo *info) {
  if (!info) return -1;
  try {
    dmitable::Tables t = dmitable::load_tables();
    if (!t.has_memory) return -1;
    std::memcpy(info, &t.memory, sizeof t.memory);
    return 0;
  } catch (...) {
    return -1;
  }
}
