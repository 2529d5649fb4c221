// Posting records into the event pipes (see eventrelay.h).  Messages name
// the source "EventRelay", the line of the call and the function.

#include "eventrelay.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "bmc/fifo.h"
#include "debuglog.h"
#include "sysutil.h"

namespace {

constexpr const char *kSource = "EventRelay";

// One write of the whole record; a short write cannot happen for records
// this small (at most PIPE_BUF bytes are written at once or not at all).
bool write_record(int fd, const void *record, std::size_t size) {
  ssize_t n;
  do {
    n = write(fd, record, size);
  } while (n < 0 && errno == EINTR);
  return n == static_cast<ssize_t>(size);
}

// The locked write of one update record into one pipe, with the messages
// of that pipe.
struct UpdatePipe {
  const char *path;
  void (*open_failed)(int line);
  void (*write_failed)(int line);
};

void post_update(const UpdatePipe &pipe, const ServerUpdateRecord &record) {
  int fd = bmc_fifo_open(pipe.path, O_WRONLY);
  if (fd < 0) {
    pipe.open_failed(__LINE__);
    return;
  }
  if (file_lock_write(fd) == -1)
    IDBG_LINUXAPP_DbgOut(132, "[%s:%d]%s : Error locking Queue\n", kSource, __LINE__,
                         "NotifyServerUpdateToCIM");
  if (!write_record(fd, &record, sizeof record)) pipe.write_failed(__LINE__);
  if (file_unlock(fd) == -1)
    IDBG_LINUXAPP_DbgOut(132, "[%s:%d]Message : Error locking Queue\n", kSource, __LINE__);
  close(fd);
}

}  // namespace

int SendAlertNotificationToCIM(const uint8_t *sel_entry, int channel, int destination_selector,
                               int kind) {
  SelAlertRecord record{};
  if (sel_entry) std::memcpy(record.sel_entry, sel_entry, sizeof record.sel_entry);
  record.destination_selector = destination_selector;
  record.channel = channel;
  record.kind = kind;

  int fd = bmc_fifo_open(SEL_EVENT_FIFO, O_WRONLY);
  if (fd < 0) return -1;
  int result = 0;
  if (file_lock_write(fd) == -1)
    IDBG_LINUXAPP_DbgOut(132, "[%s:%d]%s : Error locking Queue \n", kSource, __LINE__, __func__);
  if (!write_record(fd, &record, sizeof record)) {
    IDBG_LINUXAPP_Runtime_DbgOut(135, "[%s:%d]%s : Unable to alert CIM \n", kSource, __LINE__,
                                 __func__);
    result = -1;
  }
  if (file_unlock(fd) == -1)
    IDBG_LINUXAPP_DbgOut(132, "[%s:%d]%s : Error locking Queue\n", kSource, __LINE__, __func__);
  close(fd);
  return result;
}

int NotifyServerUpdateToCIM(uint8_t code, uint16_t value) {
  const ServerUpdateRecord record{code, 0, value};
  static constexpr UpdatePipe kCim{
      CIM_EVENT_FIFO,
      [](int line) {
        IDBG_LINUXAPP_DbgOut(130, "[%s:%d]Unable to open CIM_EVENT_FIFO", kSource, line);
      },
      [](int line) {
        IDBG_LINUXAPP_DbgOut(130, "[%s:%d]Write on CIM_EVENT_FIFO failed", kSource, line);
      }};
  static constexpr UpdatePipe kOem{
      OEM_EVENT_FIFO,
      [](int line) {
        IDBG_LINUXAPP_Runtime_DbgOut(135, "[%s:%d]Unable to open OEM_EVENT_FIFO", kSource, line);
      },
      [](int) { IDBG_LINUXAPP_DbgOut(134, "Write on OEM_EVENT_FIFO failed"); }};
  post_update(kCim, record);
  post_update(kOem, record);
  return 0;
}
