/*
 * libclppacket: requests to the CLP server daemon clpshelld and its replies.
 *
 * A client connects (SMP_Connect), frames one request with an SMP_Frame_*
 * function, sends it (SMP_SendPacket), frees it (SMP_FreePacket), reads the
 * reply (SMP_RecvPacket), uses the reply's data and frees the reply.  The
 * reply's data is laid out in one allocation that SMP_FreePacket releases;
 * callers read it through the records below and never free parts of it.
 *
 * The daemon listens on the Unix socket /var/run/clpshelld.sock (under the
 * system root).  Each connection carries one request and one reply.
 *
 * The records keep the 32-bit layouts the providers read on the BMC.  The
 * pointer-holding records are declared so that every field sits at its
 * 32-bit offset on the BMC and at the same multiple of the pointer size on a
 * 64-bit build (the static_asserts below say both).
 */
#ifndef CLPPACKET_H
#define CLPPACKET_H

#include <stddef.h>
#include <stdint.h>

#include "bmc/export.h"

BMC_BEGIN_C

/* Packet types: each request has an even type and its reply the next odd
   one; SMP_REFUSED_REPLY answers a request the daemon could not serve. */
enum SmpPacketType {
  SMP_REFUSED_REPLY = 1, /* data: the reason as a text */
  SMP_JOBS_REQUEST = 2,
  SMP_JOBS_REPLY = 3, /* data: NULL-terminated array of ClpJobRecord pointers */
  SMP_JOB_REQUEST = 4,
  SMP_JOB_REPLY = 5, /* data: one ClpJobRecord pointer; no data when there is no such job */
  SMP_ERRORS_REQUEST = 6,
  SMP_ERRORS_REPLY = 7, /* data: NULL-terminated array of error entry pointers */
  SMP_MODIFY_SESSION_REQUEST = 14,
  SMP_MODIFY_SESSION_REPLY = 15, /* no data */
  SMP_SESSIONS_REQUEST = 16,
  SMP_SESSIONS_REPLY = 17, /* data: NULL-terminated array of ClpSessionRecord pointers */
  SMP_SESSION_REQUEST = 18,
  SMP_SESSION_REPLY = 19, /* data: one ClpSessionRecord; no data when there is no such session */
  SMP_CONFIG_REQUEST = 20,
  SMP_CONFIG_REPLY = 21, /* data: one ClpConfig */
  SMP_DELETE_JOB_REQUEST = 22,
  SMP_DELETE_JOB_REPLY = 23 /* no data */
};

/* A request or a reply.  Callers read type and data only. */
typedef struct SmpPacket {
  int32_t type;    /* 0 */
  uint32_t length; /* 4: bytes of the encoded request, or of the reply's data block */
  void *data;      /* 8: NULL when the packet carries no data */
} SmpPacket;

/* The details of a failed job or of a daemon error. */
typedef struct ClpErrorDetails {
  uint16_t ErrorType;         /*  0 */
  const char *OwningEntity;   /*  4 */
  const char *MessageID;      /*  8 */
  const char *Message;        /* 12 */
  const void *reserved1;      /* 16: always NULL */
  uint16_t PerceivedSeverity; /* 20 */
  uint16_t ProbableCause;     /* 22 */
  const void *reserved2;      /* 24: always NULL */
  const char *ErrorSource;    /* 28: what failed, as a text */
  uint16_t ErrorSourceFormat; /* 32 */
  int32_t CIMStatusCode;      /* 36 */
} ClpErrorDetails;            /* 40 bytes on the BMC */

/* One daemon job.  An entry of the error list has the same layout: its
   InstanceID is the error's identifier (the failed job's InstanceID) and
   Details its details; the other fields are empty. */
typedef struct ClpJobRecord {
  const char *InstanceID;         /*  0 */
  const char *ElementName;        /*  4 */
  uint16_t JobState;              /*  8: 4 running, 7 completed, 10 exception */
  const char *TimeBeforeRemoval;  /* 12: seconds, decimal */
  const void *reserved;           /* 16: always NULL */
  const ClpErrorDetails *Details; /* 20: NULL when the job has no error */
} ClpJobRecord;                   /* 24 bytes on the BMC */

/* The daemon's configuration. */
typedef struct ClpConfig {
  uint16_t MaxConnections;     /*  0 */
  uint16_t reserved;           /*  2 */
  char CLPVersion[32];         /*  4 */
  char SMMEAddressVersion[64]; /* 36 */
} ClpConfig;                   /* 100 bytes */

/* One CLP session, as the daemon reports it and as a modify request
   carries it. */
typedef struct ClpSessionRecord {
  char SystemCreationClassName[128]; /*   0 */
  char CreationClassName[128];       /* 128 */
  char SystemName[128];              /* 256 */
  char Name[128];                    /* 384 */
  char CurrentDefaultTarget[256];    /* 512 */
  uint32_t KeepTime;                 /* 768 */
  uint32_t WaitBehavior;             /* 772 */
  uint32_t OutputFormat;             /* 776 */
  char OutputLanguage[8];            /* 780 */
  uint32_t OutputVerbosity;          /* 788 */
  uint32_t OutputPosition;           /* 792 */
  uint32_t OutputOrder;              /* 796 */
  uint32_t OutputCount;              /* 800 */
  char DisplayOption[32];            /* 804 */
} ClpSessionRecord;                  /* 836 bytes */

