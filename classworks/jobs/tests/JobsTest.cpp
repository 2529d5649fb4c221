// The job service and the job classes through the object manager and the
// real libClassWorks: a method that succeeds and one that fails leave their
// jobs and error; CIM_ConcreteJob, CIM_Error and CIM_JobQueue enumerate and
// get with the CLP daemon up and down; delete and GetErrors.

#include <cmpimacs.h>
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "BmcAccess.h"
#include "ClpClient.h"
#include "JobService.h"
#include "clp_testkit.h"
#include "declared_types.h"
#include "om/object_manager.h"
#include "om/scope.h"
#include "smashstore/seed.h"
#include "test_root.h"

// The job class's record functions, exported by libClassWorks.
extern "C" int PH_Enum_All_ConcreteJob(ConcreteJobRecord **array, int *count, int keys_only);
// Takes the address of the caller's pointer, because it also sets that pointer to null;
// KeyOnlyJobRecordsHoldOnlyTheirKey checks this.
extern "C" void PH_Clean_ConcreteJob(ConcreteJobRecord **array);

namespace {

using testing_support::TestRoot;

// Gives each test its own root with a freshly seeded store and an object manager that knows the
// three job classes. The helpers share one recorder, out_: enumerate() clears it before use, while
// tests that call the manager directly clear it themselves wherever they read the results.
class Jobs : public ::testing::Test {
 protected:
  // The libraries and the seeded store must be in place under the root before load_providers()
  // runs, since loading opens libClassWorks. A failed ASSERT here ends the set-up and keeps the
  // test body from running on half a fixture.
  void SetUp() override {
    root_.link_library("libClassWorks.so", "libClassWorks.so");
    root_.link_library("libclppacket.so", "libclppacket.so");
    std::string error = smashstore::seed(fixtures() + "/store.json");
    ASSERT_EQ(error, "");
    std::string lib = (TestRoot::build_dir() / "lib/libcmpiMgmt_Profile.so").string();
    om::Registry registry;
    // One registration line per class, for example "CIM_Error - root/cimv2 <lib> Mgmt_Profile
    // instance,method"; all three classes are served by the same provider library.
    std::string reg;
    for (const char *cls : {"CIM_ConcreteJob", "CIM_Error", "CIM_JobQueue"})
      reg += std::string(cls) + " - root/cimv2 " + lib + " Mgmt_Profile instance,method\n";
    ASSERT_TRUE(registry.add(reg, "jobs-test").ok());
    manager_ = std::make_unique<om::ObjectManager>(std::move(registry));
    ASSERT_TRUE(types_.loaded().ok()) << types_.loaded().message;
    types_.check(*manager_);  // what the classes publish fits their declarations
    // As the object manager program does at start: the instance factory opens
    // libClassWorks, which the method provider relies on.
    for (const om::Status &loaded : manager_->load_providers())
      ASSERT_TRUE(loaded.ok()) << loaded.message;
  }
  // Drops the manager while the root, the declared types and the request scope still exist.
  void TearDown() override { manager_.reset(); }

  static std::string fixtures() { return std::string(BMC_SOURCE_DIR) + "/fixtures/default"; }

  CMPIObjectPath *path(const char *cls) {
    return CMNewObjectPath(om::broker(), "root/cimv2", cls, nullptr);
  }
  // A value that is missing, null or of another type reads as "", so a comparison with the
  // expected text fails instead of dereferencing null.
  static std::string text(CMPIData d) {
    return d.type == CMPI_string && d.value.string ? CMGetCharPtr(d.value.string) : "";
  }
  // Each call replaces what out_ held, so read sizes or properties before listing again. Without
  // st a failed listing is not reported and may look like an empty one; pass st where that
  // difference matters.
  std::vector<const CMPIInstance *> enumerate(const char *cls, om::Status *st = nullptr) {
    out_.clear();
    om::Status s = manager_->enumerate_instances(nullptr, path(cls), nullptr, out_);
    if (st) *st = s;
    return out_.instances();
  }

