// The BMC firmware update behind InstallFromURI.
//
// An update takes a "tftp://host[:port]/file" URI, marks the update in
// /tmp/firmwareupdate_cim, prepares the flash area and then starts the
// flasher program (/usr/local/bin/cimflasher), which goes on alone: it
// downloads the image into /mnt/rom.fwx, verifies it, flashes it and
// restarts the BMC on it, or restarts the BMC as it was after any failure.
// The request is answered once the flasher runs; a waiter thread reaps the
// flasher and ends the update's job, Completed only when the flasher
// reports a verified flash.
//
// The flasher is a program of its own, spawned with none of the object
// manager's descriptors (so none of its sockets, store handles or locks)
// and with default signal handling; its waiter always reaps it.  One update
// runs at a time: a lock file under /tmp is held from the request's checks
// to the flasher's end (by the waiter once the request is answered).
//
// The URI must name the scheme "tftp" followed by "//", a host (a name or
// a dotted address) and a file; a port after the host is read past and
// never used: the download always asks the TFTP port, 69.  The parse
// prints its steps to standard output, as the update's log.

#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>

#include "ClassModule.h"
#include "Firmware.h"
#include "JobService.h"
#include "bmc/command.h"
#include "bmc/sleep.h"
#include "bmc/sysroot.h"
#include "fwupdate.h"
#include "hookgate.h"

extern char **environ;

namespace {

constexpr const char *kFlasher = "/usr/local/bin/cimflasher";
constexpr const char *kUpdateLock = "/tmp/firmwareupdate_cim.lock";
constexpr std::size_t kMaxName = 127;  // longest host and file name

void print_step(const char *format, const std::string &text = "") {
  std::printf(format, text.c_str());
  std::fflush(stdout);
}

enum class Lock { kHeld, kBusy, kUntrusted };

// Held while an update runs; only one holder at a time, across threads
// and processes.  The lock file lies in a folder every user may write, so
// it is opened without following a link and used only when it is a
// regular file of this process's user: a file another user planted there
// refuses every update (with the reason in the update's log) instead of
// being trusted or followed.
class UpdateLock {
 public:
  UpdateLock() = default;
  UpdateLock(const UpdateLock &) = delete;
  UpdateLock &operator=(const UpdateLock &) = delete;
  ~UpdateLock() {
    if (fd_ >= 0) close(fd_);
  }
  Lock acquire() {
    if (fd_ < 0) {
      const std::string path = bmc::rooted(kUpdateLock);
      fd_ = open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
      struct stat st {};
      if (fd_ < 0 || fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != geteuid()) {
        print_step("\nUpdate refused: %s is not a file of this user\n", kUpdateLock);
        if (fd_ >= 0) close(fd_);
        fd_ = -1;
        return Lock::kUntrusted;
      }
    }
    return flock(fd_, LOCK_EX | LOCK_NB) == 0 ? Lock::kHeld : Lock::kBusy;
  }

 private:
  int fd_ = -1;
};

struct TftpUri {
  std::string server;
  std::string file;
};

bool valid_host(std::string_view host) {
  if (host.empty() || host.size() > kMaxName || host[0] == '-') return false;
  for (char c : host)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '-') return false;
  return true;
}

bool valid_file(std::string_view file) {
  if (file.empty() || file.size() > kMaxName) return false;
  for (char c : file)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return false;
  return true;
}

// How a URI's parse, or an update's start, went.
enum class Outcome { kOk, kRefused, kEmpty };

Outcome parse_uri(std::string_view uri, TftpUri *out) {
  std::size_t colon = uri.find(':');
  print_step("\n protocol = %s\n", std::string(uri.substr(0, std::min<std::size_t>(colon, 6))));
  if (colon == std::string_view::npos || uri.substr(0, colon) != "tftp") {
    print_step("\n not tftp ");
    print_step("\nInvalid URL. PH_ParseURL failed");
    return Outcome::kRefused;
  }
  std::string_view rest = uri.substr(colon + 1);
  if (rest.substr(0, 2) != "//") {
    print_step("\nInvalid URL. PH_ParseURL failed");
    return Outcome::kRefused;
  }
  rest.remove_prefix(2);
  std::size_t host_end = std::min(rest.find_first_of("/:"), rest.size());
  std::string_view host = rest.substr(0, host_end);
  print_step("\n ip = %s \n", std::string(host));
  rest.remove_prefix(host_end);
  if (!rest.empty() && rest[0] == ':')  // a port: read past, never used
    rest.remove_prefix(std::min(rest.find('/'), rest.size()));
  std::string_view file = rest.empty() ? rest : rest.substr(1);
  print_step("\n\n filename = %s \n\n", std::string(file));
  if (!valid_host(host) || !valid_file(file)) {
    print_step("\nInvalid URL");
    return host.empty() || file.empty() ? Outcome::kEmpty : Outcome::kRefused;
  }
  out->server = host;
  out->file = file;
  return Outcome::kOk;
}

