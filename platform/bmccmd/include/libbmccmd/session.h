/*
 * libbmccmd: sessions and the result convention shared by every command.
 *
 * The caller owns the storage of an IPMISession (usually a local variable of
 * one operation), opens it with LIBIPMI_Create_IPMI_Local_Session, passes it
 * first to every command and closes it with LIBIPMI_CloseSession in the same
 * operation.  A command on storage that is not an open session fails.
 *
 * Every command returns 0 on success.  A failure is one of:
 *   LIBIPMI_E_FAILED (-1)        the command was not carried out: no open
 *                                session, a missing argument, or the BMC's
 *                                state could not be reached;
 *   LIBIPMI_E_COMPLETION(cc)     the BMC answered with the non-zero
 *                                completion code cc (0x100 | cc);
 *   LIBIPMI_E_TIMEOUT            no answer within the command's time-out.
 * LIBIPMI_STATUS(result) is 1 exactly for a completion-code failure.  Where a
 * reply record starts with a completion code, a failure also leaves a
 * non-zero code there (the BMC's, 0xC3 for a time-out, 0xFF when the command
 * was not carried out), so a caller that tests only the reply sees it too.
 */
#ifndef LIBBMCCMD_SESSION_H
#define LIBBMCCMD_SESSION_H

#include <stddef.h>
#include <stdint.h>

#include "bmc/export.h"

#ifdef __cplusplus
#define LIBIPMI_STATIC_ASSERT(cond, msg) static_assert(cond, msg)
#else
#define LIBIPMI_STATIC_ASSERT(cond, msg) _Static_assert(cond, msg)
#endif

/* Checks a record's size and the offset of one of its fields. */
#define LIBIPMI_LAYOUT(type, size) LIBIPMI_STATIC_ASSERT(sizeof(type) == (size), #type " size")
#define LIBIPMI_FIELD_AT(type, field, offset) \
  LIBIPMI_STATIC_ASSERT(offsetof(type, field) == (offset), #type "." #field " offset")

/* Records exchanged with the BMC are byte-packed and little endian. */
#define LIBIPMI_PACKED __attribute__((packed))

#define LIBIPMI_E_SUCCESS 0
#define LIBIPMI_E_FAILED (-1)
#define LIBIPMI_STATUS_COMPLETION 1
#define LIBIPMI_STATUS_TIMEOUT 2
#define LIBIPMI_E_COMPLETION(cc) ((LIBIPMI_STATUS_COMPLETION << 8) | ((cc)&0xFF))
#define LIBIPMI_E_TIMEOUT (LIBIPMI_STATUS_TIMEOUT << 8)
#define LIBIPMI_STATUS(result) ((uint16_t)(((unsigned int)(result)) >> 8))

/* Completion codes the simulated BMC answers with. */
#define IPMI_CC_NORMAL 0x00
#define IPMI_CC_INVALID_COMMAND 0xC1
#define IPMI_CC_TIMEOUT 0xC3
#define IPMI_CC_OUT_OF_SPACE 0xC4
#define IPMI_CC_RESERVATION_CANCELLED 0xC5
#define IPMI_CC_REQUEST_DATA_LENGTH 0xC7
#define IPMI_CC_PARAM_OUT_OF_RANGE 0xC9
#define IPMI_CC_CANNOT_RETURN_BYTES 0xCA
#define IPMI_CC_NOT_PRESENT 0xCB
#define IPMI_CC_INVALID_DATA_FIELD 0xCC
#define IPMI_CC_INSUFFICIENT_PRIVILEGE 0xD4
#define IPMI_CC_ILLEGAL_IN_STATE 0xD5
#define IPMI_CC_UNSPECIFIED 0xFF

/* IPMI privilege levels. */
#define IPMI_PRIV_CALLBACK 1
#define IPMI_PRIV_USER 2
#define IPMI_PRIV_OPERATOR 3
#define IPMI_PRIV_ADMIN 4
#define IPMI_PRIV_OEM 5
#define IPMI_PRIV_NO_ACCESS 15

/* The session object.  Its fields belong to the library; callers only
   provide the storage.  Our layout (64 bytes): */
typedef struct IPMISession {
  uint32_t Magic;      /* LIBIPMI_SESSION_MAGIC while open */
  uint32_t SessionID;  /* the BMC's number of the session */
  uint8_t Privilege;   /* privilege level granted */
  uint8_t UserID;      /* 0 for the local trusted session */
  uint8_t Channel;     /* channel of the session (the first LAN channel) */
  uint8_t AuthType;    /* as requested at creation */
  int32_t SensorCount; /* last count LIBIPMI_HL_GetSensorCount reported, -1 none */
  uint32_t StateID;    /* the BMC state the session belongs to (changes on re-seeding) */
  uint8_t Reserved[44];
} IPMISession;
LIBIPMI_LAYOUT(IPMISession, 64);

#define LIBIPMI_SESSION_MAGIC 0x53494D42u

BMC_BEGIN_C

/* Opens a local session.  An empty (or NULL) user name with an empty
   password is the local trusted session, granted the privilege asked for.
   Otherwise the name must be an enabled user of the BMC whose password
   matches and whose privilege limit on the first LAN channel reaches the
   privilege asked for (0 asks for that limit).  *privilege is read, not
   changed.  An empty name with a password logs in as the anonymous user
   (id 1).  reserved (callers pass 0) is ignored; auth_type (callers pass 2)
   is kept in the session.  An unknown or disabled user, a wrong password or
   a privilege above 5 is LIBIPMI_E_COMPLETION(0xCC); a privilege above the
   user's limit, LIBIPMI_E_COMPLETION(0xD4). */
BMC_EXPORT int LIBIPMI_Create_IPMI_Local_Session(IPMISession *session, const char *user_name,
                                                 const char *password, uint8_t *privilege,
                                                 uint32_t reserved, uint8_t auth_type, int timeout);

/* Ends the session; its storage may then be reused.  -1 when it was not
   open. */
BMC_EXPORT int LIBIPMI_CloseSession(IPMISession *session);

BMC_END_C

#endif /* LIBBMCCMD_SESSION_H */