  // Runs the test module's job method (built outside libClassWorks, on the
  // inline job protocol) and returns its ReturnValue and "Job" reference.
  CMPIUint32 run_method(const char *method, std::string *job_id, CMPIStatus *st = nullptr) {
    // Opened on every call and closed again below, so the handles stay balanced however often a
    // test runs a method.
    void *lib = dlopen((TestRoot::build_dir() / "testlib/libcwtest.so").c_str(), RTLD_NOW);
    EXPECT_NE(lib, nullptr) << dlerror();
    using Invoke = CMPIStatus (*)(const CMPIBroker *, CMPIMethodMI *, const CMPIContext *,
                                  const CMPIObjectPath *, const char *, const CMPIArgs *,
                                  const CMPIResult *, CMPIArgs *);
    auto fn = reinterpret_cast<Invoke>(dlsym(lib, "PH_IM_TestJobMethod"));
    CMPIArgs *out = CMNewArgs(om::broker(), nullptr);
    om::Recorder rec;
    CMPIStatus status =
        fn(om::broker(), nullptr, nullptr, path("CIM_TestJobMethod"), method, nullptr, rec, out);
    if (st) *st = status;
    // 99 stands for "no ReturnValue was recorded". The methods run here return 0 or 2, so it
    // cannot be mistaken for a real result; ArgumentFailureAnswersBeforeAnyJob relies on it.
    CMPIUint32 rv = 99;
    if (!rec.data().empty()) rv = rec.data()[0].value.uint32;
    CMPIStatus rc{CMPI_RC_OK, nullptr};
    // rc tells whether the method handed out a Job at all. Without one the reference must not be
    // read, and the id becomes "".
    CMPIData job = CMGetArg(out, "Job", &rc);
    if (job_id)
      *job_id = rc.rc == CMPI_RC_OK ? text(CMGetKey(job.value.ref, "InstanceID", nullptr)) : "";
    dlclose(lib);
    return rv;
  }

  // Looks through a complete enumeration, so it shows what a client would see rather than the raw
  // store. A null result means that no listed job has this InstanceID.
  const CMPIInstance *job_named(const std::string &id) {
    for (const CMPIInstance *i : enumerate("CIM_ConcreteJob"))
      if (text(CMGetProperty(i, "InstanceID", nullptr)) == id) return i;
    return nullptr;
  }

