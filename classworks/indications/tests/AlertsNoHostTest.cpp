// libClassWorks in a process that does not export the object manager's
// GetBroker and GetContext: the interop look-up must not take the library's
// own words of those names for them, and a delivery thread then ends with
// the linkage message instead of calling data.

#include <dlfcn.h>
#include <gtest/gtest.h>

#include "AlertRecords.h"
#include "test_root.h"

namespace {

TEST(AlertsWithoutObjectManager, OwnWordsAreNeverTakenForTheFunctions) {
  testing_support::TestRoot root;
  root.link_library("libindicationlink.so", "libindicationlink.so");
  ASSERT_EQ(dlsym(RTLD_DEFAULT, "vyr_get_heap"), nullptr) << "this program hosts no broker";
  ASSERT_EQ(PH_Init_Indication(), 0);
  void *library = dlopen((testing_support::TestRoot::build_dir() / "lib/libClassWorks.so").c_str(),
                         RTLD_NOW | RTLD_NOLOAD);
  ASSERT_NE(library, nullptr);
  for (const char *word : {"GetBroker", "GetContext", "GetHeap", "ReleaseHeap"})
    EXPECT_EQ(*static_cast<void *const *>(dlsym(library, word)), nullptr) << word;
  EXPECT_NE(*static_cast<void *const *>(dlsym(library, "GenerateCIMXML")), nullptr);
  dlclose(library);

  testing::internal::CaptureStderr();
  EXPECT_EQ(ReadSELEvents_And_Deliver(nullptr), nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "VYR Linkage error - Unable to start indication monitor thread \n");
  EXPECT_EQ(PH_Delete_Pipe(), 0);
  EXPECT_EQ(PH_Delete_Pipe(), -1) << "already gone";
}

}  // namespace
