// Each kind through the operations its callers use, keys taken literally,
// and handles of the wrong store refused.

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "store_root.h"

namespace smashstore_test {
namespace {

using StoreKindsTest = StoreRoot;

// Makes a device record for the device and wrong-store tests. It starts zeroed and is compared
// with memcmp after a round trip, so bytes behind the texts count as well. The two tags get
// different values, one of them negative, so that a swapped or dropped tag or a lost sign would
// show.
device make_device(int type, const char* identifier, int requested_state) {
  device d{};
  std::snprintf(d.name, sizeof d.name, "system %d", type);
  std::snprintf(d.identifier, sizeof d.identifier, "%s", identifier);
  d.type = type;
  d.requested_state = requested_state;
  d.tag_first = 7;
  d.tag_second = -1;
  return d;
}

// A job as the job service creates it: running, OperationalStatus "2".
concretejob make_job(const char* name) {
  // Zeroed first, since a stored job is later compared byte for byte with a record made here.
  concretejob j{};
  // On the way in this field carries only the job's name; the store appends a number and hands
  // back the full InstanceID.
  std::snprintf(j.instance_id, sizeof j.instance_id, "%s", name);
  std::snprintf(j.class_name, sizeof j.class_name, "ConcreteJob");
  j.job_state = 4;
  std::snprintf(j.job_status, sizeof j.job_status, "Running");
  j.delete_on_completion = 1;
  std::snprintf(j.time_before_removal, sizeof j.time_before_removal, "5");
  std::snprintf(j.operational_status, sizeof j.operational_status, "2");
  return j;
}

// Makes an error record whose source is its key. The status is the part the tests vary, to tell a
// replacement from the record it replaced.
error_info make_error(const char* source, int status) {
  error_info e{};
  e.perceived_severity = 3;
  std::snprintf(e.error_source, sizeof e.error_source, "%s", source);
  e.cim_status_code = status;
  return e;
}

// Stores a job and returns the InstanceID the store gave it. ASSERT macros cannot be used in a
// function that returns a value, so a failure is recorded with ADD_FAILURE and answered with an
// empty text.
std::string set_job(DBHandle h, const char* name) {
  concretejob j = make_job(name);
  char id[64];
  std::memset(id, '#', sizeof id);  // the store must write the NUL
  if (db_set_concretejob(h, &j, id) != 0) {
    ADD_FAILURE() << "job " << name << " not stored";
    return "";
  }
  // Bounded by the buffer: without a NUL this gives a 64-character text that fails the caller's
  // comparison, instead of reading past the end.
  return std::string(id, ::strnlen(id, sizeof id));
}

TEST_F(StoreKindsTest, DeviceIsReadByTypeAndWrittenBackWhole) {
  Handle h;
  ASSERT_EQ(db_init(h.out()), 0);
  // Both share the identifier "32" and differ in type and name, so a store that keyed devices by
  // identifier would lose one of them.
  device bmc = make_device(1, "32", 12), host = make_device(2, "32", 12);
  ASSERT_EQ(db_set_device(h.get(), &bmc), 0);
  ASSERT_EQ(db_set_device(h.get(), &host), 0);

  device* row = nullptr;
  ASSERT_EQ(db_get_device_bytype(h.get(), 2, &row), 0);
  Owned<device> got(row);
  // Compares all bytes, so the zeros behind each text must come back too.
  EXPECT_EQ(std::memcmp(got.get(), &host, sizeof host), 0);

  // Written back with a new requested state: replaces the type-2 record only.
  got->requested_state = 2;
  ASSERT_EQ(db_set_device(h.get(), got.get()), 0);
  device* again = nullptr;
  ASSERT_EQ(db_get_device_bytype(h.get(), 2, &again), 0);
  // The temporary Owned lives until the end of the whole expression, so the field is read while
  // the row is still held.
  EXPECT_EQ(Owned<device>(again)->requested_state, 2);
  device* other = nullptr;
  ASSERT_EQ(db_get_device_bytype(h.get(), 1, &other), 0);
  EXPECT_EQ(std::memcmp(Owned<device>(other).get(), &bmc, sizeof bmc), 0);

  // A pointer that is neither null nor usable: the check below passes only if the failed lookup
  // itself writes null.
  device* none = reinterpret_cast<device*>(0x1);
  EXPECT_NE(db_get_device_bytype(h.get(), 3, &none), 0);
  EXPECT_EQ(none, nullptr);
}

TEST_F(StoreKindsTest, JobsAreNamedStoredChangedAndDeleted) {
  Handle h;
  ASSERT_EQ(tmp_db_init(h.out()), 0);
  std::string first = set_job(h.get(), "Host_RequestStateChange");
  // The same name again makes a second job instead of replacing the first; the number after the
  // colon keeps the two apart.
  std::string second = set_job(h.get(), "Host_RequestStateChange");
  EXPECT_EQ(first, "Host_RequestStateChange:1");
  EXPECT_EQ(second, "Host_RequestStateChange:2");

  concretejob* rows = nullptr;
  int count = -1;
  ASSERT_EQ(db_get_all_concretejob(h.get(), &rows, &count), 0);
  Owned<concretejob> all(rows);
  ASSERT_EQ(count, 2);
  EXPECT_STREQ(all.get()[0].instance_id, first.c_str());
  EXPECT_STREQ(all.get()[1].instance_id, second.c_str());
  // The stored job must equal the one handed in except for its instance_id, where the name has
  // become the full InstanceID.
  concretejob expected = make_job(second.c_str());
  EXPECT_EQ(std::memcmp(&all.get()[1], &expected, sizeof expected), 0);

  // The two texts go to job_status and operational_status, 100 to percent_complete and 7 to
  // job_state. The name, class and removal time must stay as they were, which the reads below
  // check.
  ASSERT_EQ(db_modify_concretejob(h.get(), first.c_str(), "Completed", "17,2", 100, 7), 0);
  concretejob* row = nullptr;
  ASSERT_EQ(db_get_concretejob(h.get(), first.c_str(), &row), 0);
  Owned<concretejob> job(row);
  EXPECT_STREQ(job->instance_id, first.c_str());
  EXPECT_STREQ(job->class_name, "ConcreteJob");
  EXPECT_EQ(job->job_state, 7);
  EXPECT_STREQ(job->job_status, "Completed");
  EXPECT_STREQ(job->operational_status, "17,2");
  EXPECT_EQ(job->percent_complete, 100);
  EXPECT_STREQ(job->time_before_removal, "5");

  ASSERT_EQ(db_delete_concretejob(h.get(), second.c_str()), 0);
  EXPECT_NE(db_delete_concretejob(h.get(), second.c_str()), 0) << "nothing left to delete";
  // Changing a deleted job must fail and not bring it back; the lookup that follows confirms that
  // it is still gone.
  EXPECT_NE(db_modify_concretejob(h.get(), second.c_str(), "Completed", "17,2", 100, 7), 0);
  concretejob* gone = nullptr;
  EXPECT_NE(db_get_concretejob(h.get(), second.c_str(), &gone), 0);
  EXPECT_EQ(gone, nullptr);

  // The number of the deleted last job is not given out again: its error
  // record may still be in the store.
  EXPECT_EQ(set_job(h.get(), "Host_RequestStateChange"), "Host_RequestStateChange:3");
}

// The suffix always has to fit, so it is the name that gives way: 61 characters and ":1" make 63,
// which with the NUL fills the 64-byte buffer.
TEST_F(StoreKindsTest, JobNamesAreCutToFitTheInstanceId) {
  Handle h;
  ASSERT_EQ(tmp_db_init(h.out()), 0);
  std::string long_name(63, 'n');
  std::string id = set_job(h.get(), long_name.c_str());
  EXPECT_EQ(id, std::string(61, 'n') + ":1");
  // An empty name is replaced by "Job". The number is 2 although no job had that name before: the
  // count runs across names, not separately for each.
  EXPECT_EQ(set_job(h.get(), ""), "Job:2");
  concretejob* row = nullptr;
  ASSERT_EQ(db_get_concretejob(h.get(), id.c_str(), &row), 0);
  EXPECT_EQ(Owned<concretejob>(row)->instance_id, id);
}

TEST_F(StoreKindsTest, ErrorsAreKeyedByTheirSource) {
  Handle h;
  ASSERT_EQ(tmp_db_init(h.out()), 0);
  error_info a = make_error("Host_RequestStateChange:1", 1);
  error_info b = make_error("ChangeBootOrder:2", 1);
  ASSERT_EQ(db_set_error_info(h.get(), &a), 0);
  ASSERT_EQ(db_set_error_info(h.get(), &b), 0);
  // Same source as the first error but status 4 instead of 1, so the comparison below can tell
  // which of the two is kept.
  error_info a2 = make_error("Host_RequestStateChange:1", 4);
  ASSERT_EQ(db_set_error_info(h.get(), &a2), 0) << "a second error of the same job replaces it";

  error_info* rows = nullptr;
  int count = 0;
  ASSERT_EQ(db_get_all_error_info(h.get(), &count, &rows), 0);
  Owned<error_info> all(rows);
  ASSERT_EQ(count, 2);
  // Three writes leave two rows. The replacement stays first, although it was written after the
  // ChangeBootOrder error.
  EXPECT_EQ(std::memcmp(&all.get()[0], &a2, sizeof a2), 0) << "keeps its place in store order";
  EXPECT_EQ(std::memcmp(&all.get()[1], &b, sizeof b), 0);

  error_info* row = nullptr;
  ASSERT_EQ(db_get_error_info(h.get(), "ChangeBootOrder:2", &row), 0);
  EXPECT_EQ(std::memcmp(Owned<error_info>(row).get(), &b, sizeof b), 0);
  // The pointer still holds the address of the row released just above, so the lookup has to
  // overwrite it with null even when it finds nothing.
  EXPECT_NE(db_get_error_info(h.get(), "ChangeBootOrder:3", &row), 0);
  EXPECT_EQ(row, nullptr);
}

TEST_F(StoreKindsTest, EmptyTablesGiveNoRows) {
  Handle h;
  ASSERT_EQ(tmp_db_init(h.out()), 0);
  // Neither starting value is a valid answer for an empty table, so the call must write both: a
  // null pointer and a count of 0. Having no rows is a success, unlike a lookup by key that finds
  // nothing.
  concretejob* jobs = reinterpret_cast<concretejob*>(0x1);
  int count = -1;
  ASSERT_EQ(db_get_all_concretejob(h.get(), &jobs, &count), 0);
  EXPECT_EQ(jobs, nullptr);
  EXPECT_EQ(count, 0);
}

TEST_F(StoreKindsTest, KeysAreTakenLiterally) {
  // Quotes, comment marks, a backslash, a parameter mark and LIKE wildcards, each stored as a
  // plain key. The key "a_c" belongs with the probe "abc" further down, which it would match if
  // the stored text were used as a LIKE pattern.
  const std::vector<std::string> keys = {
      "O'Brien", "\"quoted\"",  "x' OR '1'='1", "'; DROP TABLE error_info; --", "100%", "a_c",
      "?1",      "back\\slash", "semi;colon */"};
  Handle h;
  ASSERT_EQ(tmp_db_init(h.out()), 0);
  for (const std::string& key : keys) {
    error_info e = make_error(key.c_str(), 1);
    ASSERT_EQ(db_set_error_info(h.get(), &e), 0) << key;
  }
  for (const std::string& key : keys) {
    error_info* row = nullptr;
    ASSERT_EQ(db_get_error_info(h.get(), key.c_str(), &row), 0) << key;
    EXPECT_EQ(Owned<error_info>(row)->error_source, key);
  }
  // Neither SQL nor pattern syntax reaches the comparison.
  for (const char* probe : {"x' OR 'a'='a", "abc", "%", "_", "' OR 1=1 --"}) {
    // The probe "%" would match every row as a pattern, and the ones with OR would do so as
    // spliced SQL; as literal keys they match none.
    error_info* row = nullptr;
    EXPECT_NE(db_get_error_info(h.get(), probe, &row), 0) << probe;
  }
  error_info* rows = nullptr;
  int count = 0;
  ASSERT_EQ(db_get_all_error_info(h.get(), &count, &rows), 0);
  Owned<error_info> all(rows);
  // One row for each key: no two were merged, and the texts holding SQL statements removed
  // nothing.
  EXPECT_EQ(count, static_cast<int>(keys.size()));

  // The same through a job named with quotes, whose InstanceID carries them.
  std::string id = set_job(h.get(), "it's \"a\" job'); DELETE FROM concretejob; --");
  // Runs the InstanceID through change, read and delete, since each of them has to look the key
  // up.
  ASSERT_EQ(db_modify_concretejob(h.get(), id.c_str(), "Exception", "17,6", 100, 10), 0);
  concretejob* job = nullptr;
  ASSERT_EQ(db_get_concretejob(h.get(), id.c_str(), &job), 0);
  EXPECT_EQ(Owned<concretejob>(job)->job_state, 10);
  EXPECT_EQ(db_delete_concretejob(h.get(), id.c_str()), 0);
}

TEST_F(StoreKindsTest, SessionParametersComeFromTheMainStore) {
  // Only some fields are given; number_a is left out on purpose and must read as an empty text
  // below.
  ASSERT_EQ(seed_text(R"({"main": {"ipmi_session_info": [
      {"host": "127.0.0.1", "port": 623, "user_name": "u", "password": "p",
       "number_d": "4", "number_e": "0x04"}]}})"),
            "");
  Handle h;
  ASSERT_EQ(db_init(h.out()), 0);
  ipmi_session_info* row = nullptr;
  // Takes no key: the caller gets the session row without naming it.
  ASSERT_EQ(db_get_ipmi_session_info(h.get(), &row), 0);
  Owned<ipmi_session_info> info(row);
  EXPECT_STREQ(info->host, "127.0.0.1");
  EXPECT_EQ(info->port, 623);
  // The OR is 0 only if both reserved values are 0, so one check covers the two.
  EXPECT_EQ(info->reserved[0] | info->reserved[1], 0);
  EXPECT_STREQ(info->user_name, "u");
  EXPECT_STREQ(info->password, "p");
  EXPECT_STREQ(info->number_a, "");
  EXPECT_STREQ(info->number_d, "4");
  // These numbers are kept as texts: "0x04" comes back as written and is not turned into "4".
  EXPECT_STREQ(info->number_e, "0x04");

  // Seeds again with no rows at all. The store itself still opens, and it is the lookup that
  // fails.
  ASSERT_EQ(seed_text("{}"), "");
  Handle empty;
  ASSERT_EQ(db_init(empty.out()), 0);
  // The failed call sets row to null, which loses nothing because info already owns the first
  // record.
  EXPECT_NE(db_get_ipmi_session_info(empty.get(), &row), 0);
  EXPECT_EQ(row, nullptr);
}

