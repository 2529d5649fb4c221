// The per-test system root (see store_root.h).

#include "store_root.h"

#include <fstream>
#include <stdexcept>

#include "smashstore/seed.h"

namespace smashstore_test {

void StoreRoot::SetUp() {
  std::string pattern = (std::filesystem::temp_directory_path() / "smashstore-XXXXXX").string();
  if (!::mkdtemp(pattern.data())) throw std::runtime_error("no temporary folder");
  root_ = pattern;
  ::setenv("BMC_SYSROOT", root_.c_str(), 1);
}

void StoreRoot::TearDown() {
  ::unsetenv("BMC_SYSROOT");
  std::error_code ec;
  std::filesystem::remove_all(root_, ec);
}

std::string StoreRoot::seed_text(const std::string& json) {
  std::filesystem::path file = root_ / "fixture.json";
  std::ofstream(file) << json;
  return smashstore::seed(file.string());
}

}  // namespace smashstore_test
