// Staged roots copied from the build's pristine one: a copy names its own
// path where the pristine named its, never the pristine's, and carries the
// seeded state; a pristine root that is partial or older than the build is
// not copied, and the copy's folder is left empty for a staging of its own.

#include "staged_root.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

namespace fs = std::filesystem;
using testing_support::PristineRoot;
using testing_support::StagedRoot;
using testing_support::TestRoot;

std::string slurp(const fs::path &file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(StagedRoot, CopiesThePristineRootAndPointsItAtItself) {
  const fs::path pristine = TestRoot::build_dir() / "staged-root";
  std::ifstream list(pristine.string() + ".paths");
  std::string staged_as;
  if (!std::getline(list, staged_as)) GTEST_SKIP() << "no pristine root (ctest stages one)";
  std::vector<std::string> naming;
  for (std::string line; std::getline(list, line);) naming.push_back(line);
  ASSERT_FALSE(naming.empty()) << "the staging names the root in its tools";

  StagedRoot a, b;
  for (const StagedRoot *root : {&a, &b}) {
    EXPECT_TRUE(fs::exists(root->path() / "var/lib/stack/seeded")) << "the seeded state came along";
    EXPECT_EQ(fs::last_write_time(root->path() / "conf/bmcsim/bmc.db"),
              fs::last_write_time(pristine / "conf/bmcsim/bmc.db"))
        << "copied, not staged anew";
    for (const std::string &file : naming) {
      const std::string text = slurp(root->path() / file);
      EXPECT_NE(text.find(root->path().string()), std::string::npos) << file;
      EXPECT_EQ(text.find(staged_as), std::string::npos) << file << " names the pristine root";
    }
  }
  EXPECT_NE(slurp(a.path() / "etc/snmp/snmpd.conf").find(a.path().string() + "/usr/local/lib/"),
            std::string::npos);
}

// A fake pristine root in a folder of its own, with a file naming its path.
class FakePristine : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(root() / "conf");
    std::ofstream(root() / "conf/tool")
        << "root='" << root().string() << "'\n. '" << root().string() << "/lib.sh'\n";
    std::ofstream(root() / "conf/plain") << "no path here\n";
    std::ofstream(list()) << root().string() << "\n./conf/tool\n";
  }
  fs::path root() const { return folder_.path() / "staged-root"; }
  fs::path list() const { return folder_.path() / "staged-root.paths"; }

  TestRoot folder_, copy_;
};

TEST_F(FakePristine, IsCopiedWithItsPathChanged) {
  ASSERT_TRUE(PristineRoot(root()).copy_to(copy_.path()));
  const std::string to = copy_.path().string();
  EXPECT_EQ(slurp(copy_.path() / "conf/tool"), "root='" + to + "'\n. '" + to + "/lib.sh'\n");
  EXPECT_EQ(slurp(copy_.path() / "conf/plain"), "no path here\n");
  EXPECT_EQ(slurp(root() / "conf/tool").find(to), std::string::npos) << "the pristine stays";
}

TEST_F(FakePristine, IsNotCopiedWhenPartialOrStale) {
  struct Case {
    const char *what;
    void (*spoil)(const fs::path &list);
  } cases[] = {
      {"no list: the staging did not end", [](const fs::path &list) { fs::remove(list); }},
      {"an empty list", [](const fs::path &list) { std::ofstream(list, std::ios::trunc); }},
      {"staged before the build's programs and libraries",
       [](const fs::path &list) {
         fs::last_write_time(list, fs::last_write_time(list) - std::chrono::hours(24 * 365 * 20));
       }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    c.spoil(list());
    EXPECT_FALSE(PristineRoot(root()).copy_to(copy_.path()));
    EXPECT_TRUE(fs::is_empty(copy_.path())) << "left for a staging of its own";
  }
}

}  // namespace
