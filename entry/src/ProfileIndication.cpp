// The indication provider of libcmpiMgmt_Profile.  It serves no indication
// class itself: it runs the SEL alert delivery threads of libClassWorks in
// the object manager's process, one from start-up when the indications
// feature is on and one more for each filter activation, and removes the
// alert pipe at its cleanup.
//
// Where it departs from a fire-and-forget start, and why:
// - Threads are bounded (kMaxThreads in all) and each one is stopped
//   through a descriptor of its own, never cancelled: a deactivation asks
//   the newest activation thread beyond the active filters to stop and
//   answers at once (a thread in the middle of a delivery ends when that
//   delivery does, and its slot is freed by a later call); the indication
//   cleanup stops and joins the activation threads and the instance cleanup
//   every thread, so that no thread runs on in a library being unloaded and
//   no ended thread is ever signalled.
// - The instance cleanup forgets the start-up thread, so a provider that is
//   started again starts its delivery again.
// - enableIndications and disableIndications answer success instead of
//   being empty slots, which an object manager may call right after an
//   activation.
//
// The threads are kept in a fixed table under one mutex; the MI functions
// may be called from any of the object manager's threads.

#include <pthread.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cmpimacs.h>

#include <cstdint>
#include <cstdlib>

#include "AlertRecords.h"
#include "Dispatch.h"
#include "Profile.h"
#include "buildopts.h"

namespace {

constexpr const char *kFeature = "CONFIG_WVX_FEATURE_INDICATIONS_PROFILE";
constexpr int kMaxThreads = 8;  // the start-up thread and seven for activations

struct DeliveryThread {
  pthread_t thread;
  IndicationThreadArg *arg;  // null: the slot is free
  bool at_start_up;
  bool stopping;  // asked to stop, not yet joined
};

const CMPIBroker *g_broker = nullptr;  // the indication factory's
pthread_mutex_t g_mutex = PTHREAD_MUTEX_INITIALIZER;
DeliveryThread g_threads[kMaxThreads];
int g_activations = 0;  // filter activations not yet deactivated

class Locked {
 public:
  Locked() { pthread_mutex_lock(&g_mutex); }
  ~Locked() { pthread_mutex_unlock(&g_mutex); }
  Locked(const Locked &) = delete;
  Locked &operator=(const Locked &) = delete;
};

void free_arg(IndicationThreadArg *arg) {
  if (arg->stop_fd >= 0) close(arg->stop_fd);
  if (arg->context) CMRelease(arg->context);
  std::free(arg);
}

// Starts a delivery thread in a free slot; false when none is free or the
// thread cannot be made.  Takes the context even on failure.
bool start(const CMPIBroker *broker, CMPIContext *context, bool at_start_up) {
  DeliveryThread *slot = nullptr;
  for (DeliveryThread &t : g_threads)
    if (!t.arg && !slot) slot = &t;
  auto *arg = static_cast<IndicationThreadArg *>(std::calloc(1, sizeof(IndicationThreadArg)));
  if (!arg) {
    if (context) CMRelease(context);
    return false;
  }
  arg->broker = broker;
  arg->context = context;
  arg->stop_fd = slot ? eventfd(0, EFD_CLOEXEC) : -1;
  if (!slot || arg->stop_fd < 0 ||
      pthread_create(&slot->thread, nullptr, ReadSELEvents_And_Deliver, arg) != 0) {
    free_arg(arg);
    return false;
  }
  slot->arg = arg;
  slot->at_start_up = at_start_up;
  slot->stopping = false;
  return true;
}

// Asks the thread to stop without waiting for it: it ends once it is back
// from the record it may be delivering.
void ask_to_stop(DeliveryThread &t) {
  if (t.stopping) return;
  const uint64_t one = 1;
  (void)!write(t.arg->stop_fd, &one, sizeof one);
  t.stopping = true;
}

// Frees the slots of threads that have ended: by themselves (no pipe, no
// interop library) or when asked.
void reap_ended() {
  for (DeliveryThread &t : g_threads)
    if (t.arg && pthread_tryjoin_np(t.thread, nullptr) == 0) {
      free_arg(t.arg);
      t.arg = nullptr;
    }
}

int activation_threads() {
  int n = 0;
  for (const DeliveryThread &t : g_threads) n += t.arg && !t.at_start_up && !t.stopping;
  return n;
}

// Asks activation threads, newest slot first, to stop until `keep` remain.
void stop_activation_threads(int keep) {
  for (int i = kMaxThreads - 1; i >= 0 && activation_threads() > keep; --i)
    if (g_threads[i].arg && !g_threads[i].at_start_up) ask_to_stop(g_threads[i]);
}

// The threads a cleanup stops, taken out of their slots under the lock and
// joined after it, so that a delivery still under way holds up no other
// caller; the slots are free again at once.
class Stopped {
 public:
  void take(DeliveryThread &t) {
    ask_to_stop(t);
    taken_[count_++] = t;
    t.arg = nullptr;
  }
  ~Stopped() {
    for (int i = 0; i < count_; ++i) {
      pthread_join(taken_[i].thread, nullptr);
      free_arg(taken_[i].arg);
    }
  }

