/*
 * libmailsend: sends one prepared e-mail over SMTP.
 *
 * The caller fills a MailRecord (zeroed first) with the mail server, the
 * recipient, the subject and the body, and the SMTP settings the BMC keeps
 * for that server; smtp_mail connects to the server, authenticates when the
 * record asks for it, and hands the mail over.
 *
 * What is sent: a plain-text mail whose From is the sender address (no
 * sender: the null return path), To the recipient, Subject the subject
 * (line breaks in it become blanks) and a Date header, with the body's
 * lines ended by CR LF.  The EHLO greeting names the host name when it is a
 * valid host name.  Refused without a connection: a server that is not an
 * IPv4 or IPv6 address or a host name, a recipient or sender that is not a
 * plain address (no blanks, angle brackets or control characters, one "@").
 *
 * Waiting: the whole exchange with the server is bounded by the record's
 * time-out; a server that cannot be reached or that answers "try again
 * later" (4xx) is tried again up to the record's attempts, the retry delay
 * apart (bmc_sleep).  A server that does not answer in time or refuses the
 * mail for good (5xx) is not tried again.  Failures are logged through
 * libdebuglog with the server and the recipient; the password never
 * appears in a message.
 */
#ifndef MAILSEND_H
#define MAILSEND_H

#include <stdint.h>

#include "bmc/export.h"

BMC_BEGIN_C

typedef struct __attribute__((packed)) MailRecord {
  char user_name[65];      /*    0: SMTP authentication user */
  char password[65];       /*   65: SMTP authentication password */
  char host_name[256];     /*  130: the name the BMC greets the server with */
  char server[46];         /*  386: server address (IPv4, IPv6 or host name) */
  char recipient[256];     /*  432 */
  uint8_t reserved1[512];  /*  688 */
  char sender[256];        /* 1200: the "From" address */
  uint8_t reserved2[256];  /* 1456 */
  char subject[256];       /* 1712 */
  char body[1025];         /* 1968: at most 1024 characters */
  uint8_t reserved3[1500]; /* 2993 */
  uint8_t user_id;         /* 4493: BMC user whose address is the recipient */
  uint32_t authenticate;   /* 4494: non-zero = log in with user and password */
  uint32_t timeout;        /* 4498: seconds for one exchange; 0 = 30 */
  uint32_t attempts;       /* 4502: tries of an unreachable server; 0 = 1 */
  uint32_t retry_delay;    /* 4506: seconds between tries */
  uint32_t port;           /* 4510: 0 = 25 */
} MailRecord;

/* Sends the mail; 0 when the server accepted it, -1 otherwise. */
BMC_EXPORT int smtp_mail(MailRecord *mail);

/* The word an alert mail shows for a CIM PerceivedSeverity (0, 2, 3, 6, 7),
 * or NULL for a value alert mails leave out. */
static inline const char *mail_severity_text(int perceived_severity) {
  switch (perceived_severity) {
    case 0:
      return "Unknown";
    case 2:
      return "Ok";
    case 3:
      return "Warning";
    case 6:
      return "Critical";
    case 7:
      return "Non Recoverable";
    default:
      return 0;
  }
}

BMC_END_C

#ifdef __cplusplus
#include <cstddef>
static_assert(sizeof(MailRecord) == 4514);
static_assert(offsetof(MailRecord, host_name) == 130);
static_assert(offsetof(MailRecord, server) == 386);
static_assert(offsetof(MailRecord, recipient) == 432);
static_assert(offsetof(MailRecord, sender) == 1200);
static_assert(offsetof(MailRecord, subject) == 1712);
static_assert(offsetof(MailRecord, body) == 1968);
static_assert(offsetof(MailRecord, user_id) == 4493);
static_assert(offsetof(MailRecord, authenticate) == 4494);
static_assert(offsetof(MailRecord, timeout) == 4498);
static_assert(offsetof(MailRecord, port) == 4510);
#endif

#endif /* MAILSEND_H */
