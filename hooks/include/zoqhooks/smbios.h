/* Base hooks: the host's processors and memory, reached in libdmitable as
   SMB_<Name>. */
#ifndef ZOQHOOKS_SMBIOS_H
#define ZOQHOOKS_SMBIOS_H

#include "bmc/export.h"
#include "dmitable.h"

BMC_BEGIN_C

BMC_EXPORT int ZOQ_GetProcessorInfo(ProcessorInfo **records, uint16_t *count, int keys_only,
                                    int reserved);
BMC_EXPORT int ZOQ_GetAllMemoryModuleInfo(MemoryModuleInfo **records, uint16_t *count,
                                          int keys_only, int reserved);
BMC_EXPORT int ZOQ_GetMemoryInfo(MemoryInfo *info);

BMC_END_C

#endif /* ZOQHOOKS_SMBIOS_H */
