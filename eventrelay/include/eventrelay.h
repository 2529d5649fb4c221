/*
 * libeventrelay: how other BMC services post events to the CIM side.
 *
 * SendAlertNotificationToCIM posts one SEL alert into /tmp/SELEvent_fifo,
 * which the alert delivery threads of the object manager read;
 * NotifyServerUpdateToCIM posts a server-update notice into
 * /tmp/CIMEvent_fifo and /tmp/OEMEvent_fifo for readers outside the
 * system.  Each call opens the pipe without blocking, takes a write lock,
 * writes one record in one write (so readers always see whole records),
 * unlocks and closes.  The library keeps no state and never creates or
 * removes a pipe; a path that is not a pipe of a trusted owner (bmc/fifo.h)
 * is never written.
 */
#ifndef EVENTRELAY_H
#define EVENTRELAY_H

#include <stdint.h>

#include "bmc/export.h"

BMC_BEGIN_C

/* The record of /tmp/SELEvent_fifo, 28 bytes, little endian, no padding. */
typedef struct __attribute__((packed)) SelAlertRecord {
  uint8_t sel_entry[16];        /* the IPMI SEL entry as the BMC keeps it */
  int32_t destination_selector; /* LAN alert destination, or CIMXML-<n> */
  int32_t channel;              /* LAN channel */
  int32_t kind;                 /* 1 e-mail, 2 CIM-XML listener */
} SelAlertRecord;

/* The record of /tmp/CIMEvent_fifo and /tmp/OEMEvent_fifo, 4 bytes. */
typedef struct __attribute__((packed)) ServerUpdateRecord {
  uint8_t code;
  uint8_t zero;
  uint16_t value;
} ServerUpdateRecord;

#define SEL_EVENT_FIFO "/tmp/SELEvent_fifo"
#define CIM_EVENT_FIFO "/tmp/CIMEvent_fifo"
#define OEM_EVENT_FIFO "/tmp/OEMEvent_fifo"

/* Posts one SEL alert.  Note the order: the channel comes before the
   destination selector here, the record keeps the selector first.  0 when
   the record was written; -1 when the pipe cannot be opened (missing, not a
   trusted pipe, or no reader) or the write fails (the pipe is full). */
BMC_EXPORT int SendAlertNotificationToCIM(const uint8_t *sel_entry, int channel,
                                          int destination_selector, int kind);

/* Posts the notice to both update pipes that have a reader; always 0. */
BMC_EXPORT int NotifyServerUpdateToCIM(uint8_t code, uint16_t value);

BMC_END_C

#ifdef __cplusplus
#include <cstddef>
static_assert(sizeof(SelAlertRecord) == 28);
static_assert(offsetof(SelAlertRecord, destination_selector) == 16);
static_assert(offsetof(SelAlertRecord, channel) == 20);
static_assert(offsetof(SelAlertRecord, kind) == 24);
static_assert(sizeof(ServerUpdateRecord) == 4);
#endif

#endif /* EVENTRELAY_H */
