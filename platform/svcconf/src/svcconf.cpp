// Reading masked service-configuration values (see svcconf.h).

#include "svcconf.h"

// The first function decides whether a value exists; the second only clears bit 7, so 0xFF would
// read as 127.
int isNotApplicable(const uint8_t *field, int current_state, int *) {
  return !field || current_state != 1 || *field == SVCCONF_NOT_APPLICABLE;
}

int getNotEditableData(const uint8_t *field, int, int *value) {
  if (!field || !value) return -1;
  *value = *field & ~SVCCONF_NOT_EDITABLE;
  return 0;
}
