// Named pipes: made with the owner-only mode, narrowed when they are found
// open to others, and refused (with a line on standard error) when something
// else stands at their path.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "bmc/fifo.h"

namespace fs = std::filesystem;

class FifoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("bmcfifo-" + std::to_string(getpid()));
    fs::create_directories(root_ / "tmp");
    // The root is read again on each call, so "/tmp/pipe" given to the pipe functions is the same
    // entry that path() names in full for direct system calls.
    setenv("BMC_SYSROOT", root_.c_str(), 1);
  }
  void TearDown() override {
    unsetenv("BMC_SYSROOT");
    fs::remove_all(root_);
  }
  std::string path() const { return (root_ / "tmp/pipe").string(); }
  unsigned mode() const {
    struct stat st {};
    // lstat reports on the entry itself, so a link at the path would not show its target's mode.
    lstat(path().c_str(), &st);
    return st.st_mode & 07777;
  }
  fs::path root_;
};

TEST_F(FifoTest, PreparedPipeIsOwnerOnlyWhateverTheUmask) {
  mode_t old = umask(0);
  EXPECT_EQ(bmc_fifo_prepare("/tmp/pipe"), 0);
  umask(old);
  EXPECT_TRUE(fs::is_fifo(path()));
  EXPECT_EQ(mode(), 0600u);
  EXPECT_EQ(bmc_fifo_prepare("/tmp/pipe"), 0) << "an existing pipe of ours is kept";
}

TEST_F(FifoTest, PipeOpenToOthersIsNarrowedForItsReader) {
  ASSERT_EQ(mkfifo(path().c_str(), 0600), 0);
  // The umask cuts the mode given to mkfifo but not chmod's: under 022, 0666 would become 0644.
  ASSERT_EQ(chmod(path().c_str(), 0666), 0);
  // O_RDWR counts as reading, which is what makes the open narrow the mode; O_WRONLY would leave
  // it alone.
  int fd = bmc_fifo_open("/tmp/pipe", O_RDWR);
  ASSERT_GE(fd, 0);
  close(fd);
  EXPECT_EQ(mode(), 0600u);
  ASSERT_EQ(chmod(path().c_str(), 0622), 0);
  // mkfifo meets EEXIST here, so the narrowing comes from the reader's check on the pipe already
  // there.
  EXPECT_EQ(bmc_fifo_prepare("/tmp/pipe"), 0);
  EXPECT_EQ(mode(), 0600u);
}

TEST_F(FifoTest, WhatIsNotAPipeIsRefused) {
  std::ofstream(path()) << "data";
  testing::internal::CaptureStderr();
  EXPECT_EQ(bmc_fifo_prepare("/tmp/pipe"), -1);
  EXPECT_EQ(errno, EINVAL);
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_NE(log.find("refused " + path() + ": a regular file"), std::string::npos) << log;
  EXPECT_EQ(bmc_fifo_open("/tmp/pipe", O_RDWR), -1);
  fs::remove(path());
  ASSERT_EQ(mkfifo((root_ / "tmp/real").c_str(), 0600), 0);
  // The target is a good pipe of this user, so only the link itself can cause the refusal, as
  // ELOOP.
  fs::create_symlink(root_ / "tmp/real", path());
  EXPECT_EQ(bmc_fifo_prepare("/tmp/pipe"), -1);
  EXPECT_EQ(errno, ELOOP);
  EXPECT_EQ(bmc_fifo_open("/tmp/pipe", O_RDWR), -1);
  EXPECT_TRUE(fs::is_symlink(path())) << "nothing was replaced";
}

TEST_F(FifoTest, WriterWithoutReaderFailsWithoutBlocking) {
  ASSERT_EQ(bmc_fifo_prepare("/tmp/pipe"), 0);
  // Preparing closed its own reading end, so no reader is left, and the non-blocking open gives
  // ENXIO instead of waiting for one.
  EXPECT_EQ(bmc_fifo_open("/tmp/pipe", O_WRONLY), -1);
  EXPECT_EQ(errno, ENXIO);
  testing::internal::CaptureStderr();
  EXPECT_EQ(bmc_fifo_open("/tmp/missing", O_WRONLY), -1);
  EXPECT_EQ(errno, ENOENT);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "a missing pipe is no refusal";
}
