// Library initialisation: the hook table and the build-feature record, both
// filled once by PH_Init (which the entry library runs when its instance
// provider is created) and only read afterwards.  PH_Init also ends the
// jobs of firmware updates that a stopped object manager left Running, as
// the object manager's start is where their end is first seen.
//
// Both entry libraries export a g_corefeatures of their own, which they
// never fill; the dynamic linker would bind this library's references to
// whichever record of that name comes first in the lookup order, which is
// the entry library's when it loads this one.  So inside this library the
// record is reached through a hidden alias, bound when the library is
// linked: PH_Init fills this library's own record and its readers read it.
// This is the one file that names the exported record: it is defined before
// Utility.h, which makes the name a compile error everywhere after it.

#include "bmc/export.h"
#include "buildopts.h"

BMC_BEGIN_C
BMC_EXPORT CoreFeatures g_corefeatures = {};
BMC_END_C

namespace {
extern CoreFeatures own_corefeatures __attribute__((alias("g_corefeatures")));
}  // namespace

#include "Utility.h"
#include "hookgate.h"

void *g_fp[PH_HOOK_SLOTS] = {};

const CoreFeatures &cw::core_features() { return own_corefeatures; }

int PH_Init(void) {
  Get_Function_Pointer(g_fp);
  RetrieveCoreFeatures(&own_corefeatures);
  cw::end_abandoned_firmware_updates();
  return 0;
}
