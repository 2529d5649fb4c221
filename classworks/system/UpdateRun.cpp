// The update's lock, the flasher's start and reaping, and the end of the
// jobs that a stopped object manager left Running (see UpdateRun.h).

#include "UpdateRun.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <future>
#include <mutex>
#include <set>
#include <string_view>
#include <system_error>
#include <thread>

#include "BmcAccess.h"
#include "ClassModule.h"
#include "JobService.h"
#include "bmc/sysroot.h"
#include "bmc/trusted_file.h"

extern char **environ;

namespace fwupdate {
namespace {

constexpr const char *kFlasher = "/usr/local/bin/cimflasher";
constexpr const char *kLockPath = "/var/run/firmwareupdate_cim.lock";
// The flasher's descriptor of the lock.
constexpr int kLockFd = 3;
// The job list stays short: a job leaves it once it ended.
constexpr std::size_t kRecordLimit = 4096;
// How long the start waits for a flasher of a stopped object manager that
// is still ending (it ends on its death signal within moments).
constexpr auto kEndingFlasherWait = std::chrono::seconds(2);

// The jobs that a waiter of this process carries on; another update's
// taking of the lock leaves them to it.
std::mutex g_watched_mutex;

// Never destroyed: a waiter may still end its job while the process exits.
std::set<std::string> &watched() {
  static auto *jobs = new std::set<std::string>;
  return *jobs;
}

void watch(const std::string &job, bool on) {
  if (job.empty()) return;
  std::lock_guard lock(g_watched_mutex);
  if (on)
    watched().insert(job);
  else
    watched().erase(job);
}

bool is_watched(const std::string &job) {
  std::lock_guard lock(g_watched_mutex);
  return watched().count(job) != 0;
}

enum class JobState { kRunning, kEnded, kUnknown };

JobState state_of(const std::string &job) {
  DBHandle handle = nullptr;
  if (PH_CreateTmpDBHandle(&handle) != 0) return JobState::kUnknown;
  concretejob *row = nullptr;
  JobState state = JobState::kEnded;  // a job a client deleted has nothing left to end
  if (db_get_concretejob(handle, job.c_str(), &row) == 0 && row && row->job_state == 4)
    state = JobState::kRunning;
  std::free(row);
  PH_CloseDBHandle(handle);
  return state;
}

// The waiters run this library's code after the request that started them
// was answered: it stays loaded until the process ends, whatever unloads
// the providers.
void keep_library_loaded() {
  static std::once_flag once;
  std::call_once(once, [] {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void *>(&keep_library_loaded), &info) && info.dli_fname)
      dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
  });
}

// The child's side of spawn_flasher.  The object manager has other
// threads, so only async-signal-safe calls are made until the exec.  A
// failed exec writes its errno into `report`.
[[noreturn]] void become_flasher(const char *program, const char *const argv[], int lock_fd,
                                 int report, pid_t parent) {
  setpgid(0, 0);
  prctl(PR_SET_PDEATHSIG, SIGTERM);
  if (getppid() != parent) _exit(127);  // the object manager ended already
  if (report == kLockFd) report = fcntl(report, F_DUPFD_CLOEXEC, kLockFd + 1);
  bool ready = report > kLockFd && (lock_fd == kLockFd ? fcntl(lock_fd, F_SETFD, 0) == 0
                                                       : dup2(lock_fd, kLockFd) == kLockFd);
  if (ready) {
    if (report > kLockFd + 1) close_range(kLockFd + 1, static_cast<unsigned>(report) - 1, 0);
    close_range(static_cast<unsigned>(report) + 1, ~0U, 0);
    struct sigaction default_action {};
    default_action.sa_handler = SIG_DFL;
    for (int s = 1; s < NSIG; ++s)
      if (s != SIGKILL && s != SIGSTOP) sigaction(s, &default_action, nullptr);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    execve(program, const_cast<char *const *>(argv), environ);
  }
  const int error = errno;
  [[maybe_unused]] ssize_t n = write(report, &error, sizeof error);
  _exit(127);
}

// Starts the flasher with none of the object manager's descriptors but the
// lock, and default signal handling; its pid, or -1 when it cannot run.
pid_t spawn_flasher(const std::string &server, const std::string &file, int lock_fd) {
  const std::string program = bmc::rooted(kFlasher);
  const char *const argv[] = {"cimflasher", server.c_str(), file.c_str(), nullptr};
  int report[2];
  if (program.empty() || pipe2(report, O_CLOEXEC) != 0) return -1;
  const pid_t parent = getpid();
  const pid_t pid = fork();
  if (pid == 0) become_flasher(program.c_str(), argv, lock_fd, report[1], parent);
  close(report[1]);
  int error = 0;
  ssize_t n;
  while ((n = read(report[0], &error, sizeof error)) < 0 && errno == EINTR) {
  }
  close(report[0]);
  if (pid < 0) return -1;
  if (n != 0) {  // the exec failed: the child has ended
    while (waitpid(pid, nullptr, 0) == -1 && errno == EINTR) {
    }
    return -1;
  }
  return pid;
}

}  // namespace

