// Trusted files and private folders: what another user plants at a path
// is refused with a line on standard error, never followed, emptied or
// written, and the stack's own files are made and used as before.

#include "bmc/trusted_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

namespace {

// Runs bmc_file_open, bmc::read_file, bmc::write_file and bmc_private_folder against a scratch
// root named by BMC_SYSROOT. The fixture's tests pass root-relative names such as "/tmp/state" to
// the calls and use at() to reach the same entry directly on disk. Two tests are table-driven: a
// case plants an entry, the call must fail with the case's errno, and the captured standard error
// must name the entry and the reason. The other covers ordinary creation, rewriting and reading.
class TrustedFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("bmctrust-" + std::to_string(getpid()));
    fs::create_directories(root_ / "tmp");
    setenv("BMC_SYSROOT", root_.c_str(), 1);
  }
  void TearDown() override {
    unsetenv("BMC_SYSROOT");
    fs::remove_all(root_);
  }
  // Drops the leading slash, because appending an absolute path with fs::path's / would discard
  // root_: "/tmp/state" becomes root_ / "tmp/state".
  fs::path at(const std::string &bmc_path) const { return root_ / bmc_path.substr(1); }
  // Reads with a plain ifstream, so the checks don't depend on the functions under test.
  std::string content(const fs::path &p) const {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  fs::path root_;
};

// Something another user put at the path first, and where what the stack
// would write would land if it were followed or trusted.
struct Planted {
  const char *what;
  std::function<void(const fs::path &path, const fs::path &elsewhere)> plant;
  int error;
  const char *logged;
  bool needs_root = false;  // to give a file away
};

TEST_F(TrustedFileTest, PlantedEntriesAreRefusedLoggedAndLeftAlone) {
  const fs::path path = at("/tmp/state"), elsewhere = at("/tmp/elsewhere");
  const Planted cases[] = {
      {"a link to a file",
       [](auto &p, auto &e) {
         // The temporary stream closes at the end of the statement, so "kept" is on disk before
         // the link is made.
         std::ofstream(e) << "kept";
         fs::create_symlink(e, p);
       },
       ELOOP, "a symbolic link, not followed"},
      {"a link to nothing yet", [](auto &p, auto &e) { fs::create_symlink(e, p); }, ELOOP,
       "a symbolic link, not followed"},
      {"a pipe", [](auto &p, auto &) { ASSERT_EQ(mkfifo(p.c_str(), 0666), 0); }, EINVAL,
       "a named pipe"},
      {"a folder", [](auto &p, auto &) { fs::create_directory(p); }, EINVAL, "a folder"},
      {"a second name of a file elsewhere",
       [](auto &p, auto &e) {
         std::ofstream(e) << "kept";
         fs::create_hard_link(e, p);
       },
       EPERM, "a file with another name"},
      {"a file of another user",
       [](auto &p, auto &) {
         std::ofstream(p) << "kept";
         // A failed ASSERT here leaves only the lambda; the case loop goes on.
         ASSERT_EQ(chown(p.c_str(), 65534, 65534), 0);
       },
       EPERM, "owned by another user", true},
  };
  for (const Planted &c : cases) {
    SCOPED_TRACE(c.what);
    if (c.needs_root && geteuid() != 0) continue;
    // Reading, truncating and exclusive creation must all report the entry's own error; for the
    // last, that means not a bare EEXIST.
    for (int flags : {O_RDONLY, O_WRONLY | O_CREAT | O_TRUNC, O_RDWR | O_CREAT | O_EXCL}) {
      SCOPED_TRACE(flags);
      // Removes a planted link itself, not what it points to, so each set of flags starts from a
      // fresh plant.
      fs::remove_all(path);
      fs::remove_all(elsewhere);
      c.plant(path, elsewhere);
      // False after planting the dangling link, the pipe or the folder; then the call must not
      // have created the file either.
      const bool target = fs::exists(elsewhere);
      testing::internal::CaptureStderr();
      errno = 0;
      EXPECT_EQ(bmc_file_open("/tmp/state", flags, 0600), -1);
      EXPECT_EQ(errno, c.error);
      const std::string log = testing::internal::GetCapturedStderr();
      EXPECT_NE(log.find("refused " + path.string() + ": " + c.logged), std::string::npos) << log;
      EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
      if (target)
        EXPECT_EQ(content(elsewhere), "kept");
      else
        EXPECT_FALSE(fs::exists(elsewhere)) << "made through the link";
      // Follows links, so the link to a file is checked too, while the pipe is skipped: opening it
      // for reading would block.
      if (fs::is_regular_file(path)) {
        EXPECT_EQ(content(path), "kept");
      }
    }
    // The entry planted for the last set of flags is still in place here.
    EXPECT_FALSE(bmc::write_file("/tmp/state", "written"));
    EXPECT_EQ(bmc::read_file("/tmp/state"), std::nullopt);
  }
}

