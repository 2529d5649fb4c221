/* Base hooks: the BMC's IPMI users. */
#ifndef ZOQHOOKS_USERS_H
#define ZOQHOOKS_USERS_H

#include "libbmccmd.h"

BMC_BEGIN_C

/* LIBIPMI_HL_GetMaxNumUsers. */
BMC_EXPORT int ZOQ_GetMaxNumUsers(IPMISession *session, uint8_t *max_users, int timeout);
/* IPMICMD_GetUser and IPMICMD_GetUserAccess. */
BMC_EXPORT int ZOQ_GetUser(IPMISession *session, GetUserNameReq_T *request,
                           GetUserNameRes_T *response, int timeout);
BMC_EXPORT int ZOQ_GetUserAccess(IPMISession *session, GetUserAccessReq_T *request,
                                 GetUserAccessRes_T *response, int timeout);

/* LIBIPMI_HL_AddUser with privilege and enable passed as their low byte. */
BMC_EXPORT int ZOQ_AddUser(IPMISession *session, const char *user_name, const char *password,
                           uint8_t *user_id, int privilege, int enable, int timeout);

/* LIBIPMI_HL_ModUser with privilege, privilege2, enable, set_name and
   new_user passed as their low byte. */
BMC_EXPORT int ZOQ_ModUser(IPMISession *session, uint8_t user_id, uint8_t set_password,
                           const char *user_name, const char *password, int privilege,
                           int privilege2, int enable, int set_name, int new_user, int timeout);

/* LIBIPMI_HL_DelUser. */
BMC_EXPORT int ZOQ_DelUser(IPMISession *session, uint8_t user_id, int timeout);

BMC_END_C

#endif /* ZOQHOOKS_USERS_H */
