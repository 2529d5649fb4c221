/*
 * libindicationlink: the object manager's interop library, through which
 * the alert delivery sends indications to CIM-XML listeners.  The delivery
 * opens it by path and takes its two functions by name.
 *
 * vyr_generate_indication_response renders an indication instance as the
 * CIM-XML export request (ExportIndication) a listener receives; the text
 * is allocated with malloc and freed by the caller with free.  0, or -1
 * (no text) when the instance cannot be rendered.
 *
 * vyr_send_indications POSTs such a text to a listener URL (http only, no
 * redirection), waiting at most 5 seconds to connect and 10 seconds in
 * all.  0 when the listener took it; -1 otherwise, logged through
 * libdebuglog with the URL and the reason.
 */
#ifndef INDICATIONLINK_H
#define INDICATIONLINK_H

#include <cmpift.h>

#include "bmc/export.h"

BMC_BEGIN_C

BMC_EXPORT int vyr_generate_indication_response(const CMPIInstance *indication, char **text);
BMC_EXPORT int vyr_send_indications(const char *url, const char *text);

BMC_END_C

#endif /* INDICATIONLINK_H */
