// The job service: the two functions that record and finish a method's job
// in the temporary store, and the protocol that every state-changing method
// follows around its work.
//
// The store keeps a bounded number of finished jobs (Completed or
// Exception): once a job finishes, the oldest finished ones beyond that
// number leave it, each with its error, so that no login can fill the store
// by calling a method it may call at will (a User reads the time under a
// job).  Running jobs never leave.  The number is finished_kept in the
// [jobs] section of /conf/jobs.conf, 64 when the file or the setting is
// missing or not a positive number.

#include "JobService.h"

#include <iniparser.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>

#include "BmcAccess.h"
#include "ClassModule.h"
#include "bmc/sysroot.h"

namespace {

constexpr int kFinishedKeptByDefault = 64;

// Serialises the pruning in this process, so that two jobs finishing at
// once do not both remove the same oldest ones and then one more.
std::mutex g_pruning;

bool finished(int state) { return state == 7 || state == 10; }

int finished_jobs_kept() {
  std::unique_ptr<dictionary, decltype(&iniparser_freedict)> ini(
      iniparser_load(bmc::rooted("/conf/jobs.conf").c_str()), &iniparser_freedict);
  const int kept =
      ini ? iniparser_getint(ini.get(), "jobs:finished_kept", kFinishedKeptByDefault) : 0;
  return kept > 0 ? kept : kFinishedKeptByDefault;
}

// Removes the oldest finished jobs beyond the number kept, and their errors;
// never the job that just finished (a lasting job may be older than those
// that finished before it), which the number counts.
void prune_finished_jobs(DBHandle handle, const char *just_finished) {
  std::lock_guard<std::mutex> lock(g_pruning);
  concretejob *rows = nullptr;
  int n = 0;
  if (db_get_all_concretejob(handle, &rows, &n) != 0 || !rows) return;
  std::unique_ptr<concretejob, decltype(&std::free)> owned(rows, &std::free);
  int excess = -finished_jobs_kept();
  for (int i = 0; i < n; ++i) excess += finished(rows[i].job_state) ? 1 : 0;
  for (int i = 0; i < n && excess > 0; ++i) {  // creation order: the oldest first
    if (!finished(rows[i].job_state) || std::strcmp(rows[i].instance_id, just_finished) == 0)
      continue;
    db_delete_error_info(handle, rows[i].instance_id);  // a job that failed has one
    db_delete_concretejob(handle, rows[i].instance_id);
    --excess;
  }
}

// JobStatus and PercentComplete of a newly created job.
void describe_created(int state, concretejob &row) {
  const char *status = state == 4    ? "Running"
                       : state == 7  ? "Completed"
                       : state == 10 ? "Exception"
                                     : "";
  cw::copy_text(row.job_status, status);
  row.percent_complete = (state == 7 || state == 10) ? 100 : 0;
}

}  // namespace

int PH_CreateJobInstance(const char *job_name, char *instance_id, int job_state,
                         const char *operational_status) {
  if (!job_name || !instance_id) return -1;
  DBHandle handle = nullptr;
  if (PH_CreateTmpDBHandle(&handle) != 0) return -1;
  concretejob row;
  std::memset(&row, 0, sizeof row);
  cw::copy_text(row.instance_id, job_name);
  cw::copy_text(row.class_name, "ConcreteJob");
  row.job_state = job_state;
  row.delete_on_completion = 1;
  cw::copy_text(row.time_before_removal, "5");
  cw::copy_text(row.operational_status, operational_status);
  describe_created(job_state, row);
  int rc = db_set_concretejob(handle, &row, instance_id);
  PH_CloseDBHandle(handle);
  return rc == 0 ? 0 : -1;
}

int PH_ModifyConcreteJob(const char *instance_id, int job_state, const char *operational_status) {
  if (!instance_id || !*instance_id) return -1;
  const char *status = job_state == 7    ? "Completed"
                       : job_state == 10 ? "Exception"
                       : job_state == 4  ? "Running"
                                         : "";
  int percent = (job_state == 7 || job_state == 10) ? 100 : job_state == 4 ? 50 : 0;
  DBHandle handle = nullptr;
  if (PH_CreateTmpDBHandle(&handle) != 0) return -1;
  int rc = db_modify_concretejob(handle, instance_id, status,
                                 operational_status ? operational_status : "", percent, job_state);
  if (rc == 0 && finished(job_state)) prune_finished_jobs(handle, instance_id);
  if (PH_CloseDBHandle(handle) != 0) return -1;
  return rc == 0 ? 0 : -1;
}