  // Members are destroyed in reverse order, so the root, declared first, outlives everything that
  // was set up on it.
  TestRoot root_;
  testing_support::DeclaredTypes types_;
  om::RequestScope scope_;
  om::Recorder out_;
  std::unique_ptr<om::ObjectManager> manager_;
};

TEST_F(Jobs, SucceedingAndFailingMethodsLeaveTheirJobs) {
  std::string done_id, failed_id;
  // ReturnValue 0 reports success and 2 a failure of the work; in both cases the method has stored
  // a job and handed out its reference.
  EXPECT_EQ(run_method("Succeed", &done_id), 0u);
  EXPECT_EQ(run_method("Fail", &failed_id), 2u);
  ASSERT_FALSE(done_id.empty());
  ASSERT_FALSE(failed_id.empty());

  const CMPIInstance *done = job_named(done_id);
  ASSERT_NE(done, nullptr);
  // State 7 is what PH_ModifyConcreteJob stores as "Completed" with 100 percent; state 10, checked
  // further down, becomes "Exception".
  EXPECT_EQ(CMGetProperty(done, "JobState", nullptr).value.uint16, 7);
  EXPECT_EQ(text(CMGetProperty(done, "JobStatus", nullptr)), "Completed");
  EXPECT_EQ(CMGetProperty(done, "PercentComplete", nullptr).value.uint16, 100);
  CMPIData status = CMGetProperty(done, "OperationalStatus", nullptr);
  // The store keeps this list as text such as "17,2"; the class must publish it as an array of two
  // numbers in the same order.
  ASSERT_EQ(CMGetArrayCount(status.value.array, nullptr), 2u);
  EXPECT_EQ(CMGetArrayElementAt(status.value.array, 0, nullptr).value.uint16, 17);
  EXPECT_EQ(CMGetArrayElementAt(status.value.array, 1, nullptr).value.uint16, 2);
  CMPIData removal = CMGetProperty(done, "TimeBeforeRemoval", nullptr);
  ASSERT_EQ(removal.type, CMPI_dateTime);
  // PH_CreateJobInstance stores "5", which is published as an interval of five minutes. The binary
  // form counts microseconds: 5 * 60 * 1,000,000 = 300,000,000.
  EXPECT_EQ(CMGetBinaryFormat(removal.value.dateTime, nullptr), 300000000ull);
  EXPECT_TRUE(CMIsInterval(removal.value.dateTime, nullptr));

  const CMPIInstance *failed = job_named(failed_id);
  ASSERT_NE(failed, nullptr);
  EXPECT_EQ(CMGetProperty(failed, "JobState", nullptr).value.uint16, 10);
  EXPECT_EQ(text(CMGetProperty(failed, "JobStatus", nullptr)), "Exception");

  // The failed job's error, found by its ErrorSource.
  CMPIObjectPath *error = path("CIM_Error");
  // An error is tied to its job by value: its ErrorSource is the InstanceID of the job that
  // failed.
  CMAddKey(error, "ErrorSource", failed_id.c_str(), CMPI_chars);
  out_.clear();
  ASSERT_TRUE(manager_->get_instance(nullptr, error, nullptr, out_).ok());
  const CMPIInstance *e = out_.instances().at(0);
  EXPECT_EQ(CMGetProperty(e, "PerceivedSeverity", nullptr).value.uint16, 3);
  // Status code 1 is the general CIM failure, CMPI_RC_ERR_FAILED.
  EXPECT_EQ(CMGetProperty(e, "CIMStatusCode", nullptr).value.uint32, 1u);
}

// The InstanceIDs of the temporary store's jobs, and the ErrorSources of its
// errors, in store order.
std::vector<std::string> stored_jobs() {
  // Reads the store directly instead of through the manager, so that neither the provider nor
  // daemon jobs can affect what the pruning checks see. If a call fails, the list stays empty.
  DBHandle h = nullptr;
  std::vector<std::string> ids;
  concretejob *rows = nullptr;
  int n = 0;
  if (PH_CreateTmpDBHandle(&h) == 0 && db_get_all_concretejob(h, &rows, &n) == 0)
    for (int i = 0; i < n; ++i) ids.emplace_back(rows[i].instance_id);
  // The row array belongs to the caller and comes from malloc; free accepts the null pointer left
  // when nothing was read.
  std::free(rows);
  PH_CloseDBHandle(h);
  return ids;
}
std::vector<std::string> stored_errors() {
  DBHandle h = nullptr;
  std::vector<std::string> sources;
  error_info *rows = nullptr;
  int n = 0;
  // This call takes the count before the rows, the other way round from db_get_all_concretejob.
  if (PH_CreateTmpDBHandle(&h) == 0 && db_get_all_error_info(h, &n, &rows) == 0)
    for (int i = 0; i < n; ++i) sources.emplace_back(rows[i].error_source);
  std::free(rows);
  PH_CloseDBHandle(h);
  return sources;
}

// Finished jobs beyond the number /conf/jobs.conf keeps leave the store,
// the oldest first and each with its error; running jobs stay, and a job
// is never removed as it finishes.
TEST_F(Jobs, TheStoreKeepsTheNewestFinishedJobsUpToItsSetting) {
  struct Case {
    const char *conf;  // nullptr: no file
    std::size_t kept;
  } cases[] = {
      {"[jobs]\nfinished_kept = 3\n", 3},
      {nullptr, 64},
      {"[jobs]\nfinished_kept = 0\n", 64},
      {"[jobs]\nfinished_kept = many\n", 64},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.conf ? c.conf : "no file");
    // Every case starts with an empty store and no settings file; otherwise jobs or a limit from
    // the case before would change the counts.
    std::filesystem::remove_all(root_.path() / "tmp/cimstore");
    std::filesystem::remove(root_.path() / "conf/jobs.conf");
    if (c.conf) root_.write("/conf/jobs.conf", c.conf);
    char lasting[64] = {};
    // State 4 is running, so this job neither counts towards the limit nor may be pruned, although
    // it is the oldest in the store.
    ASSERT_EQ(PH_CreateJobInstance("Lasting", lasting, 4, "2"), 0);
    std::vector<std::string> finished, failed;
    // Two jobs more than the limit, with every second one failing. For a limit of 3, jobs 0 to 4
    // run and 1 and 3 fail; 0 and 1 are pruned, leaving 2, 3 and 4 and only the error of 3.
    for (std::size_t i = 0; i < c.kept + 2; ++i) {
      std::string id;
      const bool fails = i % 2 == 1;
      run_method(fails ? "Fail" : "Succeed", &id);
      ASSERT_FALSE(id.empty());
      finished.push_back(id);
      if (fails) failed.push_back(id);
    }
    // The store lists jobs in creation order, so the running job comes first, followed by the
    // newest finished ones.
    std::vector<std::string> expected{lasting};
    expected.insert(expected.end(), finished.end() - static_cast<long>(c.kept), finished.end());
    EXPECT_EQ(stored_jobs(), expected);
    std::vector<std::string> errors;
    // An error must leave together with its job, so only failed jobs that are still expected in
    // the store keep theirs.
    for (const std::string &id : failed)
      if (std::find(expected.begin(), expected.end(), id) != expected.end()) errors.push_back(id);
    EXPECT_EQ(stored_errors(), errors) << "the errors of the jobs kept, and no others";
  }