void print_step(const char *format, const std::string &text) {
  std::printf(format, text.c_str());
  std::fflush(stdout);
}

UpdateLock::~UpdateLock() {
  if (fd_ >= 0) close(fd_);
}

bool UpdateLock::open(bool create) {
  if (fd_ >= 0) return true;
  fd_ = bmc_file_open(kLockPath, create ? O_RDWR | O_CREAT : O_RDWR, 0600);
  if (fd_ >= 0) return true;
  if (!create && errno == ENOENT) return false;
  print_step("\nFirmware update refused: the update lock cannot be used (%s)\n",
             std::strerror(errno));
  return false;
}

Lock UpdateLock::acquire() {
  if (!open(true)) return Lock::kUntrusted;
  if (flock(fd_, LOCK_EX | LOCK_NB) != 0) return Lock::kBusy;
  end_leftovers();
  return Lock::kHeld;
}

void UpdateLock::record(const std::string &job) {
  struct stat st {};
  const std::string line = job + "\n";
  if (fstat(fd_, &st) == 0 && static_cast<std::size_t>(st.st_size) + line.size() <= kRecordLimit) {
    [[maybe_unused]] ssize_t n = pwrite(fd_, line.data(), line.size(), st.st_size);
  }
}

// With the lock held: every listed job is ended unless it already ended or
// a waiter of this process carries it on; the list keeps only those, and
// the jobs whose state cannot be read now.
void UpdateLock::end_leftovers() {
  char buffer[kRecordLimit];
  const ssize_t n = pread(fd_, buffer, sizeof buffer, 0);
  if (n <= 0) return;
  std::string kept;
  std::string_view list(buffer, static_cast<std::size_t>(n));
  while (!list.empty()) {
    const std::size_t end = std::min(list.find('\n'), list.size());
    const std::string job(list.substr(0, end));
    list.remove_prefix(std::min(end + 1, list.size()));
    if (job.empty()) continue;
    if (is_watched(job)) {
      kept += job + "\n";
      continue;
    }
    switch (state_of(job)) {
      case JobState::kRunning:
        print_step("\nFirmware update job %s ended: its flasher is gone\n", job);
        if (!cw::finish_job(job.c_str(), false)) kept += job + "\n";
        break;
      case JobState::kUnknown:
        kept += job + "\n";
        break;
      case JobState::kEnded:
        break;
    }
  }
  if (ftruncate(fd_, 0) == 0 && !kept.empty()) {
    [[maybe_unused]] ssize_t w = pwrite(fd_, kept.data(), kept.size(), 0);
  }
}

bool run_flasher(const std::string &server, const std::string &file,
                 std::shared_ptr<UpdateLock> lock, const std::string &job,
                 std::function<void(bool flashed)> ended) {
  keep_library_loaded();
  watch(job, true);
  auto started = std::make_shared<std::promise<pid_t>>();
  std::future<pid_t> pid = started->get_future();
  // The waiter starts the flasher itself: the flasher's death signal comes
  // when the thread that started it ends, and this one lives as long.
  auto waiter = [server, file, job, started, lock = std::move(lock),
                 ended = std::move(ended)]() mutable {
    const pid_t flasher = spawn_flasher(server, file, lock->fd());
    started->set_value(flasher);
    if (flasher < 0) {
      watch(job, false);
      return;
    }
    int status = 0;
    pid_t reaped;
    while ((reaped = waitpid(flasher, &status, 0)) == -1 && errno == EINTR) {
    }
    // Released first, so that whoever sees the update end may start the
    // next; the lock's next taker leaves the job to this thread.
    lock.reset();
    if (ended) ended(reaped == flasher && WIFEXITED(status) && WEXITSTATUS(status) == 0);
    watch(job, false);
  };
  try {
    std::thread(waiter).detach();
  } catch (const std::system_error &) {
    waiter();
  }
  return pid.get() > 0;
}

void end_abandoned_updates() {
  UpdateLock lock;
  if (!lock.open(false)) return;  // no update ever ran here
  const auto deadline = std::chrono::steady_clock::now() + kEndingFlasherWait;
  while (flock(lock.fd_, LOCK_EX | LOCK_NB) != 0) {
    if (std::chrono::steady_clock::now() >= deadline) {
      print_step(
          "\nA firmware update's flasher still runs: its job ends when the next update starts\n");
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  lock.end_leftovers();
}

}  // namespace fwupdate

namespace {

// Ends in Exception the jobs of the firmware updates that an earlier object
// manager left Running (it stopped before their flasher ended): the object
// manager's start is where their end is first seen.
void end_abandoned_firmware_updates() {
  cw::guarded([] { fwupdate::end_abandoned_updates(); }, [] {});
}

[[gnu::used, gnu::section("cw_startup")]] constexpr cw::StartupStep kEndAbandonedUpdates{
    end_abandoned_firmware_updates};

}  // namespace
