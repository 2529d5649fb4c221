// Base hooks: service configuration and time zone.

#include "zoqhooks/services.h"

#include "svcconf.h"

// Forwards service and time zone settings to the command library and decodes single masked
// configuration bytes through libsvcconf.
int ZOQ_GetServiceConf(IPMISession *session, uint32_t service_mask, ServiceConf_T *conf,
                       int timeout) {
  return LIBIPMI_HL_ZOQGetServiceConf(session, service_mask, conf, timeout);
}

int ZOQ_SetServiceConf(IPMISession *session, const ServiceConfRequest_T *request, int timeout) {
  return LIBIPMI_HL_ZOQSetServiceConf(session, request, timeout);
}

int ZOQ_GetUnmaskedServiceConfValue(const uint8_t *field, int current_state, int *value) {
  if (!field) return -1;
  // Must run before the decoding: it filters out fields that have no value, and a nonzero answer
  // of either sign counts as such.
  if (isNotApplicable(field, current_state, value) != 0) return -1;
  getNotEditableData(field, current_state, value);
  return 0;
}

int ZOQ_SetTimeZone(IPMISession *session, const char *zone, int timeout) {
  return LIBIPMI_HL_ZOQSetTimeZone(session, zone, timeout);
}
