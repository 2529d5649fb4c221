// The CLP daemon client against the real daemon on a temporary root, with
// the daemon down or the packet library missing, and against a scripted
// packet library for every way an exchange can fail.

#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "ClpClient.h"
#include "ClpFakePacket.h"
#include "clp_testkit.h"
#include "nlohmann/json.hpp"

namespace {

namespace fs = std::filesystem;
using clptest::Daemon;
using clptest::TempRoot;

// A record array as the job and error enumerations grow it, freed at the end.
template <class Record>
struct Records {
  Record *array = nullptr;
  int count = 0;
  // free accepts null, so a test in which nothing was appended needs no special case. The array
  // must come from the malloc family, also when a test fills it beforehand.
  ~Records() { std::free(array); }
};

// Gives the IDs in array order, so one comparison checks the count, the order and the content
// together.
std::vector<std::string> job_ids(const Records<ConcreteJobRecord> &r) {
  std::vector<std::string> out;
  for (int i = 0; i < r.count; ++i) out.emplace_back(r.array[i].InstanceID);
  return out;
}

std::vector<int> operational_status(const ConcreteJobRecord &r) {
  std::vector<int> out;
  // Negative entries mark unused slots and are dropped: a field holding 17, 2 and then -1 gives
  // {17, 2}. A slot left at zero would show up as a 0.
  for (int v : r.OperationalStatus)
    if (v >= 0) out.push_back(v);
  return out;
}

// ---- the real daemon -------------------------------------------------------

class WithDaemon : public ::testing::Test {
 protected:
  void start(const std::string &fixture) {
    // The packet library goes onto the root before the daemon starts, so both are in place when
    // the test makes its first client call.
    root_.install_packet_library();
    daemon_ = std::make_unique<Daemon>(root_.path(), fixture);
    ASSERT_TRUE(daemon_->ready());
  }
  // Members are destroyed in reverse order of declaration, so the daemon goes away before the root
  // it runs on. Swapping these two lines would remove the root under a running daemon.
  TempRoot root_{"clpc"};
  std::unique_ptr<Daemon> daemon_;
};

TEST_F(WithDaemon, JobsAreAppendedAfterTheStoresOwn) {
  start(clptest::default_fixture());
  Records<ConcreteJobRecord> jobs;
  // The record stands for a job the store has already listed. It is allocated with calloc because
  // the enumeration has to enlarge the array, which a stack or new[] array would not allow.
  jobs.array = static_cast<ConcreteJobRecord *>(std::calloc(1, sizeof(ConcreteJobRecord)));
  std::strcpy(jobs.array[0].InstanceID, "store-job-1");
  jobs.count = 1;
  // The last argument selects the depth: 0 fills whole records, 1 fills only the keys, as the
  // second half of the test shows.
  ASSERT_EQ(PH_Enum_All_CLP_Jobs(&jobs.array, &jobs.count, 0), 0);
  ASSERT_EQ(job_ids(jobs), (std::vector<std::string>{"store-job-1", "clp-job-1", "clp-job-2"}));
  const ConcreteJobRecord &done = jobs.array[1];
  EXPECT_STREQ(done.ElementName, "reset /admin1/system1");
  EXPECT_STREQ(done.Name, "ConcreteJob");
  EXPECT_EQ(done.JobState, 7);
  EXPECT_STREQ(done.JobStatus, "Completed");
  EXPECT_EQ(operational_status(done), (std::vector<int>{17, 2}));
  EXPECT_EQ(done.PercentComplete, 100);
  EXPECT_EQ(done.DeleteOnCompletion, 1);
  EXPECT_STREQ(done.TimeBeforeRemoval, "300");
  const ConcreteJobRecord &failed = jobs.array[2];
  EXPECT_STREQ(failed.JobStatus, "Exception");
  EXPECT_EQ(operational_status(failed), (std::vector<int>{17, 6}));

  // A fresh array is needed because the enumeration appends: reusing jobs would give five records
  // instead of two.
  Records<ConcreteJobRecord> keys;
  ASSERT_EQ(PH_Enum_All_CLP_Jobs(&keys.array, &keys.count, 1), 0);
  ASSERT_EQ(keys.count, 2);
  EXPECT_STREQ(keys.array[0].InstanceID, "clp-job-1");
  // An empty Name and a zero JobState show that the keys-only call skips the other fields, since
  // the full call sets Name to "ConcreteJob" for each job.
  EXPECT_STREQ(keys.array[0].Name, "");
  EXPECT_EQ(keys.array[0].JobState, 0);
}

TEST_F(WithDaemon, ErrorsAreListed) {
  start(clptest::default_fixture());
  Records<ErrorRecord> errors;
  ASSERT_EQ(PH_Enum_All_CLP_Error(&errors.array, &errors.count, 0), 0);
  ASSERT_EQ(errors.count, 1);
  const ErrorRecord &e = errors.array[0];
  EXPECT_STREQ(e.ErrorSource, "clp-job-2");
  EXPECT_EQ(e.ErrorType, 4);
  EXPECT_EQ(e.PerceivedSeverity, 3);
  EXPECT_EQ(e.ProbableCause, 0);
  EXPECT_EQ(e.ErrorSourceFormat, 0);  // the decimal value of "/admin1/system1"
  EXPECT_EQ(e.CIMStatusCode, 1u);
  EXPECT_STREQ(e.Message, "") << "the texts are kept only by PH_Fill_Error_Data";

  Records<ErrorRecord> keys;
  ASSERT_EQ(PH_Enum_All_CLP_Error(&keys.array, &keys.count, 1), 0);
  ASSERT_EQ(keys.count, 1);
  EXPECT_STREQ(keys.array[0].ErrorSource, "clp-job-2");
  EXPECT_EQ(keys.array[0].CIMStatusCode, 0u);
}

TEST_F(WithDaemon, GetAndDeleteAClpJob) {
  start(clptest::default_fixture());
  ConcreteJobRecord *job = nullptr;
  ASSERT_EQ(PH_Get_CLPJob("clp-job-2", &job), 0);
  ASSERT_NE(job, nullptr);
  EXPECT_STREQ(job->InstanceID, "clp-job-2");
  EXPECT_EQ(job->JobState, 10);
  std::free(job);

  // job still holds the pointer freed above, so the null check below proves that the call resets
  // it. An unknown ID is a success without a record, not an error.
  ASSERT_EQ(PH_Get_CLPJob("clp-job-9", &job), 0);
  EXPECT_EQ(job, nullptr);

  EXPECT_EQ(PH_Delete_CLPJob("clp-job-1"), 0);
  ASSERT_EQ(PH_Get_CLPJob("clp-job-1", &job), 0);
  EXPECT_EQ(job, nullptr);
  EXPECT_EQ(PH_Delete_CLPJob("clp-job-1"), -1) << "the daemon refuses a job it does not have";
  // Listing the rest shows that the delete removed just the one job and that the refused second
  // delete changed nothing.
  Records<ConcreteJobRecord> jobs;
  ASSERT_EQ(PH_Enum_All_CLP_Jobs(&jobs.array, &jobs.count, 1), 0);
  EXPECT_EQ(job_ids(jobs), (std::vector<std::string>{"clp-job-2"}));
}

TEST_F(WithDaemon, LongAndQuotedTextsAreCutToTheirFields) {
  // The ID is 100 characters long: nine up to the opening quote, 90 of q and the closing quote.
  // Cut to 63 it keeps the opening quote and 54 of the q's. The quotes also have to survive the
  // escaping on the way to and from the daemon.
  const std::string id = "clp-job-\"" + std::string(90, 'q') + "\"";
  // With 308 characters this ID exceeds both the 63 kept in a job's InstanceID and the 255 kept in
  // an error's ErrorSource, so each field's own limit shows.
  const std::string error_id = "clp-job-" + std::string(300, 'e');
  nlohmann::json fixture = {
      {"jobs",
       {{{"instance_id", id},
         {"element_name", std::string(200, 'n')},
         {"state", 4},
         {"time_before_removal", std::string(100, '9')}},
        {{"instance_id", error_id},
         {"state", 10},
         {"time_before_removal", nullptr},
         {"error", {{"error_source", "12"}, {"message", std::string(400, 'm')}}}}}}};
  root_.write("/conf/clpshelld.json", fixture.dump());
  start(root_.at("/conf/clpshelld.json").string());

  Records<ConcreteJobRecord> jobs;
  ASSERT_EQ(PH_Enum_All_CLP_Jobs(&jobs.array, &jobs.count, 0), 0);
  ASSERT_EQ(jobs.count, 2);
  EXPECT_EQ(std::string(jobs.array[0].InstanceID), id.substr(0, 63));
  EXPECT_EQ(std::string(jobs.array[0].ElementName), std::string(63, 'n'));
  EXPECT_EQ(std::string(jobs.array[0].TimeBeforeRemoval), std::string(63, '9'));
  EXPECT_STREQ(jobs.array[0].JobStatus, "Running");
  // State 4 gives a single operational status, where the finished states 7 and 10 give two.
  EXPECT_EQ(operational_status(jobs.array[0]), (std::vector<int>{2}));
  EXPECT_EQ(jobs.array[0].PercentComplete, 50);
  EXPECT_STREQ(jobs.array[1].TimeBeforeRemoval, "") << "a job without the text";

  ConcreteJobRecord *job = nullptr;
  ASSERT_EQ(PH_Get_CLPJob(id.c_str(), &job), 0) << "the daemon knows the job by its whole ID";
  ASSERT_NE(job, nullptr);
  // The lookup needs the full ID, but the record that comes back is cut like the enumerated one. A
  // caller can therefore not use the InstanceID of a record to find a job whose ID is longer than
  // 63 characters.
  EXPECT_EQ(std::string(job->InstanceID), id.substr(0, 63));
  std::free(job);

  Records<ErrorRecord> errors;
  ASSERT_EQ(PH_Enum_All_CLP_Error(&errors.array, &errors.count, 0), 0);
  // Only the second job carries error details, so two jobs give one error.
  ASSERT_EQ(errors.count, 1);
  EXPECT_EQ(std::string(errors.array[0].ErrorSource), error_id.substr(0, 255));
  // The number is read from the error_source text "12"; the fixture gives no separate format
  // value.
  EXPECT_EQ(errors.array[0].ErrorSourceFormat, 12);
}

// ---- no daemon, no library ------------------------------------------------

TEST(Unreachable, NoDataAndNoFailure) {
  // The first round has no library to load. The second loads it but finds no daemon listening.
  // Both must look the same to the caller: success and nothing appended.
  for (bool with_library : {false, true}) {
    TempRoot root("clpc");
    if (with_library) root.install_packet_library();
    Records<ConcreteJobRecord> jobs;
    EXPECT_EQ(PH_Enum_All_CLP_Jobs(&jobs.array, &jobs.count, 0), 0) << with_library;
    EXPECT_EQ(jobs.count, 0);
    EXPECT_EQ(jobs.array, nullptr);
    Records<ErrorRecord> errors;
    EXPECT_EQ(PH_Enum_All_CLP_Error(&errors.array, &errors.count, 0), 0) << with_library;
    EXPECT_EQ(errors.count, 0);
    // The pointer is a marker that is not dereferenced. It shows that the call sets job to null
    // itself and does not merely leave the caller's value.
    ConcreteJobRecord *job = reinterpret_cast<ConcreteJobRecord *>(0x1);
    EXPECT_EQ(PH_Get_CLPJob("clp-job-1", &job), 0) << with_library;
    EXPECT_EQ(job, nullptr);
    EXPECT_EQ(PH_Delete_CLPJob("clp-job-1"), 0) << with_library;
  }
}

// ---- the scripted library ------------------------------------------------

// The scripted library installed on a temporary root and held open by the
// test, so its script and its log survive the client's dlclose.
class Scripted : public ::testing::Test {
 protected:
  void install(const char *variant) {
    std::string path = std::string(CLPFAKE_DIR) + "/" + variant + "/libclppacket.so";
    fs::path lib = root_.at("/usr/local/lib/libclppacket.so");
    fs::create_directories(lib.parent_path());
    // The link puts the chosen build where the client looks for its library under the root.
    fs::create_symlink(path, lib);
    // The loader recognises the file behind the link as the one opened here, so the client's
    // dlopen yields the same loaded object. That is how the client's calls see the script set by
    // the test, and the test sees their log.
    handle_ = dlopen(path.c_str(), RTLD_NOW);
    ASSERT_NE(handle_, nullptr) << dlerror();
    script_ = reinterpret_cast<ClpFakeScriptFn>(dlsym(handle_, "clpfake_script"));
    log_ = reinterpret_cast<ClpFakeLogFn>(dlsym(handle_, "clpfake_log"));
    live_ = reinterpret_cast<ClpFakeLiveFn>(dlsym(handle_, "clpfake_live_packets"));
    fd_ = reinterpret_cast<ClpFakeFdFn>(dlsym(handle_, "clpfake_last_fd"));
  }
  // SetUp runs after the fixture is fully constructed, so the virtual call reaches an override in
  // a derived fixture; from the constructor it would not.
  virtual const char *variant() const { return "full"; }
  void SetUp() override { install(variant()); }
  void TearDown() override {
    if (handle_) dlclose(handle_);
  }
  // The script is taken by value so that tests can write designated initializers in the call. The
  // fake copies the structure, but reply_data stays a pointer into the test, which must keep its
  // records alive.
  void play(ClpFakeScript s) { script_(&s); }
  std::string log() const { return log_(); }
  // F_GETFD fails on a number that is not open. The check has to precede any other open, which
  // could reuse the number and make it look unclosed.
  bool last_fd_closed() const { return fcntl(fd_(), F_GETFD) == -1; }

