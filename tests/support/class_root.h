// A system root for the tests of class modules: libClassWorks and the
// entry library staged in it, the build features of the default firmware,
// the data store and the simulated BMC seeded (from the default fixture or
// from a test's own store rows), and the object manager serving the classes
// a fixture names, in process, checking what they publish against their
// declared types as cimomd does.  Programs using it link ClassWorks and
// test_classes and depend on cmpiMgmt_Profile.

#ifndef TESTS_SUPPORT_CLASS_ROOT_H
#define TESTS_SUPPORT_CLASS_ROOT_H

#include <cmpimacs.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "bmcsim/bmcsim.h"
#include "declared_types.h"
#include "om/broker.h"
#include "om/object_manager.h"
#include "om/scope.h"
#include "smashstore/seed.h"
#include "test_root.h"

namespace testing_support {

inline std::string fixtures() { return (TestRoot::source_dir() / "fixtures/default").string(); }

inline nlohmann::json read_json(const std::string &path) {
  std::ifstream in(path);
  return nlohmann::json::parse(in);
}

// What the class roots share: a temporary root, the declared types the
// object manager checks what the classes publish against, the object
// manager (each root registers its classes and loads it in SetUp), the
// instance operations run through it in one namespace, and readers of the
// instances and paths they answer.
class ServedRoot : public ::testing::Test {
 protected:
  explicit ServedRoot(const char *name_space = "root/cimv2") : namespace_(name_space) {}

  // Seeds the simulated BMC and the data store from the default fixture.
  static void seed_default() {
    std::string error;
    ASSERT_TRUE(bmcsim::seed_file(fixtures() + "/bmc.json", &error)) << error;
    ASSERT_EQ(smashstore::seed(fixtures() + "/store.json"), "");
  }
  // The built library the classes are served from.
  static std::string provider_library() {
    return (TestRoot::build_dir() / "lib/libcmpiMgmt_Profile.so").string();
  }
  // The object manager for these registration lines, checking what the
  // classes publish against their declared types; `before_loading` runs
  // before the providers are loaded.
  void serve(const std::string &registration, const char *origin,
             const std::function<void()> &before_loading = {}) {
    om::Registry registry;
    ASSERT_TRUE(registry.add(registration, origin).ok());
    manager_ = std::make_unique<om::ObjectManager>(std::move(registry));
    ASSERT_TRUE(types_.loaded().ok()) << types_.loaded().message;
    types_.check(*manager_);
    if (before_loading) before_loading();
    for (const om::Status &loaded : manager_->load_providers())
      ASSERT_TRUE(loaded.ok()) << loaded.message;
  }

  // The path of a class in the root's namespace.
  CMPIObjectPath *path(const char *cls) {
    return CMNewObjectPath(om::broker(), namespace_, cls, nullptr);
  }

  std::vector<const CMPIInstance *> enumerate(const char *cls, om::Status *st = nullptr,
                                              const char **properties = nullptr) {
    out_.clear();
    om::Status s = manager_->enumerate_instances(nullptr, path(cls), properties, out_);
    if (st) *st = s;
    return out_.instances();
  }
  std::vector<const CMPIObjectPath *> names(const char *cls, om::Status *st = nullptr) {
    out_.clear();
    om::Status s = manager_->enumerate_instance_names(nullptr, path(cls), out_);
    if (st) *st = s;
    return out_.paths();
  }
  const CMPIInstance *get(const CMPIObjectPath *op, om::Status *st,
                          const char **properties = nullptr) {
    out_.clear();
    om::Status s = manager_->get_instance(nullptr, op, properties, out_);
    if (st) *st = s;
    auto got = out_.instances();
    return got.empty() ? nullptr : got[0];
  }
  const CMPIInstance *get(const CMPIObjectPath *op) { return get(op, nullptr); }

