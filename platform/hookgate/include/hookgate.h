/*
 * libcimhookgate: the hook entry points CIM_<Name> that the class providers
 * call, each doing what the base hook ZOQ_<Name> of the same name does, and
 * Get_Function_Pointer, which fills the provider core's hook table.
 */
#ifndef HOOKGATE_H
#define HOOKGATE_H

#include "bmc/export.h"

BMC_BEGIN_C

#define HOOKGATE_SLOTS 129

/* Fills the 129 slots of table with the gate's hook entry points, in the
   gate's fixed order; slots without a hook stay NULL. */
BMC_EXPORT void Get_Function_Pointer(void **table);

BMC_END_C

#endif /* HOOKGATE_H */
