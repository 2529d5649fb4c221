// libClassWorks in a process that does not export the object manager's
// GetBroker and GetContext: the interop look-up must not take the library's
// own words of those names for them, and a delivery thread then ends with
// the linkage message instead of calling data.  Also the start-up of a
// process whose alert pipe cannot be made, and the clean-up, which removes
// only the pipe its own process made.

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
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

// A pipe that was there before the start (a running stack's, beside which
// a tool loads the providers) or that took the place of the one made here
// is another process's: the clean-up leaves it.  Its own pipe it removes.
TEST(AlertsWithoutObjectManager, CleanUpRemovesOnlyThePipeItMade) {
  testing_support::TestRoot root;
  const std::string pipe = (root.path() / "tmp/SELEvent_fifo").string();
  const std::string other = (root.path() / "tmp/other_fifo").string();
  auto is_pipe = [](const std::string &path) {
    struct stat st {};
    return lstat(path.c_str(), &st) == 0 && S_ISFIFO(st.st_mode);
  };

  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  ASSERT_EQ(PH_Init_Indication(), 0);
  EXPECT_EQ(PH_Delete_Pipe(), -1);
  EXPECT_TRUE(is_pipe(pipe)) << "the running stack's pipe";

  ASSERT_EQ(std::remove(pipe.c_str()), 0);
  ASSERT_EQ(PH_Init_Indication(), 0);
  ASSERT_TRUE(is_pipe(pipe));
  // Made while the first still exists, so it cannot take its inode.
  ASSERT_EQ(mkfifo(other.c_str(), 0600), 0);
  ASSERT_EQ(std::rename(other.c_str(), pipe.c_str()), 0);
  EXPECT_EQ(PH_Delete_Pipe(), -1);
  EXPECT_TRUE(is_pipe(pipe)) << "the pipe that replaced this process's";

  ASSERT_EQ(std::remove(pipe.c_str()), 0);
  ASSERT_EQ(PH_Init_Indication(), 0);
  EXPECT_EQ(PH_Delete_Pipe(), 0);
  EXPECT_FALSE(is_pipe(pipe)) << "the pipe made here";
}

}  // namespace