  // The lasting job finishes after the others: it stays, the oldest of the
  // others leaves.
  root_.write("/conf/jobs.conf", "[jobs]\nfinished_kept = 2\n");
  std::filesystem::remove_all(root_.path() / "tmp/cimstore");
  char lasting[64] = {};
  ASSERT_EQ(PH_CreateJobInstance("Lasting", lasting, 4, "2"), 0);
  std::string first, second;
  run_method("Succeed", &first);
  run_method("Succeed", &second);
  // Two finished jobs just fill the limit of 2, and the running one does not count, so nothing has
  // been pruned yet.
  EXPECT_EQ(stored_jobs(), (std::vector<std::string>{lasting, first, second}));
  // Now three jobs are finished and one is in excess. The pruning passes over the job that has
  // just finished, though it is the oldest, and removes first.
  ASSERT_EQ(PH_ModifyConcreteJob(lasting, 7, "17,2"), 0);
  EXPECT_EQ(stored_jobs(), (std::vector<std::string>{lasting, second}));
}

TEST_F(Jobs, ArgumentFailureAnswersBeforeAnyJob) {
  CMPIStatus st{CMPI_RC_OK, nullptr};
  std::string id;
  EXPECT_EQ(run_method("Refuse", &id, &st), 99u) << "no ReturnValue";
  EXPECT_EQ(st.rc, CMPI_RC_ERR_INVALID_PARAMETER);
  // A refused argument must leave no trace: the call answers with its status alone, without
  // storing a job.
  EXPECT_TRUE(enumerate("CIM_ConcreteJob").empty());
}

// The job protocol gives its job path up on every way that does not hand
// it out: a refused argument and a job that cannot be stored.
TEST_F(Jobs, FailedMethodsReleaseTheirJobPath) {
  CMPIObjectPath *request = path("CIM_TestJobMethod");
  CMPIArgs *out = CMNewArgs(om::broker(), nullptr);
  om::Recorder rec;
  // What the protocol makes besides the job path: the request's namespace.
  std::size_t before = om::live_object_count();
  // Called only for the objects it leaves behind; their number is the growth allowed in the two
  // checks below.
  request->ft->getNameSpace(request, nullptr);
  const std::size_t namespace_objects = om::live_object_count() - before;

  const auto refuse = [] { return CMPIStatus{CMPI_RC_ERR_INVALID_PARAMETER, nullptr}; };
  const auto accept = [] { return CMPIStatus{CMPI_RC_OK, nullptr}; };
  const auto work = [] { return true; };
  // Counted afresh, because the measuring call above has itself added objects.
  before = om::live_object_count();
  EXPECT_EQ(cw::run_under_job(om::broker(), request, rec, out, {.job_name = "T"}, refuse, work).rc,
            CMPI_RC_ERR_INVALID_PARAMETER);
  EXPECT_EQ(om::live_object_count() - before, namespace_objects) << "a refused argument";

  // No temporary store to keep the job in.
  std::filesystem::remove_all(root_.path() / "tmp/cimstore");
  // A plain file where the store's folder belongs prevents the store from being created, so the
  // job cannot be recorded.
  root_.write("/tmp/cimstore", "not a folder");
  before = om::live_object_count();
  // The argument check passed, so the CMPI status is OK; the failure to store the job shows only
  // in the ReturnValue of 2.
  EXPECT_EQ(cw::run_under_job(om::broker(), request, rec, out, {.job_name = "T"}, accept, work).rc,
            CMPI_RC_OK);
  EXPECT_EQ(rec.data().at(0).value.uint32, 2u);
  EXPECT_EQ(om::live_object_count() - before, namespace_objects) << "a job that was not stored";
  EXPECT_EQ(CMGetArgCount(out, nullptr), 0u) << "and no Job";
}

