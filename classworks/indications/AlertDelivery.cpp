// The delivery threads: the alert pipe, the interop table and the loop that
// turns each SEL alert record into a mail or an indication.
//
// How it differs from a plain reading of the pipe, and why:
// - The pipe is made, and opened, only as a pipe of this process's user
//   that no one else may write (bmc/fifo.h): any local process could
//   otherwise feed it forged alerts, and a file or link planted at its path
//   would be used as is.  A pipe that cannot be made is logged and the
//   object manager goes on without alert delivery.
// - The clean-up removes the pipe only when it is the one this process
//   made (the same device and inode): a tool that loads the providers
//   beside a running stack must not take that stack's pipe away, which
//   would leave every later alert refused until the stack restarts.
// - A thread ends when the descriptor its starter gave it becomes
//   readable, and is joined by its starter (see ProfileIndication.cpp), so
//   no thread is left running in a library that is being unloaded.
// - A read shorter than a record is dropped rather than taken for one: a
//   pipe read returns less than asked only when the pipe held no more, so
//   the next read starts on a record again.  A failed read ends the thread
//   instead of spinning.
// - Each record's broker objects are released when the record is done.
// - Every delivery that does not happen is logged with its reason.
// - A listener is checked again before each post (alertdest.h):
//   the settings and the BMC's own addresses may have changed since it was
//   created, and its row may have been written around the listener class.
// - The interop table's GetBroker and GetContext are words of this library
//   while the object manager's process exports functions of the same
//   names: the look-up skips this library's words, and the library's own
//   code reaches its words through hidden names bound inside it.

#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "AlertDelivery.h"
#include "ClassModule.h"
#include "ScopedAccess.h"
#include "alertdest.h"
#include "bmc/fifo.h"
#include "bmc/sysroot.h"
#include "debuglog.h"

// ---- the interop table ------------------------------------------------------

extern "C" {
__attribute__((visibility("hidden"))) void *cw_interop_handle = nullptr;
__attribute__((visibility("hidden"))) int (*cw_generate_cimxml)(const CMPIInstance *,
                                                                char **) = nullptr;
__attribute__((visibility("hidden"))) int (*cw_deliver_indication)(const char *,
                                                                   const char *) = nullptr;
__attribute__((visibility("hidden"))) const CMPIBroker *(*cw_get_broker)(void) = nullptr;
__attribute__((visibility("hidden"))) CMPIContext *(*cw_get_context)(void) = nullptr;
__attribute__((visibility("hidden"))) int (*cw_get_heap)(void) = nullptr;
__attribute__((visibility("hidden"))) int (*cw_release_heap)(void) = nullptr;

extern void *g_InteropLibHandle __attribute__((alias("cw_interop_handle")));
extern int (*GenerateCIMXML)(const CMPIInstance *, char **)
    __attribute__((alias("cw_generate_cimxml")));
extern int (*DeliverIndication)(const char *, const char *)
    __attribute__((alias("cw_deliver_indication")));
extern const CMPIBroker *(*GetBroker)(void)__attribute__((alias("cw_get_broker")));
extern CMPIContext *(*GetContext)(void)__attribute__((alias("cw_get_context")));
extern int (*GetHeap)(void) __attribute__((alias("cw_get_heap")));
extern int (*ReleaseHeap)(void) __attribute__((alias("cw_release_heap")));
}

