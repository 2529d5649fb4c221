/* Base hooks: the BMC's network service configuration and time zone. */
#ifndef ZOQHOOKS_SERVICES_H
#define ZOQHOOKS_SERVICES_H

#include "libbmccmd.h"

BMC_BEGIN_C

/* LIBIPMI_HL_ZOQGetServiceConf, LIBIPMI_HL_ZOQSetServiceConf. */
BMC_EXPORT int ZOQ_GetServiceConf(IPMISession *session, uint32_t service_mask, ServiceConf_T *conf,
                                  int timeout);
BMC_EXPORT int ZOQ_SetServiceConf(IPMISession *session, const ServiceConfRequest_T *request,
                                  int timeout);

/* One masked byte of a service's configuration, unmasked by libsvcconf:
   -1 without a field or when isNotApplicable(field, current_state, value)
   says the field has no value; otherwise getNotEditableData with the same
   arguments writes it and the answer is 0. */
BMC_EXPORT int ZOQ_GetUnmaskedServiceConfValue(const uint8_t *field, int current_state, int *value);

/* LIBIPMI_HL_ZOQSetTimeZone. */
BMC_EXPORT int ZOQ_SetTimeZone(IPMISession *session, const char *zone, int timeout);

BMC_END_C

#endif /* ZOQHOOKS_SERVICES_H */
