// Build features read from the root's feature file, in both views.

#include <gtest/gtest.h>

#include <cstring>

#include "buildopts.h"
#include "test_root.h"

namespace {

TEST(BuildOpts, FeatureFileFillsBothViews) {
  testing_support::TestRoot root;
  // The lines cover blanks around '=', a comment after a value, an explicit 0 and a line without
  // '=', which must be skipped.
  root.write("/etc/buildopts.conf",
             "# comment\n"
             "instance_cache = 1\n"
             "password_encryption=y   # trailing comment\n"
             "hpm_support=0\n"
             "CONFIG_WVX_FEATURE_KVM_PROFILE=y\n"
             "CONFIG_WVX_FEATURE_LMEDIA_SUPPORT=n\n"
             "not a setting\n");
  CoreFeatures f;
  // Filled with a non-zero pattern, so that the zeros expected below can only come from the call
  // itself.
  std::memset(&f, 0x5A, sizeof f);
  ASSERT_EQ(RetrieveCoreFeatures(&f), 0);
  EXPECT_EQ(f.instance_cache, 1);
  EXPECT_EQ(f.password_encryption, 1);
  EXPECT_EQ(f.hpm_support, 0);
  EXPECT_EQ(f.dhcpv6_support, 0) << "words not named are cleared";
  // A word that no name in the file can reach must be cleared as well.
  EXPECT_EQ(f.word_93_152[0], 0);
  EXPECT_EQ(IsFeatureEnabled("CONFIG_WVX_FEATURE_KVM_PROFILE"), 1);
  EXPECT_EQ(IsFeatureEnabled("CONFIG_WVX_FEATURE_LMEDIA_SUPPORT"), 0);
  EXPECT_EQ(IsFeatureEnabled("CONFIG_WVX_FEATURE_UNKNOWN"), 0);
  EXPECT_EQ(IsFeatureEnabled(nullptr), 0);
  EXPECT_EQ(RetrieveCoreFeatures(nullptr), -1);
}

TEST(BuildOpts, NoFeatureFileMeansEverythingOff) {
  testing_support::TestRoot root;
  CoreFeatures f;
  std::memset(&f, 0x5A, sizeof f);
  // A missing feature file is not an error: the call still returns 0 and clears the record.
  ASSERT_EQ(RetrieveCoreFeatures(&f), 0);
  EXPECT_EQ(f.instance_cache, 0);
  EXPECT_EQ(IsFeatureEnabled("CONFIG_WVX_FEATURE_KVM_PROFILE"), 0);
}

}  // namespace
