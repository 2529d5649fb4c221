// CIM_JobQueue: the one built-in job queue, the CLP service's, scoped to the
// BMC.  Only SystemName is live: it is the BMC's system name, and when that
// cannot be read the enumeration or get fails.

#include <cstdio>

#include "BmcAccess.h"
#include "ClassModule.h"

namespace {

// The first four fields are the key and are set by enumerate_job_queue; the rest are set by
// fill_job_queue. MaxJobsOnQueue is 16 bits wide here but is published as a uint32.
struct JobQueueRecord {
  char SystemCreationClassName[256];
  char CreationClassName[256];
  char SystemName[256];
  char Name[256];
  char ElementName[64];
  char QueueStatusInfo[64];
  uint16_t EnabledState;
  uint16_t RequestedState;
  uint16_t HealthState;
  uint16_t MaxJobsOnQueue;
  uint16_t QueueStatus;
  int32_t OperationalStatus[64];
  uint32_t DefaultJobPriority;
  uint64_t MaxTimeOnQueue;  // days
};
using R = JobQueueRecord;

// The row argument is ignored because every value is a constant. The key fields are not touched,
// so this can run after they are set.
void fill_job_queue(R *r, const void *) {
  cw::copy_text(r->ElementName, "CLP Service");
  cw::copy_text(r->QueueStatusInfo, "Not Defined");
  r->EnabledState = 3;
  r->RequestedState = 5;
  r->HealthState = 0;
  r->MaxJobsOnQueue = 0;
  r->QueueStatus = 0;
  // Cleared first so that the list ends up with the single value 2 and nothing else.
  cw::clear_list(r->OperationalStatus);
  cw::set_list(r->OperationalStatus, "2");
  r->DefaultJobPriority = 0;
  r->MaxTimeOnQueue = 0;
}

// The one record; the BMC's name must be readable.
int enumerate_job_queue(R **array, int *count, int keys_only) {
  // The name is read before a record is appended, so when it cannot be read the caller's array and
  // count are unchanged. The call is given no size; the buffer is as large as the SystemName field
  // it is copied to.
  char system_name[256];
  if (PH_GetSPSystemName(system_name) != 0) return -1;
  R *r = cw::append_records(array, count, 1);
  if (!r) return -1;
  cw::copy_text(r->SystemCreationClassName, "CIM_SPComputerSystem");
  cw::copy_text(r->CreationClassName, "CIM_JobQueue");
  cw::copy_text(r->SystemName, system_name);
  cw::copy_text(r->Name, "CLP Service JobQueue");
  if (!keys_only) fill_job_queue(r, nullptr);
  return 0;
}

constexpr cw::Key<R> kKeys[] = {
    cw::key<&R::SystemCreationClassName>("SystemCreationClassName"),
    cw::key<&R::CreationClassName>("CreationClassName"),
    cw::key<&R::SystemName>("SystemName"),
    cw::key<&R::Name>("Name"),
};

// MaxTimeOnQueue is kept in days and scaled to microseconds on publishing, so one day would be
// 86400000000; the built-in 0 gives a zero interval.
constexpr cw::Property<R> kProperties[] = {
    cw::text<&R::ElementName>("ElementName"),
    cw::text<&R::QueueStatusInfo>("QueueStatusInfo"),
    cw::uint16<&R::QueueStatus>("QueueStatus"),
    cw::uint16<&R::EnabledState>("EnabledState"),
    cw::uint16<&R::RequestedState>("RequestedState"),
    cw::uint16<&R::HealthState>("HealthState"),
    cw::uint32<&R::MaxJobsOnQueue>("MaxJobsOnQueue"),
    cw::uint16_list<&R::OperationalStatus>("OperationalStatus"),
    cw::uint32<&R::DefaultJobPriority>("DefaultJobPriority"),
    cw::interval<&R::MaxTimeOnQueue, cw::kMicrosPerDay>("MaxTimeOnQueue"),
};

// No overrides are given, unlike the job and error classes, so enumerate_job_queue is the one
// place here that produces the record and its keys.
constexpr cw::ClassSpec<R> kJobQueue{
    .cim_class = "CIM_JobQueue",
    .keys = kKeys,
    .properties = kProperties,
    .records = {.enumerate_all = enumerate_job_queue, .fill = fill_job_queue},
};

}  // namespace

CLASS_MODULE(JobQueue, kJobQueue)
