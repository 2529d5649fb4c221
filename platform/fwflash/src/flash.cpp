// The four steps of a firmware update (see fwflash.h).

#include <cstdio>
#include <string>

#include "bmc/sysroot.h"
#include "fwflash.h"
#include "image.h"
#include "libbmccmd.h"
#include "state.h"

namespace {

using fwflash::Stage;
using fwflash::State;

constexpr int kFailed = 1;
constexpr int kTimeout = 30;

std::string area_path(int image) {
  char path[64];
  std::snprintf(path, sizeof path, FWFLASH_AREA_PATH_FORMAT, image);
  return bmc::rooted(path);
}

// A local session to the simulated BMC for one command; false when none
// opens.
template <class F>
bool with_session(F &&command) {
  IPMISession session{};
  uint8_t privilege = IPMI_PRIV_ADMIN;
  if (LIBIPMI_Create_IPMI_Local_Session(&session, "", "", &privilege, 0, 2, kTimeout) != 0)
    return false;
  bool ok = command(&session);
  LIBIPMI_CloseSession(&session);
  return ok;
}

// The image a dual-image BMC writes when the caller leaves the choice to
// it: the one its upload selector names, or with the automatic selector the
// one it is not running.  0 when the BMC cannot tell.
int chosen_image() {
  int image = 0;
  with_session([&](IPMISession *session) {
    uint8_t selector = 0, active = 0;
    if (LIBIPMI_HL_ZOQGetDualImage_FWUploadSelector(session, &selector, kTimeout) == 0 &&
        LIBIPMI_HL_ZOQGetDualImage_CurActiveImg(session, &active, kTimeout) == 0)
      image = selector == 1 || selector == 2 ? selector : (active == 1 ? 2 : 1);
    return true;
  });
  return image;
}

}  // namespace

int PrepareFlashArea(int area, int dual_image) {
  if (area != FWFLASH_AREA_FIRMWARE) return kFailed;
  try {
    State state = fwflash::load_state();
    state.stage = Stage::kPrepared;
    state.dual_image = dual_image != 0;
    state.version.clear();
    state.offset = 0;
    state.image = 0;
    return fwflash::save_state(state) ? 0 : kFailed;
  } catch (...) {
    return kFailed;
  }
}

int VerifyFirmwareImage(char *, int image_offset, int options) {
  if (options != 0) return kFailed;
  try {
    State state = fwflash::load_state();
    if (state.stage != Stage::kPrepared) return kFailed;
    auto header = fwflash::check_image(bmc::rooted(FWFLASH_DOWNLOAD_PATH), image_offset);
    if (!header) return kFailed;
    state.stage = Stage::kVerified;
    state.version = header->Version;
    state.offset = image_offset;
    return fwflash::save_state(state) ? 0 : kFailed;
  } catch (...) {
    return kFailed;
  }
}

int StartImageFlash(int image, int preserve_config, int verify_write, int reserved1,
                    int reserved2) {
  if (image < 0 || image > 2 || preserve_config < 0 || preserve_config > 1 || verify_write < 0 ||
      verify_write > 1 || reserved1 != 0 || reserved2 != 0)
    return kFailed;
  try {
    State state = fwflash::load_state();
    if (state.stage != Stage::kVerified) return kFailed;
    if (!state.dual_image && image == 2) return kFailed;
    if (image == 0) image = state.dual_image ? chosen_image() : 1;
    if (image == 0) return kFailed;
    // The image may have changed since it was verified: check it again.
    std::string download = bmc::rooted(FWFLASH_DOWNLOAD_PATH);
    auto header = fwflash::check_image(download, state.offset);
    if (!header || state.version != header->Version ||
        !fwflash::copy_image(download, state.offset, area_path(image), verify_write == 1))
      return kFailed;
    state.stage = Stage::kFlashed;
    state.image = image;
    state.preserve_config = preserve_config == 1;
    return fwflash::save_state(state) ? 0 : kFailed;
  } catch (...) {
    return kFailed;
  }
}

int RestartDeviceWithNewFirmware(void) {
  try {
    State state = fwflash::load_state();
    state.stage = Stage::kNone;
    ++state.restarts;
    if (!fwflash::save_state(state)) return kFailed;
    // The simulated BMC restarts (this machine never does): it boots what
    // its flash holds now.
    bool reset = with_session(
        [](IPMISession *session) { return IPMICMD_ColdReset(session, kTimeout) == 0; });
    return reset ? 0 : kFailed;
  } catch (...) {
    return kFailed;
  }
}
