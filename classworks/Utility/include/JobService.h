/*
 * The job service: every extrinsic method that changes the BMC's state runs
 * under a CIM_ConcreteJob kept in the temporary store.  The method records a
 * Running job, does its work, marks the job Completed or Exception (with a
 * CIM_Error on failure) and hands the job back as the output reference
 * "Job", answering ReturnValue 0 when done and 2 when failed.  A method
 * whose work outlasts its answer leaves the job Running and answers 0; what
 * carries the work on ends the job later.  The store keeps the newest
 * finished jobs only, as many as /conf/jobs.conf says (JobService.cpp).
 */
#ifndef JOBSERVICE_H
#define JOBSERVICE_H

#include "Utility.h"

BMC_BEGIN_C

/* Stores a new job (state 4 and OperationalStatus "2" or "" in practice)
   and writes its InstanceID into instance_id (64 bytes). */
BMC_EXPORT int PH_CreateJobInstance(const char *job_name, char *instance_id, int job_state,
                                    const char *operational_status);
/* Moves a job to a new state (7 completed, 10 exception, 4 running); a
   finished job makes the oldest finished ones beyond the number kept leave
   the store. */
BMC_EXPORT int PH_ModifyConcreteJob(const char *instance_id, int job_state,
                                    const char *operational_status);
/* Records the CIM_Error of a failed job. */
BMC_EXPORT int PH_CreateErrorInstance(const char *instance_id);
/* The body of the method GetErrors of a job. */
BMC_EXPORT int PH_GetErrors(const CMPIBroker *broker, const CMPIContext *context,
                            const CMPIResult *result, const CMPIObjectPath *job_path,
                            const CMPIArgs *in, CMPIArgs *out, CMPIStatus *status);

BMC_END_C

#ifdef __cplusplus
#include <cstdio>
#include <cstring>
#include <functional>

