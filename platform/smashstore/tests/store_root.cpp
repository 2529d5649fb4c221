// The per-test system root (see store_root.h).

#include "store_root.h"

#include <fstream>

#include "smashstore/seed.h"

namespace smashstore_test {

void StoreRoot::SetUp() {
  test_root_ = std::make_unique<testing_support::TestRoot>();
  root_ = test_root_->path();
  // The stores exist, as seeding leaves them on a BMC.
  ASSERT_EQ(seed_text("{}"), "");
}

void StoreRoot::TearDown() { test_root_.reset(); }

std::string StoreRoot::seed_text(const std::string& json) {
  std::filesystem::path file = root_ / "fixture.json";
  std::ofstream(file) << json;
  return smashstore::seed(file.string());
}

}  // namespace smashstore_test
