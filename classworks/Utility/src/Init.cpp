// Library initialisation: the hook table and the build-feature record, both
// filled once by PH_Init (which the entry library runs when its instance
// provider is created) and only read afterwards.

#include "Utility.h"
#include "hookgate.h"

void *g_fp[PH_HOOK_SLOTS] = {};
CoreFeatures g_corefeatures = {};

int PH_Init(void) {
  Get_Function_Pointer(g_fp);
  RetrieveCoreFeatures(&g_corefeatures);
  return 0;
}
