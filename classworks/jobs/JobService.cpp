// The job service: the two functions that record and finish a method's job
// in the temporary store, and the protocol that every state-changing method
// follows around its work.

#include <cstdio>
#include <cstring>

#include "BmcAccess.h"
#include "ClassModule.h"
#include "JobService.h"

namespace {

// JobStatus and PercentComplete of a newly created job.
void describe_created(int state, concretejob &row) {
  const char *status = state == 4 ? "Running" : state == 7 ? "Completed" : state == 10 ? "Exception" : "";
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
  if (PH_CloseDBHandle(handle) != 0) return -1;
  return rc == 0 ? 0 : -1;
}
