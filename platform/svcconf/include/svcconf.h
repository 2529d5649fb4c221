/*
 * libsvcconf: single values of the BMC's service configuration as the
 * service-configuration commands report them, and how to read them.
 *
 * A one-byte field of a service's configuration (for example its count of
 * active sessions) is reported masked: 0xFF when the field does not apply
 * to the service, and with bit 7 set when the BMC shows the value but does
 * not let it be edited.  The unmasked value is the field without that bit.
 * A field of a service that is not enabled (state other than 1) does not
 * apply either: its service is not running to give it a value.
 */
#ifndef SVCCONF_H
#define SVCCONF_H

#include <stdint.h>

#include "bmc/export.h"

#define SVCCONF_NOT_APPLICABLE 0xFF
#define SVCCONF_NOT_EDITABLE 0x80

BMC_BEGIN_C

/* Non-zero when the field (of a service in current_state) has no value to
   read: no field, a service that is not enabled, or the not-applicable
   mark.  value is not touched. */
BMC_EXPORT int isNotApplicable(const uint8_t *field, int current_state, int *value);

/* Writes the field's unmasked value into *value.  0, or -1 when the field
   or the output is missing. */
BMC_EXPORT int getNotEditableData(const uint8_t *field, int current_state, int *value);

BMC_END_C

#endif /* SVCCONF_H */
