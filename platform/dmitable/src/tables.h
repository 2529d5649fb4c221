// The host's SMBIOS tables as the BMC keeps them, /conf/smbios.json:
//
//   {"processors": [{"handle": N, "socket": TEXT, "populated": BOOL,
//                    "manufacturer": TEXT, "version": TEXT, "family": N,
//                    "processor_id": "8 hex bytes", "voltage_decivolts": N,
//                    "serial_number": TEXT, "part_number": TEXT,
//                    "external_clock_mhz": N, "max_speed_mhz": N,
//                    "current_speed_mhz": N, "l2_cache_kb": N, "l3_cache_kb": N,
//                    "upgrade": N, "cores": N, "threads": N,
//                    "status": "enabled" | "disabled_by_user" |
//                              "disabled_by_firmware" | "idle" | "unknown"}, ...],
//    "memory": {"block_size": N, "reserved_mb": N,
//               "modules": [{"handle": N, "socket": N, "slot": N,
//                            "bank_label": TEXT, "size_mb": N, "speed_mhz": N,
//                            "memory_type": N, "form_factor": N, "data_width": N,
//                            "rank": N, "manufacturer": TEXT, "model": TEXT,
//                            "serial_number": TEXT, "part_number": TEXT,
//                            "sku": TEXT}, ...]}}
//
// Numbers out of their field's range and texts that are not texts make the
// tables unreadable rather than being cut; fields left out are 0 or empty.

#ifndef DMITABLE_TABLES_H
#define DMITABLE_TABLES_H

#include <vector>

#include "dmitable.h"

namespace dmitable {

struct Tables {
  std::vector<ProcessorInfo> processors;  // populated sockets only
  std::vector<MemoryModuleInfo> modules;  // installed modules only
  MemoryInfo memory{};
  bool has_memory = false;  // the tables have a memory section
};

// Reads the tables; throws when they are missing or malformed.
Tables load_tables();

}  // namespace dmitable

#endif  // DMITABLE_TABLES_H
