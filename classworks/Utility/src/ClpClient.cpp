// The CLP daemon's jobs and errors as CIM_ConcreteJob and CIM_Error
// records (ClpClient.h).  Each function makes one exchange; a daemon that
// cannot be reached has no jobs and no errors, and only a failed exchange
// gives -1.  The daemon's job is taken as it comes: its InstanceID is not
// compared with the one asked for.

#include "ClpClient.h"

#include <cstdlib>
#include <cstring>

#include "ClassModule.h"

namespace {

using cw::clp::Exchange;
using cw::clp::Outcome;

// No exception may leave an exported function (an allocation inside the
// exchange can throw): it becomes the function's failure value.
template <class F>
int guarded(F body) noexcept {
  try {
    return body();
  } catch (...) {
    // Unwinding destroys the body's Exchange, once constructed, before control arrives here, so
    // its reply, descriptor and library handle are given back on this path too.
    return -1;
  }
}

// A null and an empty InstanceID both count as unnamed. The counting and the filling pass share
// this test so that they agree on the number of records.
bool named(const ClpJobRecord *entry) { return entry->InstanceID && entry->InstanceID[0]; }

// The entries of a list that name an instance.
int named_entries(ClpJobRecord *const *list) {
  // The list is an array of pointers ended by NULL; a null list counts as empty.
  int n = 0;
  for (int i = 0; list && list[i]; ++i) n += named(list[i]) ? 1 : 0;
  return n;
}

// Appends one record per named entry of a job or error list reply.  A
// reply without data, an empty list and a failed allocation all append
// nothing.
template <class Record, class Fill>
void append_entries(const SmpPacket *reply, Record **array, int *count, int keys_only,
                    char *(*key_field)(Record &), std::size_t key_size, Fill fill) {
  // Job and error replies both carry a NULL-ended list of ClpJobRecord pointers. The cast checks
  // nothing, so callers come here only after kReplied has confirmed the packet type.
  auto *list = static_cast<ClpJobRecord *const *>(reply->data);
  const int n = named_entries(list);
  if (n == 0) return;
  Record *record = cw::append_records(array, count, n);
  if (!record) return;
  for (int i = 0; list[i]; ++i) {
    // Must skip exactly what named_entries skipped, because only n records were appended. With the
    // names "a", "" and "b", n is 2 and record advances twice.
    if (!named(list[i])) continue;
    char *key = key_field(*record);
    // An over-long name is cut to key_size - 1 characters. strncpy writes no terminator in that
    // case, hence the next line.
    std::strncpy(key, list[i]->InstanceID, key_size - 1);
    key[key_size - 1] = '\0';
    // With keys_only set, nothing but the key is written to the record here.
    if (!keys_only) fill(list[i], record);
    ++record;
  }
}

}  // namespace

int PH_Enum_All_CLP_Jobs(ConcreteJobRecord **jobs, int *count, int keys_only) {
  if (!jobs || !count) return -1;
  return guarded([&] {
    Exchange exchange;
    Outcome o = exchange.request<decltype(&SMP_Frame_Jobs_Req)>("SMP_Frame_Jobs_Req",
                                                                SMP_JOBS_REPLY, "Key");
    // Tested before the kReplied check, which would otherwise turn an unreachable daemon into -1.
    if (cw::clp::unreachable(o)) return 0;
    if (o != Outcome::kReplied) return -1;
    // The reply belongs to the exchange and is freed when the lambda returns, so whatever the
    // records keep must be copied out here. The sizeof is not evaluated, so *jobs may still be
    // null.
    append_entries<ConcreteJobRecord>(
        exchange.reply(), jobs, count, keys_only,
        [](ConcreteJobRecord &r) -> char * { return r.InstanceID; }, sizeof(jobs[0]->InstanceID),
        PH_Fill_CLPJob);
    return 0;
  });
}

// A return of 0 does not mean a job was found: *job stays null when the daemon is unreachable or
// its reply holds no entry. Otherwise *job is a calloc'd record handed to the caller.
int PH_Get_CLPJob(const char *instance_id, ConcreteJobRecord **job) {
  if (!job) return -1;
  *job = nullptr;
  return guarded([&] {
    Exchange exchange;
    Outcome o = exchange.request<decltype(&SMP_Frame_Job_Req)>("SMP_Frame_Job_Req", SMP_JOB_REPLY,
                                                               "key", instance_id);
    if (cw::clp::unreachable(o)) return 0;
    if (o != Outcome::kReplied) return -1;
    auto *found = static_cast<ClpJobRecord *const *>(exchange.reply()->data);
    if (!found || !*found) return 0;
    // Zeroed memory matters: PH_Fill_CLPJob skips null source texts, and those fields then read as
    // empty.
    auto *record = static_cast<ConcreteJobRecord *>(std::calloc(1, sizeof(ConcreteJobRecord)));
    if (!record) return -1;
    PH_Fill_CLPJob(*found, record);
    *job = record;
    return 0;
  });
}