 private:
  DeliveryThread taken_[kMaxThreads];
  int count_ = 0;
};

CMPIStatus ok() { return CMPIStatus{CMPI_RC_OK, nullptr}; }

CMPIStatus no_operation(CMPIIndicationMI *, const CMPIContext *) { return ok(); }

}  // namespace

void Profile_InitIndications(void) {
  Locked lock;
  for (const DeliveryThread &t : g_threads)
    if (t.arg && t.at_start_up) return;
  if (!IsFeatureEnabled(kFeature)) return;
  PH_Init_Indication();
  start(g_broker, nullptr, true);
}

void Profile_CleanupIndications(void) {
  Stopped stopped;  // joined after the lock is released
  Locked lock;
  for (DeliveryThread &t : g_threads)
    if (t.arg) stopped.take(t);
  g_activations = 0;
}

CMPIStatus Mgmt_ProfileIndicationCleanup(CMPIIndicationMI *, const CMPIContext *, CMPIBoolean) {
  PH_Delete_Pipe();
  Stopped stopped;  // joined after the lock is released
  Locked lock;
  for (DeliveryThread &t : g_threads)
    if (t.arg && !t.at_start_up) stopped.take(t);
  g_activations = 0;
  return ok();
}

CMPIStatus Mgmt_ProfileAuthorizeFilter(CMPIIndicationMI *, const CMPIContext *,
                                       const CMPISelectExp *, const char *, const CMPIObjectPath *,
                                       const char *) {
  return ok();
}

CMPIStatus Mgmt_ProfileMustPoll(CMPIIndicationMI *, const CMPIContext *, const CMPISelectExp *,
                                const char *, const CMPIObjectPath *) {
  return entry::make_status(g_broker, CMPI_RC_ERR_NOT_SUPPORTED, "Operation Not Supported");
}

CMPIStatus Mgmt_ProfileActivateFilter(CMPIIndicationMI *, const CMPIContext *ctx,
                                      const CMPISelectExp *, const char *, const CMPIObjectPath *,
                                      CMPIBoolean) {
  Locked lock;
  reap_ended();
  ++g_activations;
  if (activation_threads() < g_activations && g_broker)
    start(g_broker, CBPrepareAttachThread(g_broker, ctx), false);
  return ok();
}

CMPIStatus Mgmt_ProfileDeActivateFilter(CMPIIndicationMI *, const CMPIContext *,
                                        const CMPISelectExp *, const char *, const CMPIObjectPath *,
                                        CMPIBoolean) {
  Locked lock;
  reap_ended();
  if (g_activations > 0) --g_activations;
  stop_activation_threads(g_activations);
  return ok();
}

namespace {

CMPIIndicationMIFT g_indication_ft = {
    CMPICurrentVersion,
    CMPICurrentVersion,
    "IndicationMgmt_Profile",
    Mgmt_ProfileIndicationCleanup,
    Mgmt_ProfileAuthorizeFilter,
    Mgmt_ProfileMustPoll,
    Mgmt_ProfileActivateFilter,
    Mgmt_ProfileDeActivateFilter,
    no_operation,
    no_operation,
};
CMPIIndicationMI g_indication_mi = {nullptr, &g_indication_ft};

}  // namespace

CMPIIndicationMI *Mgmt_Profile_Create_IndicationMI(const CMPIBroker *broker, const CMPIContext *,
                                                   CMPIStatus *) {
  g_broker = broker;
  return &g_indication_mi;
}
