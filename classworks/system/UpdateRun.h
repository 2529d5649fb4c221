// How a firmware update runs once it is allowed to: one at a time, under a
// lock that outlives the object manager, with a flasher that does not.
//
// The update's lock is /var/run/firmwareupdate_cim.lock (a trusted file,
// bmc/trusted_file.h), held with flock from the request's checks until
// the flasher and every process it started have ended: the flasher holds
// it too, as its descriptor 3, so the lock stays held while any of them
// runs, whatever happened to the object manager.  The file also lists the
// jobs of the updates that took it; whoever takes the lock next ends in
// Exception (with a CIM_Error) each listed job that is still Running and
// that no waiter of this process carries on: its object manager stopped
// before its flasher ended.  The object manager's start does the same.
//
// The flasher runs in a process group of its own and gets SIGTERM when
// the thread that started it ends, which happens only with the object
// manager (a waiter thread starts it and reaps it); it then stops its
// whole group, so no flasher or download outlives the object manager.

#ifndef SYSTEM_UPDATERUN_H
#define SYSTEM_UPDATERUN_H

#include <functional>
#include <memory>
#include <string>

namespace fwupdate {

// Prints one step of an update to standard output, the update's log.
void print_step(const char *format, const std::string &text = "");

// How taking the update's lock went.
enum class Lock { kHeld, kBusy, kUntrusted };

// The update's lock; released when the last holder closes it.
class UpdateLock {
 public:
  UpdateLock() = default;
  UpdateLock(const UpdateLock &) = delete;
  UpdateLock &operator=(const UpdateLock &) = delete;
  ~UpdateLock();

  // Takes the lock without waiting, making its file when missing, and ends
  // the jobs that earlier updates left Running.  kUntrusted (logged) when
  // the file cannot be used.
  Lock acquire();
  // Lists the job of the update now under the lock.
  void record(const std::string &job);
  int fd() const { return fd_; }

 private:
  friend void end_abandoned_updates();
  // Opens the lock file (made when missing and `create`); false when there
  // is none or it is refused.
  bool open(bool create);
  void end_leftovers();

  int fd_ = -1;
};

// Starts the flasher program for file on the TFTP server, under the lock
// (which it then holds as well); a waiter thread reaps it, releases its
// share of the lock and tells `ended` whether the flasher reports a
// verified flash.  job, when not empty, is the update's job, which the
// lock's next taker leaves to the waiter.  false when the flasher cannot
// be started.  (Where no thread can be made, waits here.)
bool run_flasher(const std::string &server, const std::string &file,
                 std::shared_ptr<UpdateLock> lock, const std::string &job,
                 std::function<void(bool flashed)> ended);

// At the object manager's start: once no flasher holds the lock (waiting
// briefly for one that is still ending), ends the jobs that updates of an
// earlier object manager left Running.
void end_abandoned_updates();

}  // namespace fwupdate

#endif  // SYSTEM_UPDATERUN_H