// Enumerating names writes only the keys of a job record: the rest of the
// record stays zero.
TEST_F(Jobs, KeyOnlyJobRecordsHoldOnlyTheirKey) {
  std::string id;
  run_method("Succeed", &id);
  ConcreteJobRecord *jobs = nullptr;
  int count = 0;
  // The last argument, 1, asks for keys only. No daemon runs here, so the one job just made is the
  // whole list.
  ASSERT_EQ(PH_Enum_All_ConcreteJob(&jobs, &count, 1), 0);
  ASSERT_EQ(count, 1);
  EXPECT_EQ(jobs[0].InstanceID, id);
  const ConcreteJobRecord zero{};
  // Compares the whole array with a zeroed record, so a single list entry filled in by mistake is
  // noticed.
  EXPECT_EQ(
      std::memcmp(jobs[0].OperationalStatus, zero.OperationalStatus, sizeof zero.OperationalStatus),
      0);
  EXPECT_EQ(jobs[0].JobState, 0);
  PH_Clean_ConcreteJob(&jobs);
  EXPECT_EQ(jobs, nullptr);
}

TEST_F(Jobs, GetErrorsAndDelete) {
  std::string done_id, failed_id;
  run_method("Succeed", &done_id);
  run_method("Fail", &failed_id);
  // Returns the call's status and whether an Errors argument came back, and puts the ReturnValue
  // in rv, or 99 if there was none. The method name is given in lower case and must still be
  // found, since CIM names ignore case.
  auto get_errors = [&](const std::string &id, CMPIUint32 *rv) {
    CMPIObjectPath *job = path("CIM_ConcreteJob");
    CMAddKey(job, "InstanceID", id.c_str(), CMPI_chars);
    CMPIArgs *in = CMNewArgs(om::broker(), nullptr);
    CMPIArgs *out = CMNewArgs(om::broker(), nullptr);
    out_.clear();
    om::Status st = manager_->invoke_method(nullptr, job, "geterrors", in, out, out_);
    *rv = out_.data().empty() ? 99 : out_.data()[0].value.uint32;
    CMPIStatus rc{CMPI_RC_OK, nullptr};
    CMGetArg(out, "Errors", &rc);
    return std::pair{st, rc.rc == CMPI_RC_OK};
  };
  CMPIUint32 rv = 0;
  auto [st, has_errors] = get_errors(failed_id, &rv);
  EXPECT_TRUE(st.ok()) << st.message;
  EXPECT_EQ(rv, 0u);
  EXPECT_TRUE(has_errors);
  // The provider must signal the end of its results exactly once.
  EXPECT_EQ(out_.done_count(), 1);

  std::tie(st, has_errors) = get_errors(done_id, &rv);
  // Having no error to give is reported through the ReturnValue, with the Errors argument left out
  // rather than empty.
  EXPECT_EQ(rv, 2u) << "a job without an error record";
  EXPECT_FALSE(has_errors);

  std::tie(st, has_errors) = get_errors("Fixture_Job:clp-job:1", &rv);
  EXPECT_EQ(rv, 2u) << "a clp job without an error in the SMASH store";

  CMPIObjectPath *job = path("CIM_ConcreteJob");
  CMAddKey(job, "InstanceID", done_id.c_str(), CMPI_chars);
  // The same path is deleted twice: the first call removes the job, and the second finds nothing
  // and must still succeed.
  EXPECT_TRUE(manager_->delete_instance(nullptr, job, out_).ok());
  EXPECT_EQ(job_named(done_id), nullptr);
  EXPECT_TRUE(manager_->delete_instance(nullptr, job, out_).ok()) << "deleting again is no failure";

  CMPIArgs *in = CMNewArgs(om::broker(), nullptr);
  om::Status other = manager_->invoke_method(nullptr, job, "Stop", in, nullptr, out_);
  EXPECT_EQ(other.rc, CMPI_RC_ERR_METHOD_NOT_FOUND);
  EXPECT_EQ(other.message, "No such method available");
}