  static std::string text(CMPIData d) {
    return d.type == CMPI_string && d.value.string ? CMGetCharPtr(d.value.string) : "";
  }
  static std::string prop(const CMPIInstance *i, const char *name) {
    return text(CMGetProperty(i, name, nullptr));
  }
  static bool has(const CMPIInstance *i, const char *name) {
    CMPIStatus rc{CMPI_RC_OK, nullptr};
    CMGetProperty(i, name, &rc);
    return rc.rc == CMPI_RC_OK;
  }
  // A boolean or unsigned integer property's value; -1 when the instance
  // has no such property or it is of another type.
  static long long number(const CMPIInstance *i, const char *name) {
    CMPIStatus rc{CMPI_RC_OK, nullptr};
    CMPIData d = CMGetProperty(i, name, &rc);
    if (rc.rc != CMPI_RC_OK) return -1;
    switch (d.type) {
      case CMPI_boolean:
        return d.value.boolean;
      case CMPI_uint16:
        return d.value.uint16;
      case CMPI_uint32:
        return d.value.uint32;
      case CMPI_uint64:
        return static_cast<long long>(d.value.uint64);
      default:
        return -1;
    }
  }
  static std::vector<long long> ints(const CMPIInstance *i, const char *name) {
    std::vector<long long> v;
    CMPIData d = CMGetProperty(i, name, nullptr);
    if (!(d.type & CMPI_ARRAY) || !d.value.array) return v;
    for (CMPICount k = 0; k < CMGetArrayCount(d.value.array, nullptr); ++k)
      v.push_back(CMGetArrayElementAt(d.value.array, k, nullptr).value.uint16);
    return v;
  }
  static std::vector<std::string> texts(const CMPIInstance *i, const char *name) {
    std::vector<std::string> v;
    CMPIData d = CMGetProperty(i, name, nullptr);
    if (!(d.type & CMPI_ARRAY) || !d.value.array) return v;
    for (CMPICount k = 0; k < CMGetArrayCount(d.value.array, nullptr); ++k)
      v.push_back(text(CMGetArrayElementAt(d.value.array, k, nullptr)));
    return v;
  }
  static std::string key(const CMPIObjectPath *p, const char *name) {
    return text(CMGetKey(p, name, nullptr));
  }
  // The names of a path's keys in the order they were added.
  static std::vector<std::string> key_order(const CMPIObjectPath *p) {
    std::vector<std::string> order;
    for (CMPICount k = 0; k < CMGetKeyCount(p, nullptr); ++k) {
      CMPIString *name = nullptr;
      CMGetKeyAt(p, k, &name, nullptr);
      order.emplace_back(name ? CMGetCharPtr(name) : "");
    }
    return order;
  }

  const char *namespace_;
  testing_support::TestRoot root_;
  testing_support::DeclaredTypes types_;
  om::RequestScope scope_;
  om::Recorder out_;
  std::unique_ptr<om::ObjectManager> manager_;
};

class ClassRoot : public ServedRoot {
 protected:
  // The CIM classes the object manager serves from libcmpiMgmt_Profile, each
  // "CIM_Class", or "CIM_Class CIM_Parent" for a class below another served
  // one (an enumeration of the parent then reaches it).
  explicit ClassRoot(std::vector<std::string> classes) : classes_(std::move(classes)) {}

  void SetUp() override {
    root_.link_library("libClassWorks.so", "libClassWorks.so");
    root_.write("/etc/buildopts.conf", features_);
    ASSERT_NO_FATAL_FAILURE(seed_default());
    const std::string lib = provider_library();
    std::string reg;
    for (const std::string &entry : classes_) {
      std::size_t blank = entry.find(' ');
      std::string parent = blank == std::string::npos ? "-" : entry.substr(blank + 1);
      reg += entry.substr(0, blank) + " " + parent + " root/cimv2 " + lib +
             " Mgmt_Profile instance,method\n";
    }
    serve(reg, "class-test");
  }
  void TearDown() override { manager_.reset(); }

  // Reseeds the store from the default fixture with other rows of some
  // kinds ({"kind": [rows]}): in place of the fixture's rows of every main
  // kind but the session and device rows (kReplace), or beside all of the
  // fixture's rows (kAdd).
  enum class Rows { kReplace, kAdd };
  void seed_store(const nlohmann::json &kinds, Rows how = Rows::kReplace) {
    nlohmann::json store = read_json(fixtures() + "/store.json");
    store.erase("sensors");
    if (how == Rows::kReplace)
      store = {{"main",
                {{"ipmi_session_info", store["main"]["ipmi_session_info"]},
                 {"device", store["main"]["device"]}}}};
    for (const auto &[kind, rows] : kinds.items())
      for (const auto &row : rows) store["main"][kind].push_back(row);
    std::string path = (root_.path() / "store-fixture.json").string();
    std::ofstream(path) << store.dump(2);
    ASSERT_EQ(smashstore::seed(path), "");
  }

  std::vector<std::string> classes_;
  // The build features: the instance cache on, and no other feature (no
  // alert delivery thread).
  std::string features_ = "instance_cache=1\n";
};

}  // namespace testing_support

#endif  // TESTS_SUPPORT_CLASS_ROOT_H
