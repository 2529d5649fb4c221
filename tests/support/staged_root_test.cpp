// Staged roots copied from the build's pristine one: a copy carries the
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

TEST(StagedRoot, CopiesThePristineRoot) {
  const fs::path pristine = TestRoot::build_dir() / "staged-root";
  if (!fs::exists(pristine.string() + ".done"))
    GTEST_SKIP() << "no pristine root (ctest stages one)";
  StagedRoot a, b;
  for (const StagedRoot *root : {&a, &b}) {
    EXPECT_TRUE(fs::exists(root->path() / "var/lib/stack/seeded")) << "the seeded state came along";
    EXPECT_EQ(fs::last_write_time(root->path() / "conf/bmcsim/bmc.db"),
              fs::last_write_time(pristine / "conf/bmcsim/bmc.db"))
        << "copied, not staged anew";
  }
}

// A fake pristine root in a folder of its own.
class FakePristine : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(root() / "conf");
    std::ofstream(root() / "conf/plain") << "a file\n";
    std::ofstream{marker()};
  }
  fs::path root() const { return folder_.path() / "staged-root"; }
  fs::path marker() const { return folder_.path() / "staged-root.done"; }

  TestRoot folder_, copy_;
};

TEST_F(FakePristine, IsCopiedWhole) {
  ASSERT_TRUE(PristineRoot(root()).copy_to(copy_.path()));
  EXPECT_EQ(slurp(copy_.path() / "conf/plain"), "a file\n");
}

TEST_F(FakePristine, IsNotCopiedWhenPartialOrStale) {
  struct Case {
    const char *what;
    void (*spoil)(const fs::path &marker);
  } cases[] = {
      {"no marker: the staging did not end", [](const fs::path &marker) { fs::remove(marker); }},
      {"staged before the build's programs and libraries",
       [](const fs::path &marker) {
         fs::last_write_time(marker,
                             fs::last_write_time(marker) - std::chrono::hours(24 * 365 * 20));
       }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    c.spoil(marker());
    EXPECT_FALSE(PristineRoot(root()).copy_to(copy_.path()));
    EXPECT_TRUE(fs::is_empty(copy_.path())) << "left for a staging of its own";
  }
}

}  // namespace