namespace {

constexpr const char *kLinkageError =
    "VYR Linkage error - Unable to start indication monitor thread \n";
constexpr const char *kHeapError =
    "Memory manager asociation failed  - Unable to start indication monitor thread \n";

#define ALERT_LOG(fmt, ...) \
  IDBG_LINUXAPP_DbgOut(132, "[%s:%d]" fmt, "Indications/AlertDelivery", __LINE__, ##__VA_ARGS__)

// A function of the process's global scope; never one of this library's
// own words (own_word), which a scope holding libClassWorks may list
// first.
void *global_function(const char *name, const void *own_word) {
  Dl_info mine{};
  dladdr(own_word, &mine);
  auto ours = [&](void *found) {
    Dl_info at{};
    return found == own_word || (found && dladdr(found, &at) && at.dli_fbase == mine.dli_fbase);
  };
  void *found = dlsym(RTLD_DEFAULT, name);
  if (ours(found)) found = dlsym(RTLD_NEXT, name);
  return ours(found) ? nullptr : found;
}

template <class F>
void resolve(F *slot, void *handle, const char *name) {
  *slot = reinterpret_cast<F>(handle ? dlsym(handle, name) : nullptr);
}

template <class F>
void resolve_global(F *slot, const char *name, const void *own_word) {
  *slot = reinterpret_cast<F>(global_function(name, own_word));
}

// libmailsend's smtp_mail, the library opened at the first mail and kept
// for the process's lifetime as the interop library is.
using SmtpMail = int (*)(MailRecord *);
pthread_mutex_t g_mail_mutex = PTHREAD_MUTEX_INITIALIZER;
SmtpMail g_smtp_mail = nullptr;

SmtpMail smtp_mail_function() {
  pthread_mutex_lock(&g_mail_mutex);
  if (!g_smtp_mail) {
    void *library = dlopen(bmc::rooted("/usr/local/lib/libmailsend.so").c_str(), RTLD_LAZY);
    g_smtp_mail = reinterpret_cast<SmtpMail>(library ? dlsym(library, "smtp_mail") : nullptr);
  }
  SmtpMail found = g_smtp_mail;
  pthread_mutex_unlock(&g_mail_mutex);
  return found;
}

// ---- one record -----------------------------------------------------------

void deliver_mail(const AlertRecord &a, const SelAlertRecord &r) {
  MailRecord mail{};
  std::string why = alert::compose_mail(a, &mail, static_cast<uint8_t>(r.destination_selector),
                                        static_cast<uint8_t>(r.channel));
  SmtpMail send = why.empty() ? smtp_mail_function() : nullptr;
  if (why.empty() && !send) why = "no mail library";
  if (send) {
    send(&mail);  // it logs its own failures
  } else {
    ALERT_LOG("SEL alert %s for e-mail destination %d of channel %d not mailed: %s", a.EventID,
              r.destination_selector, r.channel, why.c_str());
  }
  explicit_bzero(mail.password, sizeof mail.password);
}

void deliver_cimxml(const CMPIBroker *b, const CMPIContext *ctx, const AlertRecord &a,
                    const SelAlertRecord &r) {
  auto skipped = [&](const char *why) {
    ALERT_LOG("SEL alert %s for listener CIMXML-%d not sent: %s", a.EventID, r.destination_selector,
              why);
  };
  if (!cw_generate_cimxml || !cw_deliver_indication) return skipped("no interop library");
  cw::Store store;
  if (!store.open()) return skipped("no data store");
  listener_destination listener{};
  std::snprintf(listener.name, sizeof listener.name, "CIMXML-%d", r.destination_selector);
  if (db_get_listener_destination(store.get(), &listener) != 0)
    return skipped("no listener of that name");
  const std::string url(listener.destination,
                        ::strnlen(listener.destination, sizeof listener.destination));
  if (alertdest::Verdict v = alertdest::judge_listener(url); !v.allowed())
    return skipped(v.why.c_str());
  CMPIInstance *indication = nullptr;
  char *text = nullptr;
  if (Create_AlertIndication_Instance(b, ctx, &a, &indication, &r) != 0)
    skipped("the indication cannot be built");
  else if (cw_generate_cimxml(indication, &text) != 0 || !text || !*text)
    skipped("the indication cannot be rendered");
  else
    cw_deliver_indication(url.c_str(), text);  // it logs its own failures
  std::free(text);
  if (indication) CMRelease(indication);
}

// Everything the record makes through the broker is released when it is
// done.
void deliver(const CMPIBroker *b, const CMPIContext *ctx, const SelAlertRecord &r) {
  CMPIGcStat *mark = b->mft->mark(b, nullptr);
  AlertRecord a{};
  if (SelToAlert(&r, &a, r.destination_selector, r.channel) != 0) {
    ALERT_LOG("SEL alert of record %02x%02x dropped: the sensors cannot be read", r.sel_entry[1],
              r.sel_entry[0]);
  } else if (r.kind == 1) {
    deliver_mail(a, r);
  } else if (r.kind == 2) {
    deliver_cimxml(b, ctx, a, r);
  }
  if (mark) b->mft->release(b, mark);
}

// The pipe this process made, if it made one: what the clean-up may remove.
struct MadePipe {
  bool made = false;
  dev_t device = 0;
  ino_t inode = 0;
};
pthread_mutex_t g_pipe_mutex = PTHREAD_MUTEX_INITIALIZER;
MadePipe g_made_pipe;

// Makes the alert pipe (bmc/fifo.h) and remembers it when this call made
// it; 0, or -1 with errno.
int make_alert_pipe() {
  const std::string path = bmc::rooted(SEL_EVENT_FIFO);
  const bool made = !path.empty() && mkfifo(path.c_str(), BMC_FIFO_MODE) == 0;
  if (bmc_fifo_prepare(SEL_EVENT_FIFO) != 0) return -1;
  struct stat st {};
  if (made && lstat(path.c_str(), &st) == 0) {
    pthread_mutex_lock(&g_pipe_mutex);
    g_made_pipe = {true, st.st_dev, st.st_ino};
    pthread_mutex_unlock(&g_pipe_mutex);
  }
  return 0;
}

enum class Wait { kRecord, kStop, kBroken };

// Reads the next record; kStop when the stop descriptor is readable.
Wait next_record(int fd, int stop_fd, SelAlertRecord *r) {
  for (;;) {
    pollfd fds[2] = {{fd, POLLIN, 0}, {stop_fd, POLLIN, 0}};
    if (poll(fds, stop_fd >= 0 ? 2 : 1, -1) < 0) {
      if (errno == EINTR) continue;
      ALERT_LOG("waiting on the alert pipe failed: %s", std::strerror(errno));
      return Wait::kBroken;
    }
    if (stop_fd >= 0 && fds[1].revents) return Wait::kStop;
    if (fds[0].revents & (POLLERR | POLLNVAL)) return Wait::kBroken;
    if (!(fds[0].revents & POLLIN)) continue;
    const ssize_t got = read(fd, r, sizeof *r);
    if (got == static_cast<ssize_t>(sizeof *r)) return Wait::kRecord;
    if (got > 0) {
      ALERT_LOG("dropped %zd bytes from the alert pipe: not a whole record", got);
    } else if (got < 0 && errno != EAGAIN && errno != EINTR) {
      // Another thread took the record first when EAGAIN.
      ALERT_LOG("reading the alert pipe failed: %s", std::strerror(errno));
      return Wait::kBroken;
    }
  }
}

void run(int fd, int stop_fd) {
  const CMPIBroker *b = cw_get_broker ? cw_get_broker() : nullptr;
  CMPIContext *ctx = cw_get_context && b ? cw_get_context() : nullptr;
  if (!b || !ctx) {
    std::fputs(kLinkageError, stderr);
    return;
  }
  CBAttachThread(b, ctx);
  if (!cw_get_heap || !cw_get_heap()) {
    std::fputs(kHeapError, stderr);
    CBDetachThread(b, ctx);
    return;
  }
  SelAlertRecord r;
  for (Wait w; (w = next_record(fd, stop_fd, &r)) == Wait::kRecord;)
    cw::guarded([&] { deliver(b, ctx, r); },
                [&] { ALERT_LOG("SEL alert of kind %d dropped: delivery failed", r.kind); });
  if (cw_release_heap) cw_release_heap();
  CBDetachThread(b, ctx);
}

}  // namespace

int PH_Init_Indication(void) {
  return cw::guarded(
      [] {
        if (make_alert_pipe() != 0) {
          ALERT_LOG("the alert pipe %s cannot be made (%s): no alert delivery", SEL_EVENT_FIFO,
                    std::strerror(errno));
          return -1;
        }
        if (cw_interop_handle) return 0;
        cw_interop_handle =
            dlopen(bmc::rooted("/usr/local/lib/libindicationlink.so").c_str(), RTLD_LAZY);
        if (!cw_interop_handle) return 0;
        resolve(&cw_generate_cimxml, cw_interop_handle, "vyr_generate_indication_response");
        resolve(&cw_deliver_indication, cw_interop_handle, "vyr_send_indications");
        resolve_global(&cw_get_broker, "GetBroker", &cw_get_broker);
        resolve_global(&cw_get_context, "GetContext", &cw_get_context);
        resolve_global(&cw_get_heap, "vyr_get_heap", &cw_get_heap);
        resolve_global(&cw_release_heap, "vyr_release_heap", &cw_release_heap);
        return 0;
      },
      [] { return -1; });
}

void *ReadSELEvents_And_Deliver(void *arg) {
  const auto *thread_arg = static_cast<const IndicationThreadArg *>(arg);
  const int stop_fd = thread_arg ? thread_arg->stop_fd : -1;
  int fd = bmc_fifo_open(SEL_EVENT_FIFO, O_RDWR);
  if (fd < 0) return nullptr;
  // Named once it holds the pipe: a thread of this name is a reader.
  pthread_setname_np(pthread_self(), "sel-delivery");
  cw::guarded([&] { run(fd, stop_fd); }, [] {});
  close(fd);
  return nullptr;
}

int PH_Delete_Pipe(void) {
  const std::string path = bmc::rooted(SEL_EVENT_FIFO);
  pthread_mutex_lock(&g_pipe_mutex);
  const MadePipe mine = g_made_pipe;
  struct stat st {};
  const bool there = !path.empty() && lstat(path.c_str(), &st) == 0;
  const bool ours = there && mine.made && S_ISFIFO(st.st_mode) && st.st_dev == mine.device &&
                    st.st_ino == mine.inode;
  if (ours) g_made_pipe = {};
  pthread_mutex_unlock(&g_pipe_mutex);
  if (!ours) {
    if (there) ALERT_LOG("%s is left in place: this process did not make it", SEL_EVENT_FIFO);
    return -1;
  }
  return unlink(path.c_str()) == 0 ? 0 : -1;
}
