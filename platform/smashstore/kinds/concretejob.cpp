// concretejob: the providers' jobs, in the temporary store.  The store names
// each new job "<job name>:<store order number>"; the number is never reused
// (even after deletes), so a new job cannot inherit the error record that a
// deleted job left behind.  The name is cut so the InstanceID fits its 64
// bytes.

#include <cstddef>
#include <cstring>
#include <string>

#include "all_kinds.h"
#include "ops.h"

namespace smashstore::kinds {
namespace {

using R = concretejob;

static_assert(sizeof(R) == 528);
static_assert(offsetof(R, class_name) == 64 && offsetof(R, job_state) == 128);
static_assert(offsetof(R, job_status) == 132 && offsetof(R, delete_on_completion) == 196);
static_assert(offsetof(R, time_before_removal) == 200 && offsetof(R, operational_status) == 264);
static_assert(offsetof(R, percent_complete) == 520);

constexpr Field kFields[] = {
    field<decltype(R::instance_id)>("instance_id", offsetof(R, instance_id)),
    field<decltype(R::class_name)>("class_name", offsetof(R, class_name)),
    field<decltype(R::job_state)>("job_state", offsetof(R, job_state)),
    field<decltype(R::job_status)>("job_status", offsetof(R, job_status)),
    field<decltype(R::delete_on_completion)>("delete_on_completion",
                                             offsetof(R, delete_on_completion)),
    field<decltype(R::time_before_removal)>("time_before_removal",
                                            offsetof(R, time_before_removal)),
    field<decltype(R::operational_status)>("operational_status", offsetof(R, operational_status)),
    field<decltype(R::percent_complete)>("percent_complete", offsetof(R, percent_complete)),
};

// "<name>:<number>" in at most 63 characters; a job without a name is "Job".
std::string instance_id_of(const R& job, std::int64_t seq) {
  std::string suffix = ":" + std::to_string(seq);
  std::string name(job.instance_id, ::strnlen(job.instance_id, sizeof job.instance_id - 1));
  if (name.empty()) name = "Job";
  std::size_t room = sizeof job.instance_id - 1 - suffix.size();
  if (name.size() > room) name.resize(room);
  return name + suffix;
}

}  // namespace

constexpr Kind<concretejob> kConcreteJob = kind<concretejob>("concretejob", Store::kTmp, kFields);

}  // namespace smashstore::kinds

using smashstore::kinds::kConcreteJob;

int db_get_all_concretejob(DBHandle handle, concretejob** rows, int* count) noexcept {
  return smashstore::get_all(handle, kConcreteJob, count, rows);
}

int db_get_concretejob(DBHandle handle, const char* instance_id, concretejob** row) noexcept {
  return smashstore::get(handle, kConcreteJob, {{"instance_id", instance_id}}, row);
}

int db_set_concretejob(DBHandle handle, const concretejob* job, char* instance_id) noexcept {
  if (!job) return smashstore::kFailed;
  return smashstore::insert_named(
      handle, kConcreteJob.table, job, "instance_id",
      [job](std::int64_t seq) { return smashstore::kinds::instance_id_of(*job, seq); }, instance_id,
      sizeof job->instance_id);
}

int db_modify_concretejob(DBHandle handle, const char* instance_id, const char* job_status,
                          const char* operational_status, int percent_complete,
                          int job_state) noexcept {
  return smashstore::update(handle, kConcreteJob, {{"instance_id", instance_id}},
                            {{"job_status", job_status},
                             {"operational_status", operational_status},
                             {"percent_complete", percent_complete},
                             {"job_state", job_state}});
}

int db_delete_concretejob(DBHandle handle, const char* instance_id) noexcept {
  return smashstore::remove(handle, kConcreteJob, {{"instance_id", instance_id}});
}