TEST_F(Jobs, DaemonJobsAndErrorsListedBesideTheStores) {
  std::string failed_id;
  run_method("Fail", &failed_id);
  // Taken before the daemon starts, as the baseline for the comparisons that follow.
  size_t alone = enumerate("CIM_ConcreteJob").size();
  size_t errors_alone = enumerate("CIM_Error").size();
  EXPECT_EQ(alone, 1u) << "daemon down: the store's jobs only";
  EXPECT_EQ(errors_alone, 1u);

  clptest::Daemon daemon(root_.path(), clptest::default_fixture());
  ASSERT_TRUE(daemon.ready());
  om::Status st;
  auto jobs = enumerate("CIM_ConcreteJob", &st);
  ASSERT_TRUE(st.ok()) << st.message;
  // Checks only that the daemon added jobs, so the test does not depend on how many its fixture
  // holds.
  EXPECT_GT(jobs.size(), alone);
  std::string clp_id;
  for (const CMPIInstance *i : jobs) {
    std::string id = text(CMGetProperty(i, "InstanceID", nullptr));
    // Daemon jobs are recognised by "clp-job" in their InstanceID; if several match, the last one
    // listed is used.
    if (id.find("clp-job") != std::string::npos) clp_id = id;
  }
  ASSERT_FALSE(clp_id.empty());
  EXPECT_GT(enumerate("CIM_Error").size(), errors_alone);

  CMPIObjectPath *job = path("CIM_ConcreteJob");
  CMAddKey(job, "InstanceID", clp_id.c_str(), CMPI_chars);
  out_.clear();
  ASSERT_TRUE(manager_->get_instance(nullptr, job, nullptr, out_).ok());
  EXPECT_EQ(out_.instances().size(), 1u);
  // The delete has to reach the daemon, which holds this job; the failed get below shows that it
  // did.
  EXPECT_TRUE(manager_->delete_instance(nullptr, job, out_).ok());
  out_.clear();
  EXPECT_EQ(manager_->get_instance(nullptr, job, nullptr, out_).message, "Failed to Get Instance");
}

// A daemon job without InstanceID names no instance: the listing passes it
// over and keeps the others.  A daemon job deleted through CIM stays
// deleted when the daemon starts again from its state under the root.
TEST_F(Jobs, DaemonJobsWithoutInstanceIdOrDeleted) {
  root_.write("/conf/clpshelld.json",
              R"({"jobs": [{"instance_id": null, "state": 4},
                           {"instance_id": "clp-job-7", "state": 7}]})");
  // Both daemons are started on this same file, so the second sees the deletion only if the first
  // wrote it back.
  const std::string state = (root_.path() / "conf/clpshelld.json").string();
  auto daemon = std::make_unique<clptest::Daemon>(root_.path(), state);
  ASSERT_TRUE(daemon->ready());
  om::Status st;
  auto jobs = enumerate("CIM_ConcreteJob", &st);
  ASSERT_TRUE(st.ok()) << st.message;
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_EQ(text(CMGetProperty(jobs[0], "InstanceID", nullptr)), "clp-job-7");
  out_.clear();
  // Listing names must pass over the job without InstanceID too, not only the listing of whole
  // instances.
  ASSERT_TRUE(manager_->enumerate_instance_names(nullptr, path("CIM_ConcreteJob"), out_).ok());
  EXPECT_EQ(out_.paths().size(), 1u);

  CMPIObjectPath *job = path("CIM_ConcreteJob");
  CMAddKey(job, "InstanceID", "clp-job-7", CMPI_chars);
  ASSERT_TRUE(manager_->delete_instance(nullptr, job, out_).ok());
  // The first daemon must be gone before the second starts. Assigning the new one directly would
  // construct it while the old one was still running.
  daemon.reset();
  daemon = std::make_unique<clptest::Daemon>(root_.path(), state);
  ASSERT_TRUE(daemon->ready());
  EXPECT_TRUE(enumerate("CIM_ConcreteJob", &st).empty()) << "the deleted job did not come back";
  EXPECT_TRUE(st.ok()) << st.message;
}

