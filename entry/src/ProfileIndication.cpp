// The indication provider's share of libcmpiMgmt_Profile: the start of the
// SEL alert delivery at start-up and its cancel at instance cleanup.  This
// build does not deliver alerts yet, so both steps are empty.

#include "Profile.h"

void Profile_InitIndications(void) {}
void Profile_CleanupIndications(void) {}
