// The system root, the command runner and the sleep hook.

#include "bmc/sysroot.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "bmc/clock.h"
#include "bmc/command.h"
#include "bmc/sleep.h"
#include "test_time.h"

namespace fs = std::filesystem;

class SysrootTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("bmcsys-" + std::to_string(getpid()));
    fs::create_directories(root_ / "bin");
    fs::create_directories(root_ / "conf");
    setenv("BMC_SYSROOT", (root_.string() + "/").c_str(), 1);
  }
  void TearDown() override {
    unsetenv("BMC_SYSROOT");
    fs::remove_all(root_);
  }
  void stage(const char *tool) {
    fs::create_symlink(std::string("/bin/") + tool, root_ / "bin" / tool);
  }
  fs::path root_;
};

TEST_F(SysrootTest, PathsAreRootedOnce) {
  char out[512];
  std::string r = root_.string();
  EXPECT_STREQ(bmc_root_path("/conf/a.ini", out, sizeof out), (r + "/conf/a.ini").c_str());
  EXPECT_STREQ(bmc_root_path((r + "/conf/a.ini").c_str(), out, sizeof out),
               (r + "/conf/a.ini").c_str());
  EXPECT_STREQ(bmc_root_path("relative", out, sizeof out), "relative");
  EXPECT_EQ(bmc_root_path("/conf/a.ini", out, 4), nullptr);
  EXPECT_STREQ(out, "");
  EXPECT_EQ(bmc::rooted("/tmp/x"), r + "/tmp/x");
  unsetenv("BMC_SYSROOT");
  EXPECT_STREQ(bmc_root_path("/conf/a.ini", out, sizeof out), "/conf/a.ini");
}

TEST_F(SysrootTest, CommandTextIsRooted) {
  char out[512];
  std::string r = root_.string();
  bmc_rewrite_command("cp /conf/a /mnt/b >/tmp/log; echo x=/etc/y 'z' http://h", out, sizeof out);
  EXPECT_EQ(std::string(out), "cp " + r + "/conf/a " + r + "/mnt/b >" + r +
                                  "/tmp/log; echo x=" + r + "/etc/y 'z' http://h");
}

// A root whose folder name a shell would split or end (blanks, quotes, a
// '|', '$', '`', '\\') is put into command text quoted for where it lands,
// unquoted, in '...' or in "...": the commands reach the root's files as
// with any root.
TEST(SysrootOddRoot, CommandsReachItsFiles) {
  const fs::path root = fs::temp_directory_path() /
                        ("bmcsys it's \"odd\" | $HOME `x` \\ " + std::to_string(getpid()));
  fs::create_directories(root / "bin");
  fs::create_directories(root / "conf");
  for (const char *tool : {"sh", "touch"})
    fs::create_symlink(std::string("/bin/") + tool, root / "bin" / tool);
  setenv("BMC_SYSROOT", root.c_str(), 1);
  const int status = bmc_system("touch /conf/a '/conf/b c' \"/conf/d\" && touch /conf/e\\ f");
  unsetenv("BMC_SYSROOT");
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  for (const char *file : {"a", "b c", "d", "e f"})
    EXPECT_TRUE(fs::exists(root / "conf" / file)) << file;
  fs::remove_all(root);
}

TEST_F(SysrootTest, CommandsRunOnlyStagedPrograms) {
  int none = bmc_system("true");
  EXPECT_TRUE(WIFEXITED(none) && WEXITSTATUS(none) == 127) << "no shell staged: nothing runs";
  stage("sh");
  stage("touch");
  int st = bmc_system("touch /conf/marker");
  ASSERT_TRUE(WIFEXITED(st));
  EXPECT_EQ(WEXITSTATUS(st), 0);
  EXPECT_TRUE(fs::exists(root_ / "conf/marker"));
  st = bmc_system("reboot");
  ASSERT_TRUE(WIFEXITED(st));
  EXPECT_EQ(WEXITSTATUS(st), 127) << "an unstaged program must not reach the machine";
  st = bmc_system("/sbin/reboot");
  EXPECT_EQ(WEXITSTATUS(st), 127);
}

