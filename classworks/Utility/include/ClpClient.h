/*
 * The provider core's client of the CLP server daemon clpshelld: the
 * daemon's jobs and errors as CIM_ConcreteJob and CIM_Error records, beside
 * the providers' own jobs and errors of the temporary store, and the
 * exchange with the daemon that the CLP service classes share.
 *
 * Every operation opens libclppacket and a connection, makes one exchange
 * and closes both before it returns.  A daemon that cannot be reached (no
 * packet library, nothing listening) is not a failure: it simply has no
 * jobs and no errors.  -1 means the exchange itself failed: a function
 * missing from the library, a request that could not be framed or sent, no
 * reply, or a reply of another type than the request's.
 */
#ifndef CLPCLIENT_H
#define CLPCLIENT_H

#include <stddef.h>
#include <stdint.h>

#include "bmc/export.h"
#include "clppacket.h"

BMC_BEGIN_C

/* The class record of CIM_ConcreteJob. */
typedef struct ConcreteJobRecord {
  char InstanceID[64];
  char ElementName[64];
  char Name[64];
  uint16_t JobState;
  char JobStatus[64];
  uint8_t DeleteOnCompletion;
  char TimeBeforeRemoval[64];   /* seconds, decimal */
  int32_t OperationalStatus[8]; /* ended by -1 */
  uint16_t PercentComplete;
} ConcreteJobRecord;

/* The class record of CIM_Error.  The three texts are kept from the CLP
   daemon's error details and are not published. */
typedef struct ErrorRecord {
  uint16_t ErrorType;
  char OwningEntity[256];
  char MessageID[256];
  char Message[256];
  uint16_t PerceivedSeverity;
  uint16_t ProbableCause;
  char ErrorSource[256];
  uint16_t ErrorSourceFormat;
  uint32_t CIMStatusCode;
} ErrorRecord;

/* Appends one ConcreteJobRecord per daemon job to *jobs (*count records),
   with only the InstanceID when keys_only is non-zero.  0, also when the
   daemon is not reachable or memory runs out (nothing appended); -1 when
   the exchange failed. */
BMC_EXPORT int PH_Enum_All_CLP_Jobs(ConcreteJobRecord **jobs, int *count, int keys_only);

/* Asks the daemon for the job of that InstanceID.  0 with *job a new
   record when the daemon has one (the caller frees it, as
   PH_Clean_ConcreteJob does); 0 with *job NULL when it has none or is not
   reachable; -1 when the exchange failed or memory ran out. */
BMC_EXPORT int PH_Get_CLPJob(const char *instance_id, ConcreteJobRecord **job);

/* Deletes a daemon job.  0 when the daemon confirmed or is not reachable;
   -1 otherwise (the daemon refused, or the exchange failed). */
BMC_EXPORT int PH_Delete_CLPJob(const char *instance_id);

/* Appends one ErrorRecord per daemon error to *errors, as
   PH_Enum_All_CLP_Jobs does for jobs.  ErrorSource is the error's
   identifier, the InstanceID of the daemon job that failed. */
BMC_EXPORT int PH_Enum_All_CLP_Error(ErrorRecord **errors, int *count, int keys_only);

/* Fills a job record from a daemon job: texts (63 characters) when the job
   has them, Name "ConcreteJob", DeleteOnCompletion 1, and JobStatus,
   OperationalStatus and PercentComplete from the state. */
BMC_EXPORT void PH_Fill_CLPJob(const ClpJobRecord *job, ConcreteJobRecord *record);

/* Fills the numbers of an error record from a daemon error's details.
   ErrorSourceFormat is the decimal value of the details' error-source
   text (0 when it has none).  Without details nothing is written. */
BMC_EXPORT void PH_Fill_CLP_Error(const ClpJobRecord *entry, ErrorRecord *record);

/* Fills an error record from the details of a daemon job or error: the
   numbers, the three texts and ErrorSource (each when present, 255
   characters).  Without details nothing is written. */
BMC_EXPORT void PH_Fill_Error_Data(const ClpJobRecord *entry, ErrorRecord *record);

BMC_END_C

#ifdef __cplusplus
#include <optional>

