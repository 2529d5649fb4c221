/*
 * The site hook data objects: two zero-initialised 32-bit words exported
 * alike by libCIMSiteHooks, libCIMZOQHooks and libClassWorks, for site
 * code to place the SSH and Telnet ports in.  Nothing of this system reads
 * or writes them.
 */
#ifndef SITEHOOKS_H
#define SITEHOOKS_H

#include <stdint.h>

#include "bmc/export.h"

BMC_BEGIN_C

BMC_EXPORT extern uint32_t g_ssh_pulport;
BMC_EXPORT extern uint32_t g_telnet_pulport;

BMC_END_C

#endif /* SITEHOOKS_H */
