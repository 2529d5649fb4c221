// The site hook data objects (see sitehooks.h); part of both hook
// libraries.

#include "sitehooks.h"

uint32_t g_ssh_pulport = 0;
uint32_t g_telnet_pulport = 0;