namespace cw {

// What a failure before the job exists (no job path, a refused argument)
// answers besides its status: nothing (the default), or ReturnValue 2 with
// the result left open (the caller closes it only on success) or closed.
enum class EarlyFailure { kStatusOnly, kReturnValue, kReturnValueDone };

// How one method runs under its job.  (Inline, so that class modules built
// outside libClassWorks can use it through the exported job functions.)
struct JobMethod {
  const char *job_name;                // e.g. "Host_RequestStateChange"
  const char *initial_status = "2";    // OperationalStatus of the Running job
  CMPIType return_type = CMPI_uint32;  // the type of ReturnValue
  EarlyFailure answer_early_failures = EarlyFailure::kStatusOnly;
};

// Finishes a job: Completed (OperationalStatus "17,2") when done, else
// Exception ("17,6") with its CIM_Error, which is recorded first so that
// whoever sees the final state finds the error too.  true when recorded.
inline bool finish_job(const char *id, bool done) {
  char operational[16];
  std::snprintf(operational, sizeof operational, "%d,%d", 17, done ? 2 : 6);
  return (done || PH_CreateErrorInstance(id) == 0) &&
         PH_ModifyConcreteJob(id, done ? 7 : 10, operational) == 0;
}

// What the work of a method whose job may outlast its answer did.
enum class JobWork {
  kDone,    // finished: the job ends Completed
  kFailed,  // finished: the job ends in Exception
  kGoesOn,  // handed on: the job stays Running until finish_job ends it
};

namespace job_detail {

// ReturnValue through returnData; the result is closed unless left open.
inline void return_value(const CMPIResult *result, CMPIType type, int value, bool close = true) {
  if (!result) return;
  CMPIValue v;
  std::memset(&v, 0, sizeof v);
  if (type == CMPI_sint32)
    v.sint32 = value;
  else
    v.uint32 = static_cast<CMPIUint32>(value);
  result->ft->returnData(result, &v, type);
  if (close) result->ft->returnDone(result);
}

// The answer of a failure before the job exists, as the method asks.
inline CMPIStatus early_failure(const CMPIResult *result, const JobMethod &method,
                                CMPIStatus status) {
  if (method.answer_early_failures != EarlyFailure::kStatusOnly)
    return_value(result, method.return_type, 2,
                 method.answer_early_failures == EarlyFailure::kReturnValueDone);
  return status;
}

// The work of a job, given the job's InstanceID; sets *goes_on when the job
// outlasts the answer.
using Work = std::function<CMPIStatus(const char *id, bool *goes_on)>;

// The protocol itself; a failed work with answer_failure set answers its
// status after ReturnValue 2 and leaves the result open.
inline CMPIStatus run(const CMPIBroker *b, const CMPIObjectPath *request, const CMPIResult *result,
                      CMPIArgs *out, const JobMethod &method,
                      const std::function<CMPIStatus()> &check, const Work &work,
                      bool answer_failure) {
  CMPIString *ns = request ? request->ft->getNameSpace(request, nullptr) : nullptr;
  CMPIStatus rc{CMPI_RC_OK, nullptr};
  CMPIObjectPath *job_path = b->eft->newObjectPath(
      b, ns ? ns->ft->getCharPtr(ns, nullptr) : nullptr, "CIM_ConcreteJob", &rc);
  if (!job_path || !job_path->hdl || rc.rc != CMPI_RC_OK)
    return early_failure(
        result, method,
        {CMPI_RC_ERR_FAILED, b->eft->newString(b, "Create CMPIObjectPath failed.", nullptr)});
  if (check) {
    CMPIStatus checked = check();
    if (checked.rc != CMPI_RC_OK) {
      job_path->ft->release(job_path);
      return early_failure(result, method, checked);
    }
  }
  char id[64] = {};
  if (PH_CreateJobInstance(method.job_name, id, 4, method.initial_status) != 0) {
    job_path->ft->release(job_path);
    return_value(result, method.return_type, 2);
    return CMPIStatus{CMPI_RC_OK, nullptr};
  }
  bool goes_on = false;
  CMPIStatus outcome = work ? work(id, &goes_on) : CMPIStatus{CMPI_RC_ERR_FAILED, nullptr};
  bool done = outcome.rc == CMPI_RC_OK;
  bool finished = (done && goes_on) || finish_job(id, done);
  if (finished && out) {
    job_path->ft->addKey(job_path, "InstanceID", reinterpret_cast<const CMPIValue *>(id),
                         CMPI_chars);
    CMPIValue ref;
    ref.ref = job_path;
    out->ft->addArg(out, "Job", &ref, CMPI_ref);
  } else {
    job_path->ft->release(job_path);
  }
  if (!done && answer_failure) {
    return_value(result, method.return_type, 2, false);
    return outcome;
  }
  return_value(result, method.return_type, finished && done ? 0 : 2);
  return CMPIStatus{CMPI_RC_OK, nullptr};
}

}  // namespace job_detail

// Runs a method under a job: makes the job path (failure: {1, "Create
// CMPIObjectPath failed."}), runs check (a status other than 0 is answered
// as it is; both failures answer ReturnValue 2 first when the method's
// answer_early_failures asks for it), creates the Running job, runs work,
// and finishes the job as Completed (ReturnValue 0) or Exception with its
// error (ReturnValue 2), adding "Job" to out when the job could be
// finished.  A job that cannot be made or finished answers ReturnValue 2
// without a "Job".  The result is closed with returnDone after the ReturnValue.  The
// job path is released on every way that does not hand it out.
inline CMPIStatus run_under_job(const CMPIBroker *b, const CMPIObjectPath *request,
                                const CMPIResult *result, CMPIArgs *out, const JobMethod &method,
                                const std::function<CMPIStatus()> &check,
                                const std::function<bool()> &work) {
  return job_detail::run(
      b, request, result, out, method, check,
      [&](const char *, bool *) {
        return CMPIStatus{work && work() ? CMPI_RC_OK : CMPI_RC_ERR_FAILED, nullptr};
      },
      false);
}

// The same for a method whose failures carry a status of their own: work
// answers {0} when done; any other status fails the job as above and is
// the method's answer, given after ReturnValue 2 (and "Job"), with the
// result left open.
inline CMPIStatus run_under_job(const CMPIBroker *b, const CMPIObjectPath *request,
                                const CMPIResult *result, CMPIArgs *out, const JobMethod &method,
                                const std::function<CMPIStatus()> &check,
                                const std::function<CMPIStatus()> &work) {
  return job_detail::run(
      b, request, result, out, method, check,
      [&](const char *, bool *) {
        return work ? work() : CMPIStatus{CMPI_RC_ERR_FAILED, nullptr};
      },
      true);
}

// The same for a method whose work may go on after the answer: work gets
// the Running job's InstanceID and answers JobWork::kGoesOn once it handed
// the job to something (a thread, a process watcher) that ends it later
// with finish_job; the method then answers ReturnValue 0 and "Job" at once,
// the job still Running.  kDone and kFailed end the job before the answer,
// as the first form does.
inline CMPIStatus run_under_lasting_job(const CMPIBroker *b, const CMPIObjectPath *request,
                                        const CMPIResult *result, CMPIArgs *out,
                                        const JobMethod &method,
                                        const std::function<CMPIStatus()> &check,
                                        const std::function<JobWork(const char *id)> &work) {
  return job_detail::run(
      b, request, result, out, method, check,
      [&](const char *id, bool *goes_on) {
        JobWork w = work ? work(id) : JobWork::kFailed;
        *goes_on = w == JobWork::kGoesOn;
        return CMPIStatus{w == JobWork::kFailed ? CMPI_RC_ERR_FAILED : CMPI_RC_OK, nullptr};
      },
      false);
}

}  // namespace cw
#endif

#endif /* JOBSERVICE_H */
