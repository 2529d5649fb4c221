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
// The flasher is a program of its own, started with none of the object
// manager's descriptors but the update's lock and with default signal
// handling; its waiter always reaps it.  One update runs at a time, under
// a lock that the flasher holds too, and no flasher outlives the object
// manager; an update whose object manager stopped ends in Exception at the
// next start (UpdateRun.h).  The marker /tmp/firmwareupdate_cim, which
// other BMC processes look for, is made as a trusted file
// (bmc/trusted_file.h): what another user planted at its name is refused
// and logged, never followed, and the update goes on without it.
//
// The URI must name the scheme "tftp" followed by "//", a host (a name or
// a dotted address) and a file; a port after the host is read past and
// never used: the download always asks the TFTP port, 69.  The parse
// prints its steps to standard output, as the update's log.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "ClassModule.h"
#include "Firmware.h"
#include "JobService.h"
#include "UpdateRun.h"
#include "bmc/sleep.h"
#include "bmc/trusted_file.h"
#include "fwupdate.h"
#include "hookgate.h"

namespace {

using fwupdate::Lock;
using fwupdate::print_step;
using fwupdate::UpdateLock;

constexpr const char *kMarker = "/tmp/firmwareupdate_cim";
constexpr std::size_t kMaxName = 127;  // longest host and file name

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

// Marks that an update begins, for the BMC's other processes.
void mark_update() {
  int fd = bmc_file_open(kMarker, O_WRONLY | O_CREAT, 0644);
  if (fd < 0) {
    print_step("\nThe update marker %s cannot be made; the update goes on\n", kMarker);
    return;
  }
  futimens(fd, nullptr);
  close(fd);
}

// The update up to the flasher's start, with the lock held: kOk once the
// flasher runs (holding the lock too; `ended` hears how it ended); kEmpty
// for a URI without a server or file name; kRefused for any other refused
// URI or a failed step (the BMC restarted as it was when the flash area
// had been touched).  job, when not empty, is the update's job.
Outcome start_update(const char *uri, std::shared_ptr<UpdateLock> lock, const std::string &job,
                     std::function<void(bool flashed)> ended) {
  TftpUri parsed;
  Outcome parse = uri ? parse_uri(uri, &parsed) : Outcome::kRefused;
  if (parse != Outcome::kOk) return parse;
  mark_update();
  bmc_sleep(3);
  GetOEMFWImageHeaderSize();
  if (CIM_Prepare_FlashArea(BeforePrepFlashArea(0)) != 0) {
    // The flash area is in an unknown state: the BMC restarts as it was.
    CIM_Restart_DeviceWithNewFirmware();
    return Outcome::kRefused;
  }
  bmc_sleep(10);
  if (fwupdate::run_flasher(parsed.server, parsed.file, std::move(lock), job, std::move(ended)))
    return Outcome::kOk;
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
    return cw::status(b, CMPI_RC_ERR_INVALID_PARAMETER,
                      "InstallOptionsValues Parameter is Invalid");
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
    auto lock = std::make_shared<UpdateLock>();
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
          if (held != Lock::kHeld) return cw::JobWork::kFailed;
          lock->record(id);
          const std::string job(id);
          return start_update(req.uri, lock, job,
                              [job](bool flashed) { cw::finish_job(job.c_str(), flashed); }) ==
                         Outcome::kOk
                     ? cw::JobWork::kGoesOn
                     : cw::JobWork::kFailed;
        });
  }
  if (status) *status = st;
  return st.rc == CMPI_RC_OK ? 0 : -1;
}

}  // namespace

int PH_InstallFromURI(const CMPIBroker *broker, const CMPIResult *result,
                      const CMPIObjectPath *path, const CMPIArgs *in, CMPIArgs *out,
                      CMPIStatus *status) {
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
        auto lock = std::make_shared<UpdateLock>();
        if (lock->acquire() != Lock::kHeld) return -1;
        Outcome outcome = start_update(uri, lock, "", {});
        if (outcome != Outcome::kOk) return outcome == Outcome::kEmpty ? 0 : -1;
        if (started) *started = 1;
        return 0;
      },
      [] { return -1; });
}

int PH_CimFlasher(const char *server, const char *file) {
  return cw::guarded(
      [&] {
        auto lock = std::make_shared<UpdateLock>();
        TftpUri uri{server ? server : "", file ? file : ""};
        if (!valid_host(uri.server) || !valid_file(uri.file) || lock->acquire() != Lock::kHeld)
          return -1;
        return fwupdate::run_flasher(uri.server, uri.file, lock, "", {}) ? 0 : -1;
      },
      [] { return -1; });
}
