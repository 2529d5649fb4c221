// The two site hook words, which libClassWorks exports beside the hook
// libraries; nothing in the system reads or writes them.

#include <stdint.h>

#include "bmc/export.h"

extern "C" {
BMC_EXPORT int32_t g_ssh_pulport = 0;
BMC_EXPORT int32_t g_telnet_pulport = 0;
}
