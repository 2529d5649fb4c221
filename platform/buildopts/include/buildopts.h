/*
 * libbuildopts: the firmware's build features.
 *
 * Two views of one configuration: the core feature record (153 int32 words,
 * a word equal to 1 switches its feature on) that RetrieveCoreFeatures fills,
 * and IsFeatureEnabled, which answers for a feature macro name
 * ("CONFIG_WVX_FEATURE_..."). Both read the feature file /etc/buildopts.conf
 * under the system root: one "name=value" per line, '#' starts a comment;
 * a core word is named by its field name below (instance_cache=1), a macro by
 * its full name (CONFIG_WVX_FEATURE_KVM_PROFILE=y).
 */
#ifndef BUILDOPTS_H
#define BUILDOPTS_H

#include <stdint.h>

#include "bmc/export.h"

BMC_BEGIN_C

/* The core feature record.  Only the words the system reads are named; the
   others keep their place in the layout. */
typedef struct CoreFeatures {
  int32_t dhcpv6_support; /* byte 0 */
  int32_t word_1_5[5];
  int32_t snmp_support; /* byte 24 */
  int32_t word_7_8[2];
  int32_t phy_config_support; /* byte 36 */
  int32_t word_10;
  int32_t rmedia_support; /* byte 44 */
  int32_t word_12_13[2];
  int32_t backup_conf_partition; /* byte 56 */
  int32_t word_15_22[8];
  int32_t ncsi_support; /* byte 92 */
  int32_t word_24_30[7];
  int32_t dcmi_support; /* byte 124 */
  int32_t word_32;
  int32_t password_encryption; /* byte 132 */
  int32_t word_34_57[24];
  int32_t instance_cache; /* byte 232 */
  int32_t word_59_67[9];
  int32_t sel_as_directory; /* byte 272 */
  int32_t word_69_91[23];
  int32_t hpm_support; /* byte 368 */
  int32_t word_93_152[60];
} CoreFeatures;

/* Fills the record from the feature file; words not named there are 0.
   Returns 0, or -1 when the record pointer is NULL. */
BMC_EXPORT int RetrieveCoreFeatures(CoreFeatures *features);

/* Non-zero when the feature file switches the macro on (value y, Y or 1). */
BMC_EXPORT int IsFeatureEnabled(const char *macro);

BMC_END_C

#ifdef __cplusplus
#include <cstddef>
static_assert(sizeof(CoreFeatures) == 612);
static_assert(offsetof(CoreFeatures, snmp_support) == 24);
static_assert(offsetof(CoreFeatures, phy_config_support) == 36);
static_assert(offsetof(CoreFeatures, rmedia_support) == 44);
static_assert(offsetof(CoreFeatures, backup_conf_partition) == 56);
static_assert(offsetof(CoreFeatures, ncsi_support) == 92);
static_assert(offsetof(CoreFeatures, dcmi_support) == 124);
static_assert(offsetof(CoreFeatures, password_encryption) == 132);
static_assert(offsetof(CoreFeatures, instance_cache) == 232);
static_assert(offsetof(CoreFeatures, sel_as_directory) == 272);
static_assert(offsetof(CoreFeatures, hpm_support) == 368);
#endif

#endif /* BUILDOPTS_H */