static_assert(offsetof(ConcreteJobRecord, JobState) == 192);
static_assert(offsetof(ConcreteJobRecord, JobStatus) == 194);
static_assert(offsetof(ConcreteJobRecord, DeleteOnCompletion) == 258);
static_assert(offsetof(ConcreteJobRecord, TimeBeforeRemoval) == 259);
static_assert(offsetof(ConcreteJobRecord, OperationalStatus) == 324);
static_assert(offsetof(ConcreteJobRecord, PercentComplete) == 356);
static_assert(sizeof(ConcreteJobRecord) == 360);
static_assert(offsetof(ErrorRecord, OwningEntity) == 2);
static_assert(offsetof(ErrorRecord, PerceivedSeverity) == 770);
static_assert(offsetof(ErrorRecord, ErrorSource) == 774);
static_assert(offsetof(ErrorRecord, ErrorSourceFormat) == 1030);
static_assert(offsetof(ErrorRecord, CIMStatusCode) == 1032);
static_assert(sizeof(ErrorRecord) == 1036);

namespace cw::clp {

// How one exchange with the daemon ended.
enum class Outcome {
  kReplied,          // a reply of the expected type is held
  kNoLibrary,        // libclppacket could not be opened: the daemon is not reachable
  kNotConnected,     // SMP_Connect failed: the daemon is not reachable
  kMissingFunction,  // an SMP_* function is missing from the library
  kNotFramed,        // the request function returned no packet
  kNotSent,          // SMP_SendPacket failed
  kNotReceived,      // SMP_RecvPacket failed
  kNoReply,          // SMP_RecvPacket succeeded without a reply
  kWrongType,        // the reply's type is not the expected one
};

inline bool unreachable(Outcome o) {
  return o == Outcome::kNoLibrary || o == Outcome::kNotConnected;
}

// One exchange with clpshelld, in this order: open libclppacket, look up
// SMP_Connect and connect; then (request) look up the request function,
// SMP_SendPacket and SMP_FreePacket, frame, send and free the request, look
// up SMP_RecvPacket and receive the reply.  The destructor frees the reply
// with SMP_FreePacket, closes the connection and closes the library, so the
// reply's data is valid while the Exchange lives.
class Exchange {
 public:
  Exchange();
  ~Exchange();
  Exchange(const Exchange &) = delete;
  Exchange &operator=(const Exchange &) = delete;

  // Frames the request with the library function of that name and type
  // (decltype of the clppacket.h prototype), sends it and receives the
  // reply, which must have the expected type.  The daemon answers one
  // request per connection, so an Exchange makes one request.
  template <class FrameFn, class... Args>
  Outcome request(const char *frame_name, int32_t expected_type, Args... args) {
    if (setup_failure_) return *setup_failure_;
    auto frame = reinterpret_cast<FrameFn>(symbol(frame_name));
    if (!frame || !find_send_and_free()) return Outcome::kMissingFunction;
    return send_and_receive(frame(args...), expected_type);
  }

  // The reply received (of whatever type), else NULL.
  const SmpPacket *reply() const { return reply_; }

  // Hands the reply over to the caller, who frees it with free_reply (it
  // outlives the exchange and the library).
  SmpPacket *take_reply() {
    SmpPacket *reply = reply_;
    reply_ = nullptr;
    return reply;
  }

 private:
  void *symbol(const char *name) const;
  bool find_send_and_free();
  Outcome send_and_receive(SmpPacket *request, int32_t expected_type);

  void *library_ = nullptr;
  int fd_ = -1;
  SmpPacket *reply_ = nullptr;
  int (*send_packet_)(int, const SmpPacket *) = nullptr;
  void (*free_packet_)(SmpPacket *) = nullptr;
  // Why no request can be made (kNoLibrary, kNotConnected,
  // kMissingFunction); empty while one can.
  std::optional<Outcome> setup_failure_;
};

// Frees a reply taken from an exchange, with the packet library's
// SMP_FreePacket; NULL is allowed.
void free_reply(SmpPacket *reply);

}  // namespace cw::clp
#endif

#endif /* CLPCLIENT_H */
