/*
 * IPMI sessions of the provider core.  An operation provides the storage of
 * its IPMISession (a local variable), opens it with CreateIPMISession from
 * the session parameters kept in the data store, passes it first to every
 * IPMI hook and closes it with CloseIPMISession before it returns.
 *
 * Also here: reading one masked value of the BMC's service configuration.
 */
#ifndef IPMISESSION_H
#define IPMISESSION_H

#include <stdint.h>

#include "bmc/export.h"
#include "libbmccmd/session.h"

BMC_BEGIN_C

/* Opens the session with the parameters of the store's ipmi_session_info
   row through the hook CIM_Create_IPMI20_Session.  A refused open is tried
   again 5 seconds later, six tries in all (so a BMC that does not answer
   holds the caller about 30 seconds).  0 when open; -1 when the row cannot
   be read, every try failed, or there is no session storage. */
BMC_EXPORT int CreateIPMISession(IPMISession *session);

/* Closes a session opened by CreateIPMISession (hook CIM_Close_Session);
   0, or -1 for no session. */
BMC_EXPORT int CloseIPMISession(IPMISession *session);

/* The unmasked value of one byte of a service's configuration (the service
   in current_state), through the service-configuration library: -1 when
   isNotApplicable answers non-zero, else getNotEditableData writes *value
   and the answer is 0. */
BMC_EXPORT int PH_GetValFromSVCCONFcfgStruct(const uint8_t *field, int current_state, int *value);

BMC_END_C

#endif /* IPMISESSION_H */
