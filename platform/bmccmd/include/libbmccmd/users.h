/*
 * libbmccmd: the BMC's IPMI users, their access per channel and their
 * e-mail addresses.
 *
 * User ids run from 1 to the maximum the BMC reports; id 1 is the anonymous
 * user (empty name).  A slot with an empty name is free.  Names have at most
 * 16 characters (longer names are cut), passwords at most 16, or 20 with the
 * 20-byte form (bit 7 of the user id in LIBIPMI_HL_ModUser); a longer
 * password is refused, never cut.
 */
#ifndef LIBBMCCMD_USERS_H
#define LIBBMCCMD_USERS_H

#include "libbmccmd/session.h"

#define LIBIPMI_MAX_USER_NAME_LEN 16
#define LIBIPMI_MAX_PASSWORD_LEN 16
#define LIBIPMI_MAX_PASSWORD20_LEN 20
#define LIBIPMI_USER_EMAIL_SIZE 64

/* Channel number 14 means "the channel of this session". */
#define IPMI_CHANNEL_PRESENT 14

typedef struct LIBIPMI_PACKED GetUserNameReq_T {
  uint8_t UserID;
} GetUserNameReq_T;
LIBIPMI_LAYOUT(GetUserNameReq_T, 1);

/* The IPMI Get User Name response: the name field is NUL-padded, not
   necessarily NUL-terminated. */
typedef struct LIBIPMI_PACKED GetUserNameRes_T {
  uint8_t CompletionCode;
  uint8_t UserName[LIBIPMI_MAX_USER_NAME_LEN];
} GetUserNameRes_T;
LIBIPMI_LAYOUT(GetUserNameRes_T, 17);

typedef struct LIBIPMI_PACKED GetUserAccessReq_T {
  uint8_t ChannelNum; /* IPMI_CHANNEL_PRESENT or a LAN channel */
  uint8_t UserID;
} GetUserAccessReq_T;
LIBIPMI_LAYOUT(GetUserAccessReq_T, 2);

/* The IPMI Get User Access response. */
typedef struct LIBIPMI_PACKED GetUserAccessRes_T {
  uint8_t CompletionCode;
  uint8_t MaxNumUserIDs;    /* bits 5..0 */
  uint8_t EnabledUserIDs;   /* bits 7..6: 01b enabled, 10b disabled; bits 5..0 count enabled */
  uint8_t FixedNameUserIDs; /* bits 5..0: user ids with fixed names (the anonymous user) */
  uint8_t ChannelAccess;    /* bit 6 call-in, bit 5 link auth, bit 4 IPMI messaging,
                               bits 3..0 privilege limit */
} GetUserAccessRes_T;
LIBIPMI_LAYOUT(GetUserAccessRes_T, 5);

BMC_BEGIN_C

/* The number of user ids.  (Accounts.) */
BMC_EXPORT int LIBIPMI_HL_GetMaxNumUsers(IPMISession *session, uint8_t *max_users, int timeout);

/* The name of one user id; an id outside 1..max: 0xC9.  (Accounts.) */
BMC_EXPORT int IPMICMD_GetUser(IPMISession *session, GetUserNameReq_T *request,
                               GetUserNameRes_T *response, int timeout);

/* A user's access on a channel; a channel that is not a LAN channel: 0xCC.
   (Accounts.) */
BMC_EXPORT int IPMICMD_GetUserAccess(IPMISession *session, GetUserAccessReq_T *request,
                                     GetUserAccessRes_T *response, int timeout);

/* Puts a user into the first free slot from id 2 on, with the privilege
   limit on every LAN channel and enabled or not; *user_id receives the
   slot.  No free slot: 0xC4.  Arguments 5 and 6 are bytes as the base hook
   passes them.  (Our own signature: nothing calls it yet.) */
BMC_EXPORT int LIBIPMI_HL_AddUser(IPMISession *session, const char *user_name, const char *password,
                                  uint8_t *user_id, uint8_t privilege, uint8_t enable, int timeout);

/* Changes one user, all or nothing:
     user_id      bits 5..0 the id; bit 7 selects the 20-byte password form;
     set_password 1: password becomes the new password;
     user_name    written when set_name is 1 (cut to 16 characters; not for
                  id 1; a name another user has is refused);
     privilege    limit on the first LAN channel, privilege2 on the others
                  (1-5 or 15);
     enable       1 enables the user, 0 disables it;
     new_user     1: the slot must be free.
   Refusals: 0xCC (bad id, privilege, name or a used slot), 0xC7 (password
   too long for its form).  (Accounts, account management, roles.) */
BMC_EXPORT int LIBIPMI_HL_ModUser(IPMISession *session, uint8_t user_id, uint8_t set_password,
                                  const char *user_name, const char *password, uint8_t privilege,
                                  uint8_t privilege2, uint8_t enable, uint8_t set_name,
                                  uint8_t new_user, int timeout);

/* Empties a user slot: no name, no password, disabled, no access.
   (Accounts.) */
BMC_EXPORT int LIBIPMI_HL_DelUser(IPMISession *session, uint8_t user_id, int timeout);

/* The user's e-mail address, NUL-terminated in LIBIPMI_USER_EMAIL_SIZE
   bytes (empty when none).  (Alert delivery, mail alert daemon.) */
BMC_EXPORT int IPMICMD_ZOQGetUserEmail(IPMISession *session, uint8_t user_id, char *email,
                                       int timeout);

BMC_END_C

#endif /* LIBBMCCMD_USERS_H */
