/* Base hooks: virtual media, reached in libvirtmedia. */
#ifndef ZOQHOOKS_MEDIA_H
#define ZOQHOOKS_MEDIA_H

#include "bmc/export.h"
#include "virtmedia.h"

BMC_BEGIN_C

/* GetVMediaCfg(cfg, lmedia, rmedia, whether
   CONFIG_WVX_FEATURE_POWER_CONSUMPTION_SUPPORT is on). */
BMC_EXPORT int ZOQ_GetVMediaCfg(VMediaCfg *cfg, int lmedia, int rmedia);
/* SetVMediaCfg the same way; the caller's fourth argument is replaced by
   the feature. */
BMC_EXPORT int ZOQ_SetVMediaCfg(const VMediaCfg *cfg, int lmedia, int rmedia, int unused);

/* GetLMediaCfg, DeleteLMediaImage, SetRMediaCfg. */
BMC_EXPORT int ZOQ_GetLMediaCfg(LMediaCfg *cfg);
BMC_EXPORT int ZOQ_DeleteLMediaImage(int device);
BMC_EXPORT int ZOQ_SetRMediaCfg(const RMediaCfg *cfg);
/* GetRMediaCfg; its result with the top byte cleared. */
BMC_EXPORT int ZOQ_GetRMediaCfg(RMediaCfg *cfg);

BMC_END_C

#endif /* ZOQHOOKS_MEDIA_H */