  TempRoot root_{"clpc"};
  void *handle_ = nullptr;
  ClpFakeScriptFn script_ = nullptr;
  ClpFakeLogFn log_ = nullptr;
  ClpFakeLiveFn live_ = nullptr;
  ClpFakeFdFn fd_ = nullptr;
};

TEST_F(Scripted, ExchangeOrder) {
  play({});
  ConcreteJobRecord *job = nullptr;
  ASSERT_EQ(PH_Get_CLPJob("clp-job-1", &job), 0);
  EXPECT_EQ(job, nullptr);
  // The request is freed before the reply is awaited, and the reply after its data has been read.
  // Any reordering in the client changes this text.
  EXPECT_EQ(log(), "connect; job key clp-job-1; send; free request; recv; free reply");
  EXPECT_EQ(live_(), 0);
  EXPECT_TRUE(last_fd_closed());

  // A new script clears the log, so the next comparison covers the delete alone.
  play({.send_rc = -1});
  EXPECT_EQ(PH_Delete_CLPJob("clp-job-1"), -1);
  EXPECT_EQ(log(), "connect; delete clp-job-1; send; free request")
      << "the request is freed also when the send failed";
  EXPECT_TRUE(last_fd_closed());

  play({.reply_type = SMP_REFUSED_REPLY});
  Records<ErrorRecord> errors;
  EXPECT_EQ(PH_Enum_All_CLP_Error(&errors.array, &errors.count, 0), -1);
  EXPECT_EQ(log(), "connect; errors Key; send; free request; recv; free reply")
      << "a reply of the wrong type is freed too";
  EXPECT_EQ(live_(), 0);
}

// How each of the four daemon operations ends for each way an exchange goes.
TEST_F(Scripted, OutcomesOfEveryOperation) {
  // Reply lists end with a null entry, so this one is a present but empty list, as distinct from
  // the null data of the case "reply without data".
  ClpJobRecord *empty_list[] = {nullptr};
  ClpJobRecord job{"clp-job-4", nullptr, 4, nullptr, nullptr, nullptr};
  ClpJobRecord *one_job[] = {&job, nullptr};
  struct Case {
    const char *what;
    ClpFakeScript script;
    int enum_jobs, get, remove, enum_errors;
    int appended;  // records appended by each enumeration
  } cases[] = {
      {"daemon not listening", {.connect_rc = -1}, 0, 0, 0, 0, 0},
      {"request not framed", {.frame_fails = 1}, -1, -1, -1, -1, 0},
      {"send failed", {.send_rc = -1}, -1, -1, -1, -1, 0},
      {"receive failed", {.recv_rc = -1}, -1, -1, -1, -1, 0},
      {"no reply", {.no_reply = 1}, -1, -1, -1, -1, 0},
      {"wrong reply type", {.reply_type = SMP_JOB_REPLY}, -1, 0, -1, -1, 0},
      {"reply without data", {}, 0, 0, 0, 0, 0},
      {"empty list", {.reply_data = empty_list}, 0, 0, 0, 0, 0},
      {"one entry", {.reply_data = one_job}, 0, 0, 0, 0, 1},
  };
  // One script serves all four operations of a case, as the fake does not use it up. Only an
  // unreachable daemon turns a failure into 0; once connected, every broken exchange gives -1.
  for (const auto &c : cases) {
    play(c.script);
    Records<ConcreteJobRecord> jobs;
    EXPECT_EQ(PH_Enum_All_CLP_Jobs(&jobs.array, &jobs.count, 0), c.enum_jobs) << c.what;
    EXPECT_EQ(jobs.count, c.appended) << c.what;
    ConcreteJobRecord *got = nullptr;
    // The wrong-type case replies with the one-job type, which is right for
    // the get.
    EXPECT_EQ(PH_Get_CLPJob("clp-job-4", &got), c.get) << c.what;
    // The same list answers the get, so a record is expected in exactly the case where the
    // enumerations append one.
    EXPECT_EQ(got != nullptr, c.appended == 1) << c.what;
    std::free(got);
    EXPECT_EQ(PH_Delete_CLPJob("clp-job-4"), c.remove) << c.what;
    Records<ErrorRecord> errors;
    EXPECT_EQ(PH_Enum_All_CLP_Error(&errors.array, &errors.count, 0), c.enum_errors) << c.what;
    EXPECT_EQ(errors.count, c.appended) << c.what;
    EXPECT_EQ(live_(), 0) << c.what;
    // In the refused-connect case the fake opens nothing, so the number asked about is -1 or one
    // closed earlier, and the check still holds.
    EXPECT_TRUE(last_fd_closed()) << c.what;
  }
}

// An entry without its key text names no instance and is passed over; the
// other entries are listed as they come.
TEST_F(Scripted, EntriesWithoutTextsOrDetails) {
  ClpJobRecord unnamed{nullptr, nullptr, 4, nullptr, nullptr, nullptr};
  ClpJobRecord blank{"", nullptr, 4, nullptr, nullptr, nullptr};
  ClpJobRecord bare{"clp-job-9", nullptr, 7, nullptr, nullptr, nullptr};
  // The usable entry stands between the two that are passed over, so the test fails if the client
  // stops at a nameless entry or leaves a gap for it.
  ClpJobRecord *list[] = {&unnamed, &bare, &blank, nullptr};
  for (int keys_only : {0, 1}) {
    SCOPED_TRACE(keys_only);
    play({.reply_data = list});
    Records<ConcreteJobRecord> jobs;
    ASSERT_EQ(PH_Enum_All_CLP_Jobs(&jobs.array, &jobs.count, keys_only), 0);
    ASSERT_EQ(jobs.count, 1);
    EXPECT_STREQ(jobs.array[0].InstanceID, "clp-job-9");
    EXPECT_STREQ(jobs.array[0].JobStatus, keys_only ? "" : "Completed");
    play({.reply_data = list});
    Records<ErrorRecord> errors;
    ASSERT_EQ(PH_Enum_All_CLP_Error(&errors.array, &errors.count, keys_only), 0);
    ASSERT_EQ(errors.count, 1);
    EXPECT_STREQ(errors.array[0].ErrorSource, "clp-job-9");
    EXPECT_EQ(errors.array[0].ErrorType, 0) << "an entry without details fills no numbers";
  }
}

// A descriptor that a failed connect left behind belongs to the library,
// not to the client.
TEST_F(Scripted, AFailedConnectLeavesItsDescriptorAlone) {
  play({.connect_rc = -1, .failed_connect_leaves_fd = 1});
  Records<ConcreteJobRecord> jobs;
  EXPECT_EQ(PH_Enum_All_CLP_Jobs(&jobs.array, &jobs.count, 0), 0) << "the daemon is unreachable";
  // The descriptor must still be open here: a client closing whatever number a failed connect
  // wrote would fail this line. The test then closes it itself.
  EXPECT_FALSE(last_fd_closed());
  ::close(fd_());
}

class ConnectOnly : public Scripted {
 protected:
  const char *variant() const override { return "connect-only"; }
};

TEST_F(ConnectOnly, LibraryWithoutTheRequestFunctions) {
  Records<ConcreteJobRecord> jobs;
  // A library that loads but lacks functions is a failure, unlike a missing library or a silent
  // daemon, which give 0.
  EXPECT_EQ(PH_Enum_All_CLP_Jobs(&jobs.array, &jobs.count, 0), -1);
  ConcreteJobRecord *job = nullptr;
  EXPECT_EQ(PH_Get_CLPJob("clp-job-1", &job), -1);
  EXPECT_EQ(PH_Delete_CLPJob("clp-job-1"), -1);
  Records<ErrorRecord> errors;
  EXPECT_EQ(PH_Enum_All_CLP_Error(&errors.array, &errors.count, 0), -1);
  // Holds whether the client gives up before connecting or closes the connection afterwards.
  EXPECT_TRUE(last_fd_closed());
}

// ---- the fill functions ---------------------------------------------------

TEST(Fill, JobStates) {
  struct Case {
    uint16_t state;
    const char *status;
    std::vector<int> operational;
    uint16_t percent;
  } cases[] = {
      {4, "Running", {2}, 50},
      {7, "Completed", {17, 2}, 100},
      {10, "Exception", {17, 6}, 100},
      {5, "", {}, 0},
  };
  for (const auto &c : cases) {
    ClpJobRecord job{"clp-job-1", "name", c.state, "60", nullptr, nullptr};
    ConcreteJobRecord r{};
    // Old values are planted so that state 5, which has no text and no percentage, proves that the
    // fill clears these fields. The zeroed record does the same for the operational status: an
    // empty result needs every slot set to a negative value.
    std::strcpy(r.JobStatus, "stale");
    r.PercentComplete = 7;
    PH_Fill_CLPJob(&job, &r);
    EXPECT_STREQ(r.JobStatus, c.status) << c.state;
    EXPECT_EQ(operational_status(r), c.operational) << c.state;
    EXPECT_EQ(r.PercentComplete, c.percent) << c.state;
    EXPECT_EQ(r.JobState, c.state);
    EXPECT_STREQ(r.Name, "ConcreteJob");
    EXPECT_STREQ(r.TimeBeforeRemoval, "60");
    EXPECT_EQ(r.DeleteOnCompletion, 1);
  }
  // Null arguments must simply be tolerated; there is nothing to check but that the call returns.
  PH_Fill_CLPJob(nullptr, nullptr);
}

TEST(Fill, ErrorDetails) {
  const std::string long_text(300, 't');
  ClpErrorDetails d{};
  d.ErrorType = 4;
  d.OwningEntity = "clpshelld";
  d.Message = long_text.c_str();
  d.PerceivedSeverity = 6;
  d.ProbableCause = 17;
  d.ErrorSource = "42";
  // Text and number differ on purpose, 42 against 2, so the results below reveal which of them
  // each fill function used for ErrorSourceFormat.
  d.ErrorSourceFormat = 2;
  d.CIMStatusCode = 1;
  ClpJobRecord entry{"clp-job-3", nullptr, 0, nullptr, nullptr, &d};

  ErrorRecord numbers{};
  PH_Fill_CLP_Error(&entry, &numbers);
  EXPECT_EQ(numbers.ErrorType, 4);
  EXPECT_EQ(numbers.PerceivedSeverity, 6);
  EXPECT_EQ(numbers.ProbableCause, 17);
  EXPECT_EQ(numbers.ErrorSourceFormat, 42) << "from the error-source text";
  EXPECT_EQ(numbers.CIMStatusCode, 1u);
  // PH_Fill_CLP_Error fills only the numbers, although the details carry both of these texts.
  EXPECT_STREQ(numbers.ErrorSource, "");
  EXPECT_STREQ(numbers.OwningEntity, "");

  ErrorRecord data{};
  // d was zeroed and gets no MessageID, so the fill meets a null text here and must leave the
  // planted one in place.
  std::strcpy(data.MessageID, "kept");
  PH_Fill_Error_Data(&entry, &data);
  EXPECT_STREQ(data.OwningEntity, "clpshelld");
  EXPECT_STREQ(data.MessageID, "kept") << "a missing text leaves the field";
  EXPECT_EQ(std::string(data.Message), long_text.substr(0, 255));
  EXPECT_STREQ(data.ErrorSource, "42");
  EXPECT_EQ(data.ErrorSourceFormat, 2) << "from the numeric field";
  EXPECT_EQ(data.CIMStatusCode, 1u);

  d.ErrorSource = nullptr;
  ErrorRecord no_source{};
  PH_Fill_CLP_Error(&entry, &no_source);
  EXPECT_EQ(no_source.ErrorSourceFormat, 0);
  ClpJobRecord without{"clp-job-3", nullptr, 0, nullptr, nullptr, nullptr};
  ErrorRecord untouched{};
  // The planted 9 goes through both fill functions, showing that an entry without details makes
  // each of them leave the record as it is.
  untouched.ErrorType = 9;
  PH_Fill_Error_Data(&without, &untouched);
  PH_Fill_CLP_Error(&without, &untouched);
  EXPECT_EQ(untouched.ErrorType, 9);
}

}  // namespace
