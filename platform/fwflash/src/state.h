// The progress of a firmware update, kept in /var/run/fwflash.state as
// "key=value" lines so that the steps, which may run in different
// processes (the update forks its flasher), see each other's work.

#ifndef FWFLASH_STATE_H
#define FWFLASH_STATE_H

#include <map>
#include <string>

namespace fwflash {

// Steps in the order an update takes them.
enum class Stage { kNone, kPrepared, kVerified, kFlashed };

struct State {
  Stage stage = Stage::kNone;
  bool dual_image = false;
  std::string version;  // of the verified or flashed image
  long offset = 0;      // of the verified image in the download
  int image = 0;        // flashed image
  bool preserve_config = true;
  long restarts = 0;  // restarts requested so far
};

State load_state();
bool save_state(const State &state);

}  // namespace fwflash

#endif  // FWFLASH_STATE_H
