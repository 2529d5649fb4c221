// Helpers shared by the object manager's tests: short ways to make paths
// and read strings, and a fixture that stages the test providers under a
// temporary system root and runs an ObjectManager over omtest.reg.
#ifndef OM_TESTS_TEST_SUPPORT_H
#define OM_TESTS_TEST_SUPPORT_H

#include <cmpimacs.h>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "om/object_manager.h"
#include "provider/omtest_stats.h"

namespace om_test {

inline const CMPIBroker* b() { return om::broker(); }

inline std::string str(const CMPIString* s) {
  const char* p = s ? CMGetCharPtr(const_cast<CMPIString*>(s)) : nullptr;
  return p ? p : "<null>";
}

inline std::string str(const CMPIData& d) {
  return d.type == CMPI_string && !(d.state & CMPI_nullValue) ? str(d.value.string) : "<none>";
}

// A path in the current scope with string keys.
inline CMPIObjectPath* path(const char* ns, const char* cls,
                            std::vector<std::pair<const char*, const char*>> keys = {}) {
  CMPIObjectPath* op = CMNewObjectPath(b(), ns, cls, nullptr);
  for (auto& [name, value] : keys) CMAddKey(op, name, value, CMPI_chars);
  return op;
}

// True when every function slot of a table, from the member at `first` to
// its end, is set.
inline bool table_filled(const void* table, std::size_t size, std::size_t first) {
  auto* slots = reinterpret_cast<void* const*>(static_cast<const char*>(table) + first);
  for (std::size_t i = 0; i < (size - first) / sizeof(void*); ++i)
    if (!slots[i]) return false;
  return true;
}
// The same for an object's table, whose functions start at release.
template <class Table>
bool table_complete(const Table* table) {
  return table_filled(table, sizeof(Table), offsetof(Table, release));
}

inline std::string text(const CMPIObjectPath* op) { return str(CDToString(b(), op, nullptr)); }

// A fresh system root with the test provider libraries staged in
// usr/local/lib, BMC_SYSROOT pointing at it, and an ObjectManager over
// omtest.reg.  Holds its own handle on the test provider so its counters
// survive the manager's shutdown.
class ProviderFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    namespace fs = std::filesystem;
    root_ = fs::temp_directory_path() / ("om-test-" + std::to_string(getpid()));
    fs::remove_all(root_);
    fs::create_directories(root_ / "usr/local/lib");
    for (const char* lib : {"libomtestprov.so", "libomtestnofactory.so"})
      fs::create_symlink(fs::path(OM_TEST_PROVIDER_DIR) / lib, root_ / "usr/local/lib" / lib);
    setenv("BMC_SYSROOT", root_.c_str(), 1);
    provider_ = dlopen((std::string(OM_TEST_PROVIDER_DIR) + "/libomtestprov.so").c_str(), RTLD_NOW);
    ASSERT_NE(provider_, nullptr) << dlerror();
    stats_ = reinterpret_cast<OmTestStatsFunction*>(dlsym(provider_, "OmTest_Stats"));
    ASSERT_NE(stats_, nullptr);
    before_ = *stats_();
    om::Registry registry;
    om::Status loaded = registry.load_file(OM_TEST_REGISTRATION);
    ASSERT_TRUE(loaded.ok()) << loaded.message;
    manager_ = std::make_unique<om::ObjectManager>(std::move(registry));
    ctx_.reset(om::new_context("tester"));
  }

  void TearDown() override {
    ctx_.reset();
    manager_.reset();
    if (provider_) dlclose(provider_);
    unsetenv("BMC_SYSROOT");
    std::filesystem::remove_all(root_);
  }

  // Counters of the test provider since SetUp.
  OmTestStats stats() const {
    OmTestStats now = *stats_(), delta;
    delta.instance_factories = now.instance_factories - before_.instance_factories;
    delta.method_factories = now.method_factories - before_.method_factories;
    delta.association_factories = now.association_factories - before_.association_factories;
    delta.cleanups = now.cleanups - before_.cleanups;
    delta.terminating_cleanups = now.terminating_cleanups - before_.terminating_cleanups;
    return delta;
  }

  std::filesystem::path root_;
  void* provider_ = nullptr;
  OmTestStatsFunction* stats_ = nullptr;
  OmTestStats before_{};
  std::unique_ptr<om::ObjectManager> manager_;
  om::Owned<CMPIContext> ctx_;
};

}  // namespace om_test

#endif  // OM_TESTS_TEST_SUPPORT_H
