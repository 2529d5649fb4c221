// Library initialisation: the hook table and the build-feature record, both
// filled once by PH_Init (which the entry library runs when its instance
// provider is created) and only read afterwards.  PH_Init then runs the
// start-up steps the class modules placed in the section "cw_startup" (see
// cw::StartupStep): the linker gathers them between __start_cw_startup and
// __stop_cw_startup, so the framework depends on no module.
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

// Bounds of the start-up section, defined by the linker when any module adds
// a step (weak: none when no module does); hidden, so that they are this
// library's own section whatever another library loaded beside it has.
extern "C" {
extern const cw::StartupStep __start_cw_startup[] __attribute__((weak, visibility("hidden")));
extern const cw::StartupStep __stop_cw_startup[] __attribute__((weak, visibility("hidden")));
}

const CoreFeatures &cw::core_features() { return own_corefeatures; }

int PH_Init(void) {
  Get_Function_Pointer(g_fp);
  RetrieveCoreFeatures(&own_corefeatures);
  for (const cw::StartupStep *step = __start_cw_startup; step && step != __stop_cw_startup; ++step)
    step->run();
  return 0;
}
