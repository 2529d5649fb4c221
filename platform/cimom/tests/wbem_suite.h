// The frame of an end-to-end test suite: a staged root and cimomd on an
// ephemeral loopback port, started before the suite's first test and
// stopped (and reaped) after its last, with wbemcli to drive them.  Under
// ctest every test runs in a process of its own, so each has a root and a
// daemon of its own (the root a copy of the build's pristine one, see
// staged_root.h); a test program run by itself shares them among the tests
// of a suite.  A test therefore neither counts on what another left nor on
// a root nothing touched.  A suite derives from WbemSuite<itself>, so its
// root, daemon and set-up error are its own.  When the start fails, every
// test of the suite fails with the reason.
#ifndef CIMOM_TESTS_WBEM_SUITE_H
#define CIMOM_TESTS_WBEM_SUITE_H

#include <gtest/gtest.h>

#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "testkit.h"

namespace cimom_test {

template <class Suite>
class WbemSuite : public ::testing::Test {
 public:
  // Every test drives wbemcli and is skipped where it is not installed; a
  // suite whose tests mostly speak HTTP themselves hides this (publicly)
  // with false.
  static constexpr bool kNeedsWbemcli = true;

 protected:
  static void SetUpTestSuite() { start(); }
  static void TearDownTestSuite() { stop(); }
  void SetUp() override {
    ASSERT_TRUE(setup_error_.empty()) << setup_error_;
    if (Suite::kNeedsWbemcli && cimom_test::wbemcli().empty())
      GTEST_SKIP() << "wbemcli is not installed";
  }

  // Stages the root, runs `before` (to prepare what cimomd is to find), starts
  // cimomd with the extra arguments, then runs `after`.  What any step
  // throws is kept as the suite's set-up error.
  static void start(const std::vector<std::string> &args = {},
                    const std::function<void()> &before = {},
                    const std::function<void()> &after = {}) {
    try {
      root_ = std::make_unique<StagedRoot>();
      if (before) before();
      daemon_ = std::make_unique<Cimomd>(*root_, args);
      if (after) after();
    } catch (const std::exception &e) {
      setup_error_ = e.what();
    }
  }
  // Stops cimomd (when it still runs) and removes the root.
  static void stop() {
    daemon_.reset();
    root_.reset();
    setup_error_.clear();
  }

  // wbemcli with the given arguments, run to its end.
  static cimom_test::Run wbemcli(std::vector<std::string> args) {
    args.insert(args.begin(), cimom_test::wbemcli());
    return cimom_test::run(args);
  }
  // The URL of an object in root/cimv2, as the fixture's administrator or
  // as another user.
  static std::string url(const std::string &object, const std::string &user = kUser,
                         const std::string &password = kPassword) {
    return daemon_->url(object, user, password);
  }
  // The URL of an object in another namespace, as the fixture's administrator.
  static std::string url_in(const std::string &name_space, const std::string &object) {
    return "http://" + std::string(kUser) + ":" + kPassword +
           "@127.0.0.1:" + std::to_string(daemon_->port()) + "/" + name_space + ":" + object;
  }
  // Runs wbemcli and checks its exit status, that each of `present` appears
  // in its output and that none of `absent` does; the output.
  static std::string expect(const std::vector<std::string> &args, int status,
                            const std::vector<std::string> &present,
                            const std::vector<std::string> &absent = {}) {
    cimom_test::Run r = wbemcli(args);
    std::string command;
    for (const std::string &a : args) command += " " + a;
    EXPECT_EQ(r.status, status) << "wbemcli" << command << "\n" << r.output;
    for (const std::string &p : present)
      EXPECT_NE(r.output.find(p), std::string::npos)
          << "wbemcli" << command << ": no " << p << " in\n"
          << r.output;
    for (const std::string &a : absent)
      EXPECT_EQ(r.output.find(a), std::string::npos) << "wbemcli" << command << ": " << a << " in\n"
                                                     << r.output;
    return r.output;
  }

  static inline std::unique_ptr<StagedRoot> root_;
  static inline std::unique_ptr<Cimomd> daemon_;
  static inline std::string setup_error_;
};

}  // namespace cimom_test

#endif  // CIMOM_TESTS_WBEM_SUITE_H