int PH_Delete_CLPJob(const char *instance_id) {
  return guarded([&] {
    Exchange exchange;
    Outcome o = exchange.request<decltype(&SMP_Frame_DeleteJob_Req)>(
        "SMP_Frame_DeleteJob_Req", SMP_DELETE_JOB_REPLY, instance_id);
    // The reply's type alone decides success; its data is not looked at. An unreachable daemon has
    // no job left to delete and so also gives 0.
    return o == Outcome::kReplied || cw::clp::unreachable(o) ? 0 : -1;
  });
}

int PH_Enum_All_CLP_Error(ErrorRecord **errors, int *count, int keys_only) {
  if (!errors || !count) return -1;
  return guarded([&] {
    Exchange exchange;
    Outcome o = exchange.request<decltype(&SMP_Frame_Error_Req)>("SMP_Frame_Error_Req",
                                                                 SMP_ERRORS_REPLY, "Key");
    if (cw::clp::unreachable(o)) return 0;
    if (o != Outcome::kReplied) return -1;
    append_entries<ErrorRecord>(
        exchange.reply(), errors, count, keys_only,
        [](ErrorRecord &r) -> char * { return r.ErrorSource; }, sizeof(errors[0]->ErrorSource),
        PH_Fill_CLP_Error);
    return 0;
  });
}

void PH_Fill_CLPJob(const ClpJobRecord *job, ConcreteJobRecord *record) {
  if (!job || !record) return;
  if (job->InstanceID) cw::copy_text(record->InstanceID, job->InstanceID);
  if (job->ElementName) cw::copy_text(record->ElementName, job->ElementName);
  cw::copy_text(record->Name, "ConcreteJob");
  record->JobState = job->JobState;
  if (job->TimeBeforeRemoval) cw::copy_text(record->TimeBeforeRemoval, job->TimeBeforeRemoval);
  record->DeleteOnCompletion = 1;
  // Cleared before the switch because the cases set only the first one or two entries and the
  // default sets none.
  cw::clear_list(record->OperationalStatus);
  switch (job->JobState) {
    case 4:
      cw::copy_text(record->JobStatus, "Running");
      record->OperationalStatus[0] = 2;
      // The percentage is derived from the state alone: 50 while running, 100 for either finished
      // state, 0 for other states.
      record->PercentComplete = 50;
      break;
    case 7:
      cw::copy_text(record->JobStatus, "Completed");
      record->OperationalStatus[0] = 17;
      record->OperationalStatus[1] = 2;
      record->PercentComplete = 100;
      break;
    case 10:
      cw::copy_text(record->JobStatus, "Exception");
      record->OperationalStatus[0] = 17;
      record->OperationalStatus[1] = 6;
      record->PercentComplete = 100;
      break;
    default:
      record->JobStatus[0] = '\0';
      record->PercentComplete = 0;
      break;
  }
}

// Fills numeric fields only. ErrorSource is left alone because append_entries has already stored
// the entry's InstanceID there as the record's key.
void PH_Fill_CLP_Error(const ClpJobRecord *entry, ErrorRecord *record) {
  if (!entry || !record || !entry->Details) return;
  const ClpErrorDetails &d = *entry->Details;
  record->ErrorType = d.ErrorType;
  record->PerceivedSeverity = d.PerceivedSeverity;
  record->ProbableCause = d.ProbableCause;
  record->ErrorSourceFormat =
      d.ErrorSource ? static_cast<uint16_t>(std::strtol(d.ErrorSource, nullptr, 10)) : 0;
  record->CIMStatusCode = static_cast<uint32_t>(d.CIMStatusCode);
}

// Unlike PH_Fill_CLP_Error, this also copies the texts, and it overwrites ErrorSource with the one
// from the details. Null texts leave the record's fields as they were.
void PH_Fill_Error_Data(const ClpJobRecord *entry, ErrorRecord *record) {
  if (!entry || !record || !entry->Details) return;
  const ClpErrorDetails &d = *entry->Details;
  record->ErrorType = d.ErrorType;
  if (d.OwningEntity) cw::copy_text(record->OwningEntity, d.OwningEntity);
  if (d.MessageID) cw::copy_text(record->MessageID, d.MessageID);
  if (d.Message) cw::copy_text(record->Message, d.Message);
  record->PerceivedSeverity = d.PerceivedSeverity;
  record->ProbableCause = d.ProbableCause;
  if (d.ErrorSource) cw::copy_text(record->ErrorSource, d.ErrorSource);
  record->ErrorSourceFormat = d.ErrorSourceFormat;
  record->CIMStatusCode = static_cast<uint32_t>(d.CIMStatusCode);
}