TEST_F(Jobs, ErrorPathsCarryNoKeyAndErrorSourceFollowsTheList) {
  std::string failed_id;
  run_method("Fail", &failed_id);
  out_.clear();
  ASSERT_TRUE(manager_->enumerate_instance_names(nullptr, path("CIM_Error"), out_).ok());
  ASSERT_EQ(out_.paths().size(), 1u);
  // The path of an error carries no key, so it cannot be used to fetch that error again, as the
  // next check shows.
  EXPECT_EQ(CMGetKeyCount(out_.paths()[0], nullptr), 0u);
  out_.clear();
  EXPECT_EQ(manager_->get_instance(nullptr, path("CIM_Error"), nullptr, out_).rc,
            CMPI_RC_ERR_FAILED)
      << "a key-less path finds nothing";
  // The property list ends with a null pointer. ErrorSource is not named in it, so the instance
  // must come back without that property.
  const char *list[] = {"PerceivedSeverity", nullptr};
  out_.clear();
  ASSERT_TRUE(manager_->enumerate_instances(nullptr, path("CIM_Error"), list, out_).ok());
  CMPIStatus rc{CMPI_RC_OK, nullptr};
  CMGetProperty(out_.instances().at(0), "ErrorSource", &rc);
  EXPECT_EQ(rc.rc, CMPI_RC_ERR_NO_SUCH_PROPERTY);
}

TEST_F(Jobs, JobQueueIsTheBmcsOne) {
  om::Status st;
  auto queues = enumerate("CIM_JobQueue", &st);
  ASSERT_TRUE(st.ok()) << st.message;
  ASSERT_EQ(queues.size(), 1u);
  const CMPIInstance *q = queues[0];
  EXPECT_EQ(text(CMGetProperty(q, "Name", nullptr)), "CLP Service JobQueue");
  std::string system = text(CMGetProperty(q, "SystemName", nullptr));
  // rfind with position 0 matches only at the start, so this tests the prefix and leaves the rest
  // of the name open.
  EXPECT_EQ(system.rfind("IPMI Controller ", 0), 0u) << system;
  CMPIData max_time = CMGetProperty(q, "MaxTimeOnQueue", nullptr);
  ASSERT_EQ(max_time.type, CMPI_dateTime);
  EXPECT_EQ(CMGetBinaryFormat(max_time.value.dateTime, nullptr), 0ull);
  EXPECT_EQ(CMGetProperty(q, "MaxJobsOnQueue", nullptr).type, CMPI_uint32);

  CMPIObjectPath *p = path("CIM_JobQueue");
  CMAddKey(p, "SystemCreationClassName", "CIM_SPComputerSystem", CMPI_chars);
  CMAddKey(p, "CreationClassName", "CIM_JobQueue", CMPI_chars);
  std::string lower = system;
  // Only the letter case of SystemName differs from the real key, and the get must fail: key
  // values are compared exactly.
  for (auto &c : lower) c = static_cast<char>(std::tolower(c));
  CMAddKey(p, "SystemName", lower.c_str(), CMPI_chars);
  CMAddKey(p, "Name", "CLP Service JobQueue", CMPI_chars);
  out_.clear();
  EXPECT_EQ(manager_->get_instance(nullptr, p, nullptr, out_).message, "Failed to Get Instance");

  // Without the BMC's device record the queue cannot be named.
  root_.write("/tmp/empty.json", "{}");
  // Seeding again from an empty object takes the device record away; the listing must then report
  // an error rather than an empty success.
  ASSERT_EQ(smashstore::seed((root_.path() / "tmp/empty.json").string()), "");
  enumerate("CIM_JobQueue", &st);
  EXPECT_EQ(st.rc, CMPI_RC_ERR_FAILED);
  EXPECT_EQ(st.message, "Failed to Enumerate Instance");
}

}  // namespace