TEST_F(StoreKindsTest, DaemonErrorsAreReadFromTheSmashStoreOnly) {
  ASSERT_EQ(seed_text(R"({"smash": {"clp_error_info": [
      {"error_type": 4, "perceived_severity": 2, "error_source": "clp-job-7",
       "cim_status_code": 1}]}})"),
            "");
  Handle smash, tmp;
  ASSERT_EQ(smash_db_init(smash.out()), 0);
  ASSERT_EQ(tmp_db_init(tmp.out()), 0);
  error_info* row = nullptr;
  ASSERT_EQ(db_get_clp_error_info(smash.get(), "clp-job-7", &row), 0);
  Owned<error_info> e(row);
  EXPECT_EQ(e->error_type, 4);
  EXPECT_EQ(e->perceived_severity, 2);
  EXPECT_EQ(e->cim_status_code, 1);
  // The same source is unknown in the temporary store: the two stores keep their errors in tables
  // of their own, and a lookup does not fall through from one to the other.
  EXPECT_NE(db_get_error_info(tmp.get(), "clp-job-7", &row), 0);
  EXPECT_NE(db_get_clp_error_info(smash.get(), "clp-job-8", &row), 0);
}

// Each kind lives in one store; a handle of another store is refused rather
// than served from a table that happens to be there.
TEST_F(StoreKindsTest, HandlesOfAnotherStoreAreRefused) {
  Handle main, tmp, smash;
  ASSERT_EQ(db_init(main.out()), 0);
  ASSERT_EQ(tmp_db_init(tmp.out()), 0);
  ASSERT_EQ(smash_db_init(smash.out()), 0);
  // Records like these are accepted by the right store in the tests above, so the refused writes
  // below are due to the handle alone.
  concretejob j = make_job("x");
  error_info e = make_error("x", 1);
  device d = make_device(1, "32", 12);
  char id[64];
  EXPECT_NE(db_set_concretejob(main.get(), &j, id), 0);
  EXPECT_NE(db_set_error_info(smash.get(), &e), 0);
  EXPECT_NE(db_set_device(tmp.get(), &d), 0);
  error_info* row = nullptr;
  EXPECT_NE(db_get_clp_error_info(tmp.get(), "x", &row), 0);
  ipmi_session_info* info = nullptr;
  EXPECT_NE(db_get_ipmi_session_info(smash.get(), &info), 0);
}

}  // namespace
}  // namespace smashstore_test
