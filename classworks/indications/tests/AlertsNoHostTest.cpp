// libClassWorks in a process that does not export the object manager's
// GetBroker and GetContext: the interop look-up must not take the library's
// own words of those names for them, and a delivery thread then ends with
// the linkage message instead of calling data.  Also the start-up of a
// process whose alert pipe cannot be made.

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <fstream>
#include <string>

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

// A pipe that cannot be made is logged and leaves the process running
// without delivery; a file planted at its path is neither used nor changed,
// and each refusal of it is named.
TEST(AlertsWithoutObjectManager, NoPipeNoDeliveryAndTheProcessGoesOn) {
  testing_support::TestRoot root;
  root.write("/tmp/SELEvent_fifo", "planted");
  const std::string refused = "refused " + (root.path() / "tmp/SELEvent_fifo").string();
  testing::internal::CaptureStderr();
  EXPECT_EQ(PH_Init_Indication(), -1);
  std::string log = testing::internal::GetCapturedStderr();
  EXPECT_NE(log.find("cannot be made"), std::string::npos) << log;
  EXPECT_NE(log.find(refused + ": a regular file"), std::string::npos) << log;
  testing::internal::CaptureStderr();
  EXPECT_EQ(ReadSELEvents_And_Deliver(nullptr), nullptr) << "ends at once";
  log = testing::internal::GetCapturedStderr();
  EXPECT_NE(log.find(refused), std::string::npos) << log;
  std::ifstream planted(root.path() / "tmp/SELEvent_fifo");
  std::string text;
  std::getline(planted, text);
  EXPECT_EQ(text, "planted");
}

}  // namespace