// bmc_run hands its arguments over as they stand: no shell sees them.
TEST_F(SysrootTest, RunPassesArgumentsWithoutAShell) {
  const char *unstaged[] = {"touch", "/conf/never", nullptr};
  int st = bmc_run(unstaged);
  ASSERT_TRUE(WIFEXITED(st));
  EXPECT_EQ(WEXITSTATUS(st), 127) << "an unstaged program must not reach the machine";
  const char *rooted_path[] = {"/bin/touch", "x", nullptr};
  EXPECT_EQ(WEXITSTATUS(bmc_run(rooted_path)), 127) << "a path names the root's program";
  stage("touch");
  // Shell syntax in an argument is a file name, never a second command.
  const char *argv[] = {"touch", "a;touch b", "$(touch c)", nullptr};
  fs::current_path(root_ / "conf");
  st = bmc_run(argv);
  ASSERT_TRUE(WIFEXITED(st));
  EXPECT_EQ(WEXITSTATUS(st), 0);
  EXPECT_TRUE(fs::exists(root_ / "conf/a;touch b"));
  EXPECT_TRUE(fs::exists(root_ / "conf/$(touch c)"));
  EXPECT_FALSE(fs::exists(root_ / "conf/b"));
  EXPECT_FALSE(fs::exists(root_ / "conf/c"));
  fs::current_path(fs::temp_directory_path());
  const char *empty[] = {nullptr};
  EXPECT_EQ(bmc_run(empty), -1);
  EXPECT_EQ(bmc_run(nullptr), -1);
}

TEST_F(SysrootTest, PopenReadsCommandOutput) {
  stage("sh");
  stage("cat");
  std::ofstream(root_ / "conf/data") << "hello\n";
  FILE *f = bmc_popen("cat /conf/data", "r");
  ASSERT_NE(f, nullptr);
  char buf[64] = {};
  ASSERT_NE(fgets(buf, sizeof buf, f), nullptr);
  EXPECT_STREQ(buf, "hello\n");
  int st = bmc_pclose(f);
  EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0);
}

// Every command run under a root is in the root's command log, as it was
// given, with its time and the program that ran it; arguments of bmc_run
// as a shell would read them back.
TEST_F(SysrootTest, EveryCommandIsLogged) {
  stage("sh");
  stage("true");
  fs::create_directories(root_ / "var/log");
  bmc_system("true /conf/a");
  const char *argv[] = {"true", "two words", "it's", "plain-1.0", nullptr};
  bmc_run(argv);
  const char *unstaged[] = {"reboot", nullptr};
  bmc_run(unstaged);
  bmc_pclose(bmc_popen("true\nsecond", "r"));

  std::ifstream log(root_ / "var/log/commands.log");
  std::vector<std::string> commands;
  const std::regex line(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} bmcsys_test\[(\d+)\]: (.*))");
  for (std::string text; std::getline(log, text);) {
    std::smatch m;
    ASSERT_TRUE(std::regex_match(text, m, line)) << text;
    EXPECT_EQ(m[1], std::to_string(getpid()));
    commands.push_back(m[2]);
  }
  EXPECT_EQ(commands,
            (std::vector<std::string>{"true /conf/a", "true 'two words' 'it'\\''s' plain-1.0",
                                      "reboot", "true second"}));
}

namespace {
unsigned long g_slept;
void count(unsigned long us) { g_slept += us; }
}  // namespace

TEST(Sleep, HookReceivesWaits) {
  g_slept = 0;
  bmc_set_sleep_hook(count);
  bmc_sleep(5);
  bmc_usleep(250);
  bmc_set_sleep_hook(nullptr);
  EXPECT_EQ(g_slept, 5000250UL);
}

// The bound is the point: a wait of thirty seconds asked, none made (the
// usual figure is well under a millisecond).
TEST(Sleep, ZeroScaleDoesNotWait) {
  setenv("BMC_SLEEP_SCALE", "0", 1);
  auto t0 = std::chrono::steady_clock::now();
  bmc_sleep(30);
  unsetenv("BMC_SLEEP_SCALE");
  EXPECT_LT(std::chrono::steady_clock::now() - t0,
            testing_support::scaled(std::chrono::seconds(1)));
}

TEST(Clock, OffsetShiftsTheProvidersClock) {
  setenv("BMC_TIME_OFFSET", "180", 1);
  time_t shifted = bmc_time();
  unsetenv("BMC_TIME_OFFSET");
  time_t now = bmc_time();
  EXPECT_GE(shifted - now, 179);
  EXPECT_LE(shifted - now, 181);
}