// Starts the flasher; its pid, or -1 when it cannot be started.
pid_t spawn_flasher(const TftpUri &uri) {
  const std::string program = bmc::rooted(kFlasher);
  const char *argv[] = {"cimflasher", uri.server.c_str(), uri.file.c_str(), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  posix_spawn_file_actions_init(&actions);
  posix_spawnattr_init(&attributes);
  posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
  sigset_t none, every;
  sigemptyset(&none);
  sigfillset(&every);
  sigdelset(&every, SIGKILL);
  sigdelset(&every, SIGSTOP);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &every);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  pid_t pid = -1;
  int err = posix_spawn(&pid, program.c_str(), &actions, &attributes,
                        const_cast<char *const *>(argv), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  return err == 0 ? pid : -1;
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

// Reaps the started flasher on a thread of its own, then releases the
// update's lock (so that whoever sees the update end may start the next)
// and tells `ended` whether the flasher reports a verified flash.  Where
// no thread can be made, waits here.
void watch(pid_t pid, std::unique_ptr<UpdateLock> lock, std::function<void(bool)> ended) {
  keep_library_loaded();
  auto waiter = std::make_shared<std::function<void()>>(
      [pid, lock = std::shared_ptr<UpdateLock>(std::move(lock)), ended = std::move(ended)]() mutable {
        int status = 0;
        pid_t reaped;
        while ((reaped = waitpid(pid, &status, 0)) == -1 && errno == EINTR) {
        }
        lock.reset();
        if (ended) ended(reaped == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0);
      });
  try {
    std::thread([waiter] { (*waiter)(); }).detach();
  } catch (const std::system_error &) {
    (*waiter)();
  }
}

// The update up to the flasher's start, with the lock held: kOk with the
// flasher's pid in *pid; kEmpty for a URI without a server or file name;
// kRefused for any other refused URI or a failed step (the BMC restarted
// as it was when the flash area had been touched).
Outcome start_update(const char *uri, pid_t *pid) {
  TftpUri parsed;
  Outcome parse = uri ? parse_uri(uri, &parsed) : Outcome::kRefused;
  if (parse != Outcome::kOk) return parse;
  bmc_system("touch /tmp/firmwareupdate_cim");
  bmc_sleep(3);
  GetOEMFWImageHeaderSize();
  if (CIM_Prepare_FlashArea(BeforePrepFlashArea(0)) != 0) {
    // The flash area is in an unknown state: the BMC restarts as it was.
    CIM_Restart_DeviceWithNewFirmware();
    return Outcome::kRefused;
  }
  bmc_sleep(10);
  *pid = spawn_flasher(parsed);
  if (*pid > 0) return Outcome::kOk;
  CIM_Restart_DeviceWithNewFirmware();
  return Outcome::kRefused;
}

// The checks of InstallFromURI's arguments, before its job exists, in
// order: a refused install option is answered before the other arguments
// are looked at.
struct Request {
  const char *uri = nullptr;
  bool option_refused = false;
};

CMPIStatus check_request(const CMPIBroker *b, const CMPIArgs *in, Request *req) {
  CMPIStatus rc{CMPI_RC_OK, nullptr};
  CMPIData options = in ? in->ft->getArg(in, "InstallOptions", &rc) : CMPIData{};
  uint16_t *values = nullptr;
  int count = 0;
  if (!in || rc.rc != CMPI_RC_OK || (options.state & CMPI_nullValue) ||
      GetUINT16AValue(options, &values, &count) != 0)
    return cw::status(b, CMPI_RC_ERR_INVALID_PARAMETER, "InstallOptions Parameter is Invalid");
  for (int i = 0; i < count && !req->option_refused; ++i)
    if (values[i] != 4) {  // Install, the one option taken
      req->option_refused = true;
      print_step("\nInstallOptions value %s refused: only 4 (Install) is taken\n",
                 std::to_string(values[i]));
    }
  std::free(values);
  if (req->option_refused) return CMPIStatus{CMPI_RC_OK, nullptr};
  CMPIData option_values = in->ft->getArg(in, "InstallOptionsValues", &rc);
  if (rc.rc == CMPI_RC_OK && !(option_values.state & CMPI_nullValue) &&
      !(option_values.type & CMPI_ARRAY))
    return cw::status(b, CMPI_RC_ERR_INVALID_PARAMETER, "InstallOptionsValues Parameter is Invalid");
  CMPIData uri = in->ft->getArg(in, "URI", &rc);
  req->uri = rc.rc == CMPI_RC_OK && uri.type == CMPI_string && !(uri.state & CMPI_nullValue) &&
                     uri.value.string
                 ? uri.value.string->ft->getCharPtr(uri.value.string, nullptr)
                 : nullptr;
  if (!req->uri) return cw::status(b, CMPI_RC_ERR_INVALID_PARAMETER, "URI Parameter is Invalid");
  return CMPIStatus{CMPI_RC_OK, nullptr};
}

int install_from_uri(const CMPIBroker *b, const CMPIResult *result, const CMPIObjectPath *op,
                     const CMPIArgs *in, CMPIArgs *out, CMPIStatus *status) {
  Request req;
  CMPIStatus st = check_request(b, in, &req);
  if (st.rc == CMPI_RC_OK && req.option_refused) {
    cw::job_detail::return_value(result, CMPI_uint32, 2);  // no job
  } else if (st.rc == CMPI_RC_OK) {
    auto lock = std::make_unique<UpdateLock>();
    Lock held = Lock::kBusy;
    st = cw::run_under_lasting_job(
        b, op, result, out, {.job_name = "InstallFromURI"},
        [&] {
          held = lock->acquire();
          return held == Lock::kBusy
                     ? cw::status(b, CMPI_RC_ERR_FAILED, "A firmware update is already in progress")
                     : CMPIStatus{CMPI_RC_OK, nullptr};
        },
        [&](const char *id) {
          pid_t pid = -1;
          if (held != Lock::kHeld || start_update(req.uri, &pid) != Outcome::kOk)
            return cw::JobWork::kFailed;
          watch(pid, std::move(lock),
                [job = std::string(id)](bool flashed) { cw::finish_job(job.c_str(), flashed); });
          return cw::JobWork::kGoesOn;
        });
  }
  if (status) *status = st;
  return st.rc == CMPI_RC_OK ? 0 : -1;
}

}  // namespace

int PH_InstallFromURI(const CMPIBroker *broker, const CMPIResult *result, const CMPIObjectPath *path,
                      const CMPIArgs *in, CMPIArgs *out, CMPIStatus *status) {
  return cw::guarded([&] { return install_from_uri(broker, result, path, in, out, status); },
                     [&] {
                       if (status) *status = CMPIStatus{CMPI_RC_ERR_FAILED, nullptr};
                       return -1;
                     });
}

int PH_DownloadFirmwareImage(const char *uri, int *started) {
  return cw::guarded(
      [&] {
        if (started) *started = 0;
        auto lock = std::make_unique<UpdateLock>();
        pid_t pid = -1;
        if (lock->acquire() != Lock::kHeld) return -1;
        Outcome outcome = start_update(uri, &pid);
        if (outcome != Outcome::kOk) return outcome == Outcome::kEmpty ? 0 : -1;
        watch(pid, std::move(lock), {});
        if (started) *started = 1;
        return 0;
      },
      [] { return -1; });
}

int PH_CimFlasher(const char *server, const char *file) {
  return cw::guarded(
      [&] {
        auto lock = std::make_unique<UpdateLock>();
        TftpUri uri{server ? server : "", file ? file : ""};
        if (!valid_host(uri.server) || !valid_file(uri.file) || lock->acquire() != Lock::kHeld)
          return -1;
        pid_t pid = spawn_flasher(uri);
        if (pid < 0) return -1;
        watch(pid, std::move(lock), {});
        return 0;
      },
      [] { return -1; });
}
