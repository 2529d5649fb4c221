// The indication provider of libcmpiMgmt_Profile, loaded by the object
// manager: how many delivery threads run after start-up, filter
// activations and deactivations and both cleanups, with the indications
// feature on and off, and what its MI functions answer.

#include <cmpimacs.h>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "named_threads.h"
#include "om/object_manager.h"
#include "test_root.h"

namespace {

using testing_support::TestRoot;

// The delivery threads of this process, once their count settles at
// `expected` (threads end on their own when they cannot start).
int settled_threads(int expected) {
  // The provider is loaded into the test process itself, hence getpid(). The number found is
  // returned for the caller to compare, so a failed check shows how many threads there really
  // were.
  return testing_support::settled_named_threads(getpid(), "sel-delivery", expected,
                                                std::chrono::seconds(5));
}

// Nothing runs until a test calls start(), because the feature setting has to be on disk before
// the provider is loaded.
class IndicationProvider : public ::testing::Test {
 protected:
  void start(bool feature) {
    root_.link_library("libClassWorks.so", "libClassWorks.so");
    root_.link_library("libindicationlink.so", "libindicationlink.so");
    // With the feature off the file still exists and holds some other option, so it is the absent
    // key that turns the feature off, not an absent file.
    root_.write("/etc/buildopts.conf",
                feature ? "CONFIG_WVX_FEATURE_INDICATIONS_PROFILE=y\n" : "instance_cache=0\n");
    const std::string lib = (TestRoot::build_dir() / "lib/libcmpiMgmt_Profile.so").string();
    om::Registry registry;
    // Two classes are registered for the same library, one for instances and methods and one for
    // indications. That gives the tests both MIs, whose cleanups stop different threads.
    ASSERT_TRUE(registry
                    .add("CIM_IndicationService - root/interop " + lib +
                             " Mgmt_Profile instance,method\n"
                             "CIM_AlertIndication - root/interop " +
                             lib + " Mgmt_Profile indication\n",
                         "indication-provider-test")
                    .ok());
    manager_ = std::make_unique<om::ObjectManager>(std::move(registry));
    // Loads the provider now instead of at a first request, so that the start-up thread is already
    // due when the test begins to count.
    for (const om::Status &st : manager_->load_providers()) ASSERT_TRUE(st.ok()) << st.message;
    mi_ = manager_->indication_mi("CIM_AlertIndication");
    ASSERT_NE(mi_, nullptr);
  }
  // The manager must go before the count, since dropping it runs the cleanups. The count is taken
  // once without waiting, so the threads have to be gone by the time reset() returns.
  void TearDown() override {
    manager_.reset();
    EXPECT_EQ(testing_support::named_threads(getpid(), "sel-delivery"), 0)
        << "the cleanups stopped every thread";
  }

  // The final 1 is the CMPI flag for a first activation. It is passed on every call, so the thread
  // counts in the tests follow the number of calls.
  CMPIStatus activate() {
    om::Owned<CMPIContext> ctx(om::new_context("admin"));
    return mi_->ft->activateFilter(mi_, ctx.get(), nullptr, "CIM_AlertIndication", nullptr, 1);
  }
  CMPIStatus deactivate() {
    om::Owned<CMPIContext> ctx(om::new_context("admin"));
    return mi_->ft->deActivateFilter(mi_, ctx.get(), nullptr, "CIM_AlertIndication", nullptr, 1);
  }
  // The instance factory, as the object manager calls it once more.
  static void create_instance_mi() {
    // RTLD_DEFAULT searches the libraries already loaded with global symbols, so this works only
    // after start() has loaded the provider.
    auto factory = reinterpret_cast<CMPIInstanceMIFactory *>(
        dlsym(RTLD_DEFAULT, "Mgmt_Profile_Create_InstanceMI"));
    ASSERT_NE(factory, nullptr);
    // The returned MI is dropped: the test wants the effect of a further start-up and goes on
    // using the MI it got from the manager.
    factory(om::broker(), nullptr, nullptr);
  }
  // The pipe lies inside the staged root, so a pipe of the real system cannot disturb the check.
  bool pipe_exists() const { return std::filesystem::exists(root_.path() / "tmp/SELEvent_fifo"); }

