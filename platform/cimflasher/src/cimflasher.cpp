// cimflasher SERVER FILE
//
// The second half of a firmware update, run by the update (InstallFromURI)
// once the flash area is prepared, as a program of its own: it downloads
// FILE from the TFTP server SERVER (at the TFTP port, 69) into
// /mnt/rom.fwx (emptied first), verifies the image, flashes it and
// restarts the BMC on the new firmware.
// Each step runs only when the one before succeeded; after a failure the
// BMC restarts on the firmware it has, so the flash area left prepared is
// released.  What happens is logged to standard output.  The download is
// bounded in size and time (tftp in fwupdate.h).  /mnt/rom.fwx is opened
// as a trusted file (bmc/trusted_file.h): a link or another user's file
// planted there is refused, never followed or written.
//
// Started by an update, the flasher leads a process group of its own and
// holds the update's lock as descriptor 3 (inherited, never closed), so
// the lock stays held until the flasher and its download have ended.  A
// SIGTERM (the update's object manager ended: the death signal the update
// asked for), SIGINT or SIGHUP stops the whole group, download included,
// so nothing of the update runs on alone.
//
// Exit status: 0 the image was verified, flashed and the BMC restarted on
// it; 1 bad arguments; 2 /mnt/rom.fwx cannot be written; 3 the download
// failed; 4 the image may not be verified; 5 the image failed
// verification; 6 the flash failed; 7 the restart on the new image failed.

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "bmc/sleep.h"
#include "bmc/trusted_file.h"
#include "fwflash.h"
#include "fwupdate.h"
#include "hookgate.h"

namespace {

enum Exit {
  kFlashed,
  kUsage,
  kNoImageFile,
  kDownload,
  kNotVerifiable,
  kBadImage,
  kFlash,
  kRestart
};

// Waits between the steps, as the flash needs them to settle.
constexpr unsigned kSettleSeconds = 10;

int fail(Exit code, const char *message) {
  std::printf("%s", message);
  std::fflush(stdout);
  CIM_Restart_DeviceWithNewFirmware();
  return code;
}

// Stops the update: every process of the flasher's group when it leads
// one (its download), else the flasher alone.
void stop_update(int signal_number) {
  if (getpgrp() == getpid()) kill(0, SIGKILL);
  _exit(128 + signal_number);
}

// Downloads the image into /mnt/rom.fwx, emptied first so that nothing of
// an earlier image can remain behind a shorter one.
Exit download(const char *server, const char *file) {
  int fd = bmc_file_open(FWFLASH_DOWNLOAD_PATH, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) {
    std::printf("cannot open local file..%s\n", FWFLASH_DOWNLOAD_PATH);
    return kNoImageFile;
  }
  int rc =
      tftp(FWUPDATE_TFTP_GET, server, file, fd, FWUPDATE_TFTP_PORT, FWUPDATE_TFTP_BLOCK_SIZE, 0, 0);
  return close(fd) == 0 && rc == 0 ? kFlashed : kDownload;
}

}  // namespace

int main(int argc, char **argv) {
  struct sigaction stop {};
  stop.sa_handler = stop_update;
  for (int signal_number : {SIGTERM, SIGINT, SIGHUP}) sigaction(signal_number, &stop, nullptr);
  if (argc != 3) {
    std::fprintf(stderr, "usage: cimflasher SERVER FILE\n");
    return kUsage;
  }
  if (Exit e = download(argv[1], argv[2]); e != kFlashed)
    return fail(e, "\nFailed while downloading firmware image");
  if (BeforeVerifyImage() != 0) return fail(kNotVerifiable, "\nError from VerifyFirmwareImage");
  char work_area[4096];
  if (CIM_Verify_FirmwareImage(work_area) != 0)
    return fail(kBadImage, "\nFailed while verifying firmware image");
  bmc_sleep(kSettleSeconds);
  // A failed flash is logged as a failed verification: the one failure
  // text the log's readers know for an image that was not taken.
  if (CIM_Start_ImageFlash(0, 1) != 0)
    return fail(kFlash, "\nFailed while verifying firmware image");
  bmc_sleep(kSettleSeconds);
  if (CIM_Restart_DeviceWithNewFirmware() != 0) {
    std::printf("\nFailed to restart on the new firmware image");
    return kRestart;
  }
  std::printf("\nFirmware image flashed; restarting on it\n");
  return kFlashed;
}
