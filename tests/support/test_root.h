// A temporary system root for tests that load the providers: a fresh folder
// set as BMC_SYSROOT, removed with everything in it when the test ends, and
// helpers to place built libraries and files inside it.
#ifndef TESTS_SUPPORT_TEST_ROOT_H
#define TESTS_SUPPORT_TEST_ROOT_H

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace testing_support {

class TestRoot {
 public:
  TestRoot() {
    namespace fs = std::filesystem;
    char tmpl[] = "/tmp/bmc-test-XXXXXX";
    root_ = mkdtemp(tmpl);
    for (const char *d : {"usr/local/lib", "etc", "conf", "tmp", "bin", "var/log", "var/run"})
      fs::create_directories(root_ / d);
    const char *old = std::getenv("BMC_SYSROOT");
    if (old) old_root_ = old;
    had_root_ = old != nullptr;
    setenv("BMC_SYSROOT", root_.c_str(), 1);
  }
  ~TestRoot() {
    if (had_root_)
      setenv("BMC_SYSROOT", old_root_.c_str(), 1);
    else
      unsetenv("BMC_SYSROOT");
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }
  TestRoot(const TestRoot &) = delete;
  TestRoot &operator=(const TestRoot &) = delete;

  const std::filesystem::path &path() const { return root_; }

  // The build tree: BMC_BUILD_DIR when set (ctest sets it), else the tree
  // the test was built in, so that a test program also runs by itself.
  static std::filesystem::path build_dir() {
    const char *dir = std::getenv("BMC_BUILD_DIR");
    return dir && *dir ? dir : BMC_TEST_BUILD_DIR;
  }
  // The source tree the test was built from.
  static std::filesystem::path source_dir() { return BMC_TEST_SOURCE_DIR; }

  // Links a built library (from build/lib or build/testlib) into the root's
  // /usr/local/lib under the given name.
  void link_library(const std::string &built, const std::string &as) const {
    namespace fs = std::filesystem;
    fs::path from = build_dir() / "lib" / built;
    if (!fs::exists(from)) from = build_dir() / "testlib" / built;
    fs::path to = root_ / "usr/local/lib" / as;
    std::error_code ec;
    fs::remove(to, ec);
    fs::create_symlink(from, to);
  }
  void unlink_library(const std::string &as) const {
    std::error_code ec;
    std::filesystem::remove(root_ / "usr/local/lib" / as, ec);
  }

  // Writes a file at an absolute BMC path inside the root.
  void write(const std::string &bmc_path, const std::string &text) const {
    std::filesystem::path p = root_ / bmc_path.substr(1);
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p) << text;
  }

 private:
  std::filesystem::path root_;
  std::string old_root_;
  bool had_root_ = false;
};

}  // namespace testing_support

#endif  // TESTS_SUPPORT_TEST_ROOT_H