  TestRoot root_;
  om::RequestScope scope_;
  std::unique_ptr<om::ObjectManager> manager_;
  CMPIIndicationMI *mi_ = nullptr;
};

TEST_F(IndicationProvider, ThreadsFollowStartUpActivationsAndCleanups) {
  start(true);
  EXPECT_TRUE(pipe_exists());
  EXPECT_EQ(settled_threads(1), 1) << "one thread from start-up";
  CMPIInstanceMI *instance = manager_->instance_mi("CIM_IndicationService");
  ASSERT_NE(instance, nullptr);
  create_instance_mi();
  EXPECT_EQ(settled_threads(1), 1) << "a second start-up starts no second thread";

  for (int i = 0; i < 3; ++i) EXPECT_EQ(activate().rc, CMPI_RC_OK);
  // Three activation threads plus the one from start-up.
  EXPECT_EQ(settled_threads(4), 4);
  EXPECT_EQ(deactivate().rc, CMPI_RC_OK);
  EXPECT_EQ(settled_threads(3), 3);
  // Two activations stand from before, so twelve stand now. With the start-up thread that would
  // make 13 threads, but the total stops at 8, of which 7 belong to activations.
  for (int i = 0; i < 10; ++i) EXPECT_EQ(activate().rc, CMPI_RC_OK);
  EXPECT_EQ(settled_threads(8), 8) << "bounded";
  // Twelve activations less five leaves seven, which is just enough to keep all seven activation
  // threads, so the total stays at 8. One more deactivation would be the first to end a thread.
  for (int i = 0; i < 5; ++i) deactivate();
  EXPECT_EQ(settled_threads(8), 8) << "seven more activations than threads remain";

  om::Owned<CMPIContext> ctx(om::new_context());
  // The indication cleanup runs first so that the count between the two cleanups can show which
  // threads each one stops. It also removes the pipe, although the start-up thread is still alive.
  EXPECT_EQ(mi_->ft->cleanup(mi_, ctx.get(), 0).rc, CMPI_RC_OK);
  EXPECT_FALSE(pipe_exists());
  EXPECT_EQ(settled_threads(1), 1) << "the activation threads are gone, start-up's stays";

  EXPECT_EQ(instance->ft->cleanup(instance, ctx.get(), 0).rc, CMPI_RC_OK);
  EXPECT_EQ(settled_threads(0), 0);
  // Starting up after both cleanups must build the pipe and the thread anew; TearDown then checks
  // that these go away too.
  create_instance_mi();
  EXPECT_TRUE(pipe_exists());
  EXPECT_EQ(settled_threads(1), 1) << "a provider started again delivers again";
}

TEST_F(IndicationProvider, WithTheFeatureOffOnlyActivationsStartThreads) {
  start(false);
  EXPECT_EQ(settled_threads(0), 0);
  EXPECT_FALSE(pipe_exists());
  EXPECT_EQ(activate().rc, CMPI_RC_OK);
  EXPECT_EQ(settled_threads(0), 0) << "without a pipe the thread ends at once";
  // The thread this activation started has already ended, and the deactivation must still succeed.
  EXPECT_EQ(deactivate().rc, CMPI_RC_OK);
}

TEST_F(IndicationProvider, AnswersOfTheMiFunctions) {
  start(false);
  om::Owned<CMPIContext> ctx(om::new_context("admin"));
  EXPECT_STREQ(mi_->ft->miName, "IndicationMgmt_Profile");
  EXPECT_EQ(
      mi_->ft->authorizeFilter(mi_, ctx.get(), nullptr, "CIM_AlertIndication", nullptr, "admin").rc,
      CMPI_RC_OK);
  CMPIStatus poll = mi_->ft->mustPoll(mi_, ctx.get(), nullptr, "CIM_AlertIndication", nullptr);
  EXPECT_EQ(poll.rc, CMPI_RC_ERR_NOT_SUPPORTED);
  EXPECT_STREQ(CMGetCharPtr(poll.msg), "Operation Not Supported");
  // Asserted and not merely expected, because the calls below go through these pointers and a null
  // one would crash the test program.
  ASSERT_NE(mi_->ft->enableIndications, nullptr);
  ASSERT_NE(mi_->ft->disableIndications, nullptr);
  EXPECT_EQ(mi_->ft->enableIndications(mi_, ctx.get()).rc, CMPI_RC_OK);
  EXPECT_EQ(mi_->ft->disableIndications(mi_, ctx.get()).rc, CMPI_RC_OK);
}

}  // namespace
