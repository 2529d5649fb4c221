// Test helpers: a fresh system root per test (tests/support's TestRoot:
// BMC_SYSROOT points at a new temporary folder, removed afterwards) with
// the three stores seeded empty, owners for handles and for the records
// the store allocates, and fixture files written into the root.

#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "smashstore.h"
#include "test_root.h"

namespace smashstore_test {

struct FreeDeleter {
  void operator()(void* p) const { std::free(p); }
};
template <typename T>
using Owned = std::unique_ptr<T, FreeDeleter>;

// A handle closed at the end of the scope.
class Handle {
 public:
  Handle() = default;
  ~Handle() {
    if (h_) db_close(h_);
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  DBHandle* out() { return &h_; }
  DBHandle get() const { return h_; }

 private:
  DBHandle h_ = nullptr;
};

class StoreRoot : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Writes a fixture file into the root and seeds the stores from it;
  // returns the seeding's error text ("" on success).
  std::string seed_text(const std::string& json);

  std::unique_ptr<testing_support::TestRoot> test_root_;
  std::filesystem::path root_;  // its folder
};

}  // namespace smashstore_test