TEST_F(TrustedFileTest, OwnFilesAreMadeExclusivelyAndUsed) {
  // With no umask bits to hide extra permissions, the check below sees the mode the call really
  // asked for.
  mode_t old = umask(0);
  int fd = bmc_file_open("/tmp/state", O_WRONLY | O_CREAT | O_EXCL, 0600);
  umask(old);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(fcntl(fd, F_GETFD) & FD_CLOEXEC, FD_CLOEXEC);
  EXPECT_EQ(fcntl(fd, F_GETFL) & O_NONBLOCK, 0) << "blocking unless asked";
  close(fd);
  EXPECT_EQ(fs::status(at("/tmp/state")).permissions(),
            fs::perms::owner_read | fs::perms::owner_write);
  errno = 0;
  EXPECT_EQ(bmc_file_open("/tmp/state", O_WRONLY | O_CREAT | O_EXCL, 0600), -1);
  EXPECT_EQ(errno, EEXIST);

  EXPECT_TRUE(bmc::write_file("/tmp/state", "first, longer"));
  // Shorter than the first text on purpose: without truncation the file would read "second
  // longer".
  EXPECT_TRUE(bmc::write_file("/tmp/state", "second"));
  EXPECT_EQ(bmc::read_file("/tmp/state"), "second") << "emptied before it was written";
  EXPECT_EQ(bmc::read_file("/tmp/state", 3), "sec");

  errno = 0;
  EXPECT_EQ(bmc_file_open("/tmp/missing", O_RDONLY, 0), -1);
  EXPECT_EQ(errno, ENOENT);
  testing::internal::CaptureStderr();
  EXPECT_EQ(bmc::read_file("/tmp/missing"), std::nullopt);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "a missing file is no refusal";
}

TEST_F(TrustedFileTest, PrivateFoldersAreMadeOrRefused) {
  ASSERT_EQ(bmc_private_folder("/tmp/store"), 0);
  EXPECT_EQ(fs::status(at("/tmp/store")).permissions(), fs::perms::owner_all);
  EXPECT_EQ(bmc_private_folder("/tmp/store"), 0) << "an own private folder is kept";
  // SetUp makes only tmp, so var, run and deep are all missing here.
  ASSERT_EQ(bmc_private_folder("/var/run/deep/store"), 0) << "missing folders above are made";

  struct Case {
    const char *what;
    std::function<void(const fs::path &)> plant;
    int error;
    const char *logged;
    bool needs_root = false;
  } cases[] = {
      {"a link to a folder",
       [&](auto &p) {
         fs::create_directory(at("/tmp/real"));
         // Private in itself, so only the link can be the reason for refusal.
         chmod(at("/tmp/real").c_str(), 0700);
         fs::create_directory_symlink(at("/tmp/real"), p);
       },
       ELOOP, "a symbolic link"},
      {"a file", [](auto &p) { std::ofstream(p) << "x"; }, EINVAL, "a regular file"},
      {"a folder open to others",
       [](auto &p) {
         fs::create_directory(p);
         // Set explicitly, since the umask may narrow what create_directory gives.
         chmod(p.c_str(), 0777);
       },
       EPERM, "a folder open to other users"},
      {"a folder of another user",
       [](auto &p) {
         fs::create_directory(p);
         chmod(p.c_str(), 0700);
         ASSERT_EQ(chown(p.c_str(), 65534, 65534), 0);
       },
       EPERM, "a folder of another user", true},
  };
  const fs::path path = at("/tmp/planted");
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    if (c.needs_root && geteuid() != 0) continue;
    fs::remove_all(path);
    c.plant(path);
    testing::internal::CaptureStderr();
    errno = 0;
    EXPECT_EQ(bmc_private_folder("/tmp/planted"), -1);
    EXPECT_EQ(errno, c.error);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("refused " + path.string() + ": " + c.logged), std::string::npos) << log;
  }
}

}  // namespace
