// Base hooks: virtual media.  The configuration hooks add the
// power-consumption build feature, which decides whether the configuration
// carries the power-saving word; the remote configuration's result keeps
// only its low three bytes, as its callers expect.

#include "zoqhooks/media.h"

#include "buildopts.h"

namespace {

int power_saving() { return IsFeatureEnabled("CONFIG_WVX_FEATURE_POWER_CONSUMPTION_SUPPORT"); }

}  // namespace

int ZOQ_GetVMediaCfg(VMediaCfg *cfg, int lmedia, int rmedia) {
  return GetVMediaCfg(cfg, lmedia, rmedia, power_saving());
}

int ZOQ_SetVMediaCfg(const VMediaCfg *cfg, int lmedia, int rmedia, int) {
  return SetVMediaCfg(cfg, lmedia, rmedia, power_saving());
}

int ZOQ_GetLMediaCfg(LMediaCfg *cfg) { return GetLMediaCfg(cfg); }
int ZOQ_DeleteLMediaImage(int device) { return DeleteLMediaImage(device); }
int ZOQ_SetRMediaCfg(const RMediaCfg *cfg) { return SetRMediaCfg(cfg); }

int ZOQ_GetRMediaCfg(RMediaCfg *cfg) {
  return static_cast<int>(static_cast<uint32_t>(GetRMediaCfg(cfg)) & 0x00FFFFFFu);
}
