// The front's test fixture: a temporary system root with the test provider
// staged, an ObjectManager over its registration checking instances
// against the test declarations, as cimomd does, and a Front to send
// requests through.
#ifndef CIMXML_TESTS_SUPPORT_H
#define CIMXML_TESTS_SUPPORT_H

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "cimxml/declarations.h"
#include "cimxml/front.h"
#include "cimxml/type_check.h"
#include "messages.h"
#include "om/object_manager.h"
#include "test_root.h"

namespace cimxml_test {

// SetUp builds a chain from the root up to front_, each stage resting on earlier ones, and gtest
// repeats this for each test, so tests share none of these objects. Tests then use call or invoke,
// which build operation headers and a matching body and pass both straight to front_->handle.
// TearDown drops the front before the manager it was built on, and the root last.
class FrontFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    test_root_ = std::make_unique<testing_support::TestRoot>();
    root_ = test_root_->path();
    // create_symlink makes no parent folders and throws on failure, so usr/local/lib must already
    // exist under the root.
    std::filesystem::create_symlink(CIMXML_TEST_PROVIDER,
                                    root_ / "usr/local/lib/libcimxmltestprov.so");
    om::Registry registry;
    om::Status st = registry.load_file(CIMXML_TEST_REGISTRATION);
    // A failed ASSERT leaves SetUp at once and gtest skips the test body, but TearDown still runs;
    // reset() on a pointer not yet filled does nothing.
    ASSERT_TRUE(st.ok()) << st.message;
    st = declarations_.load_file(CIMXML_TEST_DECLARATIONS);
    ASSERT_TRUE(st.ok()) << st.message;
    type_check_ = std::make_unique<cimxml::TypeCheck>(declarations_, registry);
    ASSERT_TRUE(type_check_->problems().empty()) << type_check_->problems().front();
    // The move gives up the local registry, so TypeCheck is built before it and later steps read
    // manager_->registry().
    manager_ = std::make_unique<om::ObjectManager>(std::move(registry));
    manager_->set_instance_check(type_check_->as_instance_check());
    manager_->set_property_spelling(cimxml::property_spelling(declarations_, manager_->registry()));
    front_ = std::make_unique<cimxml::Front>(*manager_, &declarations_);
  }

  void TearDown() override {
    // type_check_ and declarations_ are left to the fixture's destructor, so they outlast the
    // manager and front that were given them.
    front_.reset();
    manager_.reset();
    test_root_.reset();
  }

  // Headers that match an intrinsic call in `ns`.
  static cimxml::OperationHeaders intrinsic_headers(const std::string& method,
                                                    const std::string& ns = "root/cimv2") {
    cimxml::OperationHeaders h;
    h.operation = "MethodCall";
    h.method = method;
    h.object = ns;
    return h;
  }

  cimxml::Answer call(const std::string& method, const std::string& params,
                      const std::string& principal = "tester",
                      const std::string& ns = "root/cimv2") {
    return front_->handle(intrinsic_headers(method, ns), imethod(method, params, ns),
                          cimxml::Caller{principal});
  }

  // An extrinsic call on CimTest_Widget.Name=`name`.
  cimxml::Answer invoke(const std::string& method, const std::string& params,
                        const std::string& name = "w1") {
    cimxml::OperationHeaders h;
    h.operation = "MethodCall";
    h.method = method;
    // The header path and the body's instance name must carry the same key: w1 gives
    // root/cimv2:CimTest_Widget.Name="w1".
    h.object = "root/cimv2:CimTest_Widget.Name=\"" + name + "\"";
    return front_->handle(
        h, method_call(method, instance_name("CimTest_Widget", "Name", name), params),
        cimxml::Caller{"tester"});
  }

  std::unique_ptr<testing_support::TestRoot> test_root_;
  std::filesystem::path root_;  // its folder
  cimxml::Declarations declarations_;
  std::unique_ptr<cimxml::TypeCheck> type_check_;
  std::unique_ptr<om::ObjectManager> manager_;
  std::unique_ptr<cimxml::Front> front_;
};

}  // namespace cimxml_test

#endif  // CIMXML_TESTS_SUPPORT_H
