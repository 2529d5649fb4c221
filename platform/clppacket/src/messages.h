// The requests and replies of the CLP daemon as C++ values, and their
// payloads on the wire (see wire.h for the items).
//
//   request                      payload
//   jobs, errors, sessions,      key text
//   configuration
//   one job                      key text, InstanceID text
//   delete job                   InstanceID text
//   one session                  Name text
//   modify session               ClpSessionRecord, 32-bit change mask
//
//   reply                        payload
//   jobs, errors                 32-bit count, that many jobs
//   one job                      8-bit present flag, the job when present
//   sessions                     32-bit count, that many ClpSessionRecords
//   one session                  8-bit present flag, the record when present
//   configuration                ClpConfig
//   delete job, modify session   nothing
//   refused                      reason text
//
// A job is: InstanceID, ElementName (texts), 16-bit state, TimeBeforeRemoval
// (text), 8-bit details flag and, when set, the details: 16-bit ErrorType,
// three texts, 16-bit PerceivedSeverity and ProbableCause, the error-source
// text, 16-bit ErrorSourceFormat, 32-bit CIMStatusCode.
#ifndef CLPPACKET_MESSAGES_H
#define CLPPACKET_MESSAGES_H

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "clppacket.h"
#include "wire.h"

namespace clpwire {

struct ErrorDetails {
  std::uint16_t error_type = 0;
  Text owning_entity, message_id, message;
  std::uint16_t perceived_severity = 0;
  std::uint16_t probable_cause = 0;
  Text error_source;
  std::uint16_t error_source_format = 0;
  std::int32_t cim_status_code = 0;
};

// A job, or an entry of the error list (identifier in instance_id).
struct Job {
  Text instance_id, element_name;
  std::uint16_t state = 0;
  Text time_before_removal;
  std::optional<ErrorDetails> details;
};

struct Request {
  std::int32_t type = 0;
  std::string key;             // lists, one job
  std::string name;            // one job or delete: InstanceID; one session: Name
  ClpSessionRecord session{};  // modify
  std::uint32_t mask = 0;      // modify
};

struct Reply {
  std::int32_t type = 0;
  bool present = false;                    // one job, one session
  std::vector<Job> jobs;                   // jobs, errors, one job
  std::vector<ClpSessionRecord> sessions;  // sessions, one session
  ClpConfig config{};                      // configuration
  std::string reason;                      // refused
};

std::string encode(const Request &request);
std::string encode(const Reply &reply);

// False when the payload does not have the shape of the type (or has bytes
// left over); an unknown type is malformed too.
bool decode(std::int32_t type, std::string_view payload, Request *request);
bool decode(std::int32_t type, std::string_view payload, Reply *reply);

// Ends every text field of a record that came off the wire with a NUL.
void terminate_texts(ClpSessionRecord *session);
void terminate_texts(ClpConfig *config);

}  // namespace clpwire

#endif  // CLPPACKET_MESSAGES_H