/* Change-mask bits of a modify request: the daemon applies only the
   flagged fields of the record. */
#define SMP_MODIFY_DEFAULT_TARGET 1u
#define SMP_MODIFY_KEEP_TIME 2u
#define SMP_MODIFY_OUTPUT_FORMAT 8u

/* Connects to the daemon and stores the descriptor; 0, or -1 with *fd set
   to -1 when the daemon cannot be reached.  The caller close()s the
   descriptor. */
BMC_EXPORT int SMP_Connect(int *fd);

/* Requests; each returns a new packet or NULL when a text is missing, too
   long to frame, or memory runs out.  The key texts select nothing today
   and are carried as given. */
BMC_EXPORT SmpPacket *SMP_Frame_Jobs_Req(const char *key);
BMC_EXPORT SmpPacket *SMP_Frame_Job_Req(const char *key, const char *instance_id);
BMC_EXPORT SmpPacket *SMP_Frame_DeleteJob_Req(const char *instance_id);
BMC_EXPORT SmpPacket *SMP_Frame_Error_Req(const char *key);
BMC_EXPORT SmpPacket *SMP_Frame_MS_Req(const ClpSessionRecord *session, uint32_t mask);
BMC_EXPORT SmpPacket *SMP_Frame_GAS_Req(const char *key);
BMC_EXPORT SmpPacket *SMP_Frame_GS_Req(const char *name);
BMC_EXPORT SmpPacket *SMP_Frame_CLPConfig_Req(const char *key);

/* Sends a request; 0, or -1 when it could not be sent whole. */
BMC_EXPORT int SMP_SendPacket(int fd, const SmpPacket *packet);

/* Reads one reply into *reply; 0, or -1 (with *reply NULL) when the
   connection failed, timed out or carried something that is not a well
   formed reply. */
BMC_EXPORT int SMP_RecvPacket(int fd, SmpPacket **reply);

/* Frees a request or a reply with everything its data points to; NULL is
   allowed. */
BMC_EXPORT void SMP_FreePacket(SmpPacket *packet);

BMC_END_C

#ifdef __cplusplus
#define CLPPACKET_ASSERT static_assert
#else
#define CLPPACKET_ASSERT _Static_assert
#endif

/* P is the pointer size: 4 on the BMC, where every offset is the one in the
   comments above. */
#define CLPPACKET_P sizeof(void *)
CLPPACKET_ASSERT(offsetof(SmpPacket, data) == 8, "reply data pointer at byte 8");
CLPPACKET_ASSERT(offsetof(ClpJobRecord, ElementName) == CLPPACKET_P, "ElementName");
CLPPACKET_ASSERT(offsetof(ClpJobRecord, JobState) == 2 * CLPPACKET_P, "JobState");
CLPPACKET_ASSERT(offsetof(ClpJobRecord, TimeBeforeRemoval) == 3 * CLPPACKET_P, "TBR");
CLPPACKET_ASSERT(offsetof(ClpJobRecord, Details) == 5 * CLPPACKET_P, "Details");
CLPPACKET_ASSERT(offsetof(ClpErrorDetails, OwningEntity) == CLPPACKET_P, "first text");
CLPPACKET_ASSERT(offsetof(ClpErrorDetails, Message) == 3 * CLPPACKET_P, "third text");
CLPPACKET_ASSERT(offsetof(ClpErrorDetails, PerceivedSeverity) == 5 * CLPPACKET_P, "severity");
CLPPACKET_ASSERT(offsetof(ClpErrorDetails, ProbableCause) == 5 * CLPPACKET_P + 2, "cause");
CLPPACKET_ASSERT(offsetof(ClpErrorDetails, ErrorSource) == 7 * CLPPACKET_P, "source");
CLPPACKET_ASSERT(offsetof(ClpErrorDetails, ErrorSourceFormat) == 8 * CLPPACKET_P, "format");
CLPPACKET_ASSERT(offsetof(ClpErrorDetails, CIMStatusCode) == 8 * CLPPACKET_P + 4, "status");
CLPPACKET_ASSERT(sizeof(ClpConfig) == 100, "ClpConfig size");
CLPPACKET_ASSERT(offsetof(ClpConfig, CLPVersion) == 4, "CLP version");
CLPPACKET_ASSERT(offsetof(ClpConfig, SMMEAddressVersion) == 36, "SMME address version");
CLPPACKET_ASSERT(sizeof(ClpSessionRecord) == 836, "ClpSessionRecord size");
CLPPACKET_ASSERT(offsetof(ClpSessionRecord, KeepTime) == 768, "KeepTime");
CLPPACKET_ASSERT(offsetof(ClpSessionRecord, OutputLanguage) == 780, "OutputLanguage");
CLPPACKET_ASSERT(offsetof(ClpSessionRecord, DisplayOption) == 804, "DisplayOption");
#undef CLPPACKET_P
#undef CLPPACKET_ASSERT

#endif /* CLPPACKET_H */
