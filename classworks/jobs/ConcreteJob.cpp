// CIM_ConcreteJob: the jobs of the state-changing methods, kept in the
// temporary store, listed together with the CLP daemon's jobs.  A job can be
// deleted (the daemon's through the daemon), and its method GetErrors hands
// out the CIM_Error of a failed job.  A get reads one job by InstanceID
// without comparing the key of what it finds.

#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "BmcAccess.h"
#include "ClassModule.h"
#include "ClpClient.h"
#include "JobService.h"

namespace {

using R = ConcreteJobRecord;

// Completes a record from a temporary-store row.
void fill_from_row(R *r, const void *source) {
  // A null row leaves the record as it was.
  const auto *row = static_cast<const concretejob *>(source);
  if (!row) return;
  // Enumeration has already set the key when it calls this, but get_job starts from an empty
  // record and relies on this line for it.
  cw::copy_text(r->InstanceID, row->instance_id);
  cw::copy_text(r->ElementName, row->instance_id);
  cw::copy_text(r->Name, "ConcreteJob");
  r->JobState = static_cast<uint16_t>(row->job_state);
  r->PercentComplete = static_cast<uint16_t>(row->percent_complete);
  // The column may fill its array without a terminator, so it is copied into a zeroed buffer one
  // byte longer before strtol reads it. The row holds minutes and the record seconds as text: "5"
  // becomes "300". Empty text becomes "0", which is a value, so the five-minute default in
  // publish_time_before_removal does not apply to it.
  char minutes[sizeof row->time_before_removal + 1] = {};
  std::memcpy(minutes, row->time_before_removal, sizeof row->time_before_removal);
  std::snprintf(r->TimeBeforeRemoval, sizeof r->TimeBeforeRemoval, "%ld",
                std::strtol(minutes, nullptr, 10) * 60);
  r->DeleteOnCompletion = static_cast<uint8_t>(row->delete_on_completion);
  cw::copy_text(r->JobStatus, row->job_status);
  // Terminated the same way as the minutes, since set_list is handed plain text.
  char list[sizeof row->operational_status + 1] = {};
  std::memcpy(list, row->operational_status, sizeof row->operational_status);
  cw::set_list(r->OperationalStatus, list);
}

// Appends the stored jobs first and the daemon's after them, to the same array. A failed read of
// the store counts as no stored jobs, and the daemon is still asked; a failure to open the store,
// to get memory or to list the daemon's jobs gives -1.
int enumerate_jobs(R **array, int *count, int keys_only) {
  DBHandle handle = nullptr;
  if (PH_CreateTmpDBHandle(&handle) != 0) return -1;
  concretejob *rows = nullptr;
  int n = 0;
  if (db_get_all_concretejob(handle, &rows, &n) == 0 && rows && n > 0) {
    R *first = cw::append_records(array, count, n);
    if (!first) {
      std::free(rows);
      PH_CloseDBHandle(handle);
      return -1;
    }
    for (int i = 0; i < n; ++i) {
      cw::copy_text(first[i].InstanceID, rows[i].instance_id);
      if (!keys_only) fill_from_row(&first[i], &rows[i]);  // keys only: the rest stays zero
    }
  }
  std::free(rows);
  PH_CloseDBHandle(handle);
  return PH_Enum_All_CLP_Jobs(array, count, keys_only) == 0 ? 0 : -1;
}

// An id containing "clp-job" anywhere goes to the daemon, any other to the temporary store. The
// output pointer is set only together with a return of 0, and both branches meet at the one close
// at the end.
int get_job(R **out, CMPIString **keys) {
  const char *id = keys && keys[0] ? keys[0]->ft->getCharPtr(keys[0], nullptr) : nullptr;
  if (!out || !id) return -1;
  DBHandle handle = nullptr;
  if (PH_CreateTmpDBHandle(&handle) != 0) return -1;
  int rc = -1;
  if (std::strstr(id, "clp-job")) {
    R *job = nullptr;
    if (PH_Get_CLPJob(id, &job) == 0 && job) {
      *out = job;
      rc = 0;
    }
  } else {
    concretejob *row = nullptr;
    if (db_get_concretejob(handle, id, &row) == 0 && row) {
      R *job = static_cast<R *>(std::calloc(1, sizeof(R)));
      if (job) {
        // Clearing comes before fill_from_row, which puts the row's own values in the list.
        cw::clear_list(job->OperationalStatus);
        fill_from_row(job, row);
        *out = job;
        rc = 0;
      }
    }
    std::free(row);
  }
  PH_CloseDBHandle(handle);
  return rc;
}

// TimeBeforeRemoval: seconds as an interval; no value means five minutes.
bool publish_time_before_removal(const CMPIBroker *b, const CMPIInstance *inst, const char *name,
                                 const R &r) {
  // The stored text is in seconds and the broker takes microseconds, so "300" becomes 300000000,
  // the same as the default. The 1 passed to newDateTimeFromBinary asks for an interval; 0 would
  // make it a point in time.
  CMPIUint64 micros =
      r.TimeBeforeRemoval[0]
          ? static_cast<CMPIUint64>(std::strtoull(r.TimeBeforeRemoval, nullptr, 10)) *
                cw::kMicrosPerSecond
          : 300000000ULL;
  CMPIStatus rc{CMPI_RC_OK, nullptr};
  CMPIDateTime *dt = b->eft->newDateTimeFromBinary(b, micros, 1, &rc);
  if (!dt || rc.rc != CMPI_RC_OK) return false;
  CMPIValue v;
  v.dateTime = dt;
  return cw::set_value(inst, name, v, CMPI_dateTime);
}

// Chooses daemon or store by the same "clp-job" test as get_job, so both must change together. For
// a stored job only a bad path or a store that cannot be opened is reported as failure.
CMPIStatus delete_job(const CMPIBroker *b, CMPIInstanceMI *, const CMPIContext *,
                      const CMPIObjectPath *op, const CMPIResult *) {
  const char *names[] = {"InstanceID"};
  CMPIString *keys[1] = {nullptr};
  CMPIStatus st{CMPI_RC_OK, nullptr};
  // The status set by the path check is replaced by a general failure here, whereas invoke_job
  // returns it unchanged.
  if (CheckForValidObjectPath(b, op, names, keys, 1, &st) != 0 || !keys[0])
    return cw::status(b, CMPI_RC_ERR_FAILED, "SetInstance Failed");
  const char *id = keys[0]->ft->getCharPtr(keys[0], nullptr);
  if (std::strstr(id, "clp-job")) {
    if (PH_Delete_CLPJob(id) != 0) return cw::status(b, CMPI_RC_ERR_FAILED, "SetInstance Failed");
    return CMPIStatus{CMPI_RC_OK, nullptr};
  }
  DBHandle handle = nullptr;
  if (PH_CreateTmpDBHandle(&handle) != 0)
    return cw::status(b, CMPI_RC_ERR_FAILED, "SetInstance Failed");
  db_delete_concretejob(handle, id);  // a job that is already gone is no failure
  PH_CloseDBHandle(handle);
  return CMPIStatus{CMPI_RC_OK, nullptr};
}

// The path is checked before the method name, so a bad path is reported even for an unknown
// method. Method names compare without case.
CMPIStatus invoke_job(const CMPIBroker *b, CMPIMethodMI *, const CMPIContext *ctx,
                      const CMPIObjectPath *op, const char *method, const CMPIArgs *in,
                      const CMPIResult *result, CMPIArgs *out) {
  const char *names[] = {"InstanceID"};
  CMPIString *keys[1] = {nullptr};
  CMPIStatus st{CMPI_RC_OK, nullptr};
  if (CheckForValidObjectPath(b, op, names, keys, 1, &st) != 0) return st;
  if (!method || strcasecmp(method, "GetErrors") != 0)
    return cw::status(b, CMPI_RC_ERR_METHOD_NOT_FOUND, "No such method available");
  // PH_GetErrors has already put the method's return value in the result; on success only the
  // closing returnDone is left to do.
  if (PH_GetErrors(b, ctx, result, op, in, out, &st) == 0) {
    if (result) result->ft->returnDone(result);
    return CMPIStatus{CMPI_RC_OK, nullptr};
  }
  // Returned as PH_GetErrors left it. For a job without an error record it is still OK, and the
  // client learns of the failure from the return value 2.
  return st;
}

// delete_job and invoke_job name this key again in their own lists for the path check, so a change
// here must be made there too.
constexpr cw::Key<R> kKeys[] = {cw::key<&R::InstanceID>("InstanceID")};

// TimeBeforeRemoval needs a function of its own because the record holds seconds as text while the
// property is an interval.
constexpr cw::Property<R> kProperties[] = {
    cw::text<&R::ElementName>("ElementName"),
    cw::text<&R::Name>("Name"),
    cw::uint16<&R::JobState>("JobState"),
    cw::text<&R::JobStatus>("JobStatus"),
    cw::uint16<&R::PercentComplete>("PercentComplete"),
    cw::boolean<&R::DeleteOnCompletion>("DeleteOnCompletion"),
    cw::custom<R, publish_time_before_removal>("TimeBeforeRemoval"),
    cw::uint16_list<&R::OperationalStatus>("OperationalStatus"),
};

// fill_from_row serves here as the fill entry and is also called directly by enumerate_jobs and
// get_job, so a change to it affects listing and get alike.
constexpr cw::ClassSpec<R> kConcreteJob{
    .cim_class = "CIM_ConcreteJob",
    .keys = kKeys,
    .properties = kProperties,
    .records = {.enumerate_all = enumerate_jobs, .fill = fill_from_row},
    .overrides = {.remove = delete_job, .invoke = invoke_job, .get = get_job},
};

}  // namespace

CLASS_MODULE(ConcreteJob, kConcreteJob)
