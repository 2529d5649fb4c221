// Reading and writing the update progress (see state.h).  A missing,
// refused or unreadable file is an update that has not started.

#include "state.h"

#include <cstdio>
#include <sstream>
#include <string_view>

#include "bmc/sysroot.h"
#include "bmc/trusted_file.h"
#include "fwflash.h"

namespace fwflash {
namespace {

// Keeps an update's progress as text between steps: save_state writes out the whole State, and
// load_state starts from the defaults and overlays the lines it finds. The table translates stages
// in both directions. Nothing is cached, so changing one field means loading, editing and saving
// the whole record.
constexpr std::pair<Stage, std::string_view> kStages[] = {
    {Stage::kNone, "none"},
    {Stage::kPrepared, "prepared"},
    {Stage::kVerified, "verified"},
    {Stage::kFlashed, "flashed"},
};

Stage stage_of(std::string_view text) {
  for (const auto &[stage, name] : kStages)
    if (name == text) return stage;
  // Unknown text counts as not started, so a damaged stage never lets a later step run.
  return Stage::kNone;
}

std::string_view name_of(Stage stage) {
  for (const auto &[s, name] : kStages)
    if (s == stage) return name;
  return "none";
}

// Text without a leading number, or one too big for a long, makes stol throw and gives 0; "12x"
// gives 12.
long number(const std::string &text) {
  try {
    return std::stol(text);
  } catch (...) {
    return 0;
  }
}

}  // namespace

State load_state() {
  State state;
  std::istringstream in(bmc::read_file(FWFLASH_STATE_PATH).value_or(""));
  std::string line;
  while (std::getline(in, line)) {
    // Only the first "=" splits the line, so a value may contain more of them.
    auto eq = line.find('=');
    if (eq == std::string::npos) continue;
    std::string key = line.substr(0, eq), value = line.substr(eq + 1);
    if (key == "stage") state.stage = stage_of(value);
    if (key == "dual_image") state.dual_image = value == "1";
    if (key == "version") state.version = value;
    if (key == "offset") state.offset = number(value);
    if (key == "image") state.image = static_cast<int>(number(value));
    if (key == "preserve_config") state.preserve_config = value == "1";
    if (key == "restarts") state.restarts = number(value);
  }
  return state;
}

bool save_state(const State &state) {
  std::string path = bmc::rooted(FWFLASH_STATE_PATH), temporary = path + ".new";
  std::ostringstream out;
  out << "stage=" << name_of(state.stage) << "\n"
      << "dual_image=" << (state.dual_image ? 1 : 0) << "\n"
      << "version=" << state.version << "\n"
      << "offset=" << state.offset << "\n"
      << "image=" << state.image << "\n"
      << "preserve_config=" << (state.preserve_config ? 1 : 0) << "\n"
      << "restarts=" << state.restarts << "\n";
  // The rename replaces the old file in one step, so a reader sees the old record or the new one,
  // not half of each.
  return !path.empty() && bmc::write_file(temporary, out.str(), 0600) &&
         std::rename(temporary.c_str(), path.c_str()) == 0;
}

}  // namespace fwflash
