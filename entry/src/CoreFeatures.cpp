// The entry library's own build-feature record: each entry library exports
// a g_corefeatures of the same size as libClassWorks's, which nothing fills
// and nothing reads (libClassWorks fills and reads only its own).

#include "bmc/export.h"
#include "buildopts.h"

BMC_BEGIN_C
BMC_EXPORT CoreFeatures g_corefeatures = {};
BMC_END_C
