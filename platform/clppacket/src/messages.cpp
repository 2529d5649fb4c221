// Payload encoding and decoding of the CLP daemon's requests and replies
// (messages.h).  Each decoder reads exactly the items its encoder writes.

#include "messages.h"

namespace clpwire {

namespace {

// Overwrites the last byte whatever it holds: a text that fills all N bytes loses its final
// character, a shorter one is unchanged. N is deduced from the array, so a plain pointer does not
// compile here.
template <std::size_t N>
void terminate(char (&field)[N]) {
  field[N - 1] = '\0';
}

// The wire carries no field names or tags, so the order and widths here must match get_job item
// for item; change both together, and kMinJob too when an unconditional item is added.
void put_job(Writer &w, const Job &job) {
  w.text(job.instance_id);
  w.text(job.element_name);
  w.u16(job.state);
  w.text(job.time_before_removal);
  w.u8(job.details ? 1 : 0);
  if (!job.details) return;
  const ErrorDetails &d = *job.details;
  w.u16(d.error_type);
  w.text(d.owning_entity);
  w.text(d.message_id);
  w.text(d.message);
  w.u16(d.perceived_severity);
  w.u16(d.probable_cause);
  w.text(d.error_source);
  w.u16(d.error_source_format);
  w.i32(d.cim_status_code);
}

// Stops at the first item that fails, leaving *job partly filled; the false result travels up
// through decode, whose caller must then ignore the reply.
bool get_job(Reader &r, Job *job) {
  std::uint8_t has_details = 0;
  if (!r.text(&job->instance_id) || !r.text(&job->element_name) || !r.u16(&job->state) ||
      !r.text(&job->time_before_removal) || !r.u8(&has_details) || has_details > 1)
    return false;
  if (!has_details) return true;
  // Details become present before their items are read, so a payload cut inside them leaves them
  // present but incomplete, with false returned.
  ErrorDetails &d = job->details.emplace();
  return r.u16(&d.error_type) && r.text(&d.owning_entity) && r.text(&d.message_id) &&
         r.text(&d.message) && r.u16(&d.perceived_severity) && r.u16(&d.probable_cause) &&
         r.text(&d.error_source) && r.u16(&d.error_source_format) && r.i32(&d.cim_status_code);
}

// A count of items, each at least min_item bytes: a count that cannot fit
// in what is left is malformed (and must not size an allocation).
bool get_count(Reader &r, std::size_t min_item, std::uint32_t *count) {
  // Dividing what is left avoids the overflow that count * min_item could give. The count itself
  // is already consumed: with 30 bytes left and 15 per job, 2 passes and 3 is refused.
  return r.u32(count) && *count <= r.left() / min_item;
}

// Refuses every value but 0 and 1, and leaves *flag untouched on failure.
bool get_flag(Reader &r, bool *flag) {
  std::uint8_t v = 0;
  if (!r.u8(&v) || v > 1) return false;
  *flag = v == 1;
  return true;
}

// The record is copied in as raw bytes, so its texts may lack a NUL until terminate_texts has run;
// session records are decoded through here for that reason.
bool get_session(Reader &r, ClpSessionRecord *session) {
  if (!r.record(session)) return false;
  terminate_texts(session);
  return true;
}

// The smallest encoded job: three absent texts, a state and a flag.
constexpr std::size_t kMinJob = 3 * 4 + 2 + 1;

}  // namespace

// A char array missing from this list would reach C callers without a guaranteed end, so a text
// field added to the record needs its line here.
void terminate_texts(ClpSessionRecord *s) {
  terminate(s->SystemCreationClassName);
  terminate(s->CreationClassName);
  terminate(s->SystemName);
  terminate(s->Name);
  terminate(s->CurrentDefaultTarget);
  terminate(s->OutputLanguage);
  terminate(s->DisplayOption);
}

void terminate_texts(ClpConfig *c) {
  terminate(c->CLPVersion);
  terminate(c->SMMEAddressVersion);
}

// The type is not part of the result; write_frame puts it in front of the payload. An unknown type
// gives an empty payload, not an error. Key and name are plain strings, so an empty one is sent as
// a text of length 0, never as "no text".
std::string encode(const Request &q) {
  Writer w;
  switch (q.type) {
    case SMP_JOBS_REQUEST:
    case SMP_ERRORS_REQUEST:
    case SMP_SESSIONS_REQUEST:
    case SMP_CONFIG_REQUEST:
      w.text(q.key);
      break;
    case SMP_JOB_REQUEST:
      w.text(q.key);
      w.text(q.name);
      break;
    case SMP_DELETE_JOB_REQUEST:
    case SMP_SESSION_REQUEST:
      w.text(q.name);
      break;
    case SMP_MODIFY_SESSION_REQUEST:
      w.record(q.session);
      w.u32(q.mask);
      break;
    default:
      break;
  }
  return w.bytes();
}

// Sets q->type first, and may already have filled session and mask when it returns false, so *q
// counts only after true.
bool decode(std::int32_t type, std::string_view payload, Request *q) {
  Reader r(payload);
  Text key, name;
  bool ok = false;
  q->type = type;
  switch (type) {
    case SMP_JOBS_REQUEST:
    case SMP_ERRORS_REQUEST:
    case SMP_SESSIONS_REQUEST:
    case SMP_CONFIG_REQUEST:
      // The second test asks whether the text is present, not whether it has characters: an empty
      // key passes, a "no text" mark is refused.
      ok = r.text(&key) && key;
      break;
    case SMP_JOB_REQUEST:
      ok = r.text(&key) && key && r.text(&name) && name;
      break;
    case SMP_DELETE_JOB_REQUEST:
    case SMP_SESSION_REQUEST:
      ok = r.text(&name) && name;
      break;
    case SMP_MODIFY_SESSION_REQUEST:
      ok = get_session(r, &q->session) && r.u32(&q->mask);
      break;
    default:
      return false;
  }
  // Left-over bytes refuse the request even when each expected item was read.
  if (!ok || !r.at_end()) return false;
  // A field that the type does not carry comes out as an empty string.
  q->key = key.value_or("");
  q->name = name.value_or("");
  return true;
}

std::string encode(const Reply &p) {
  Writer w;
  switch (p.type) {
    case SMP_JOBS_REPLY:
    case SMP_ERRORS_REPLY:
      w.u32(static_cast<std::uint32_t>(p.jobs.size()));
      for (const Job &job : p.jobs) put_job(w, job);
      break;
    case SMP_JOB_REPLY:
      // The flag is 1 only when there is a job to write, so present with an empty list is sent as
      // absent and front() is never called on an empty vector.
      w.u8(p.present && !p.jobs.empty() ? 1 : 0);
      if (p.present && !p.jobs.empty()) put_job(w, p.jobs.front());
      break;
    case SMP_SESSIONS_REPLY:
      w.u32(static_cast<std::uint32_t>(p.sessions.size()));
      for (const ClpSessionRecord &s : p.sessions) w.record(s);
      break;
    case SMP_SESSION_REPLY:
      w.u8(p.present && !p.sessions.empty() ? 1 : 0);
      if (p.present && !p.sessions.empty()) w.record(p.sessions.front());
      break;
    case SMP_CONFIG_REPLY:
      w.record(p.config);
      break;
    case SMP_REFUSED_REPLY:
      w.text(p.reason);
      break;
    default:  // delete job, modify session: the type says it all
      break;
  }
  return w.bytes();
}

// Expects a fresh Reply: the single-item cases append to jobs or sessions, while readers such as
// reply_packet take the front element.
bool decode(std::int32_t type, std::string_view payload, Reply *p) {
  Reader r(payload);
  p->type = type;
  std::uint32_t count = 0;
  bool ok = false;
  switch (type) {
    case SMP_JOBS_REPLY:
    case SMP_ERRORS_REPLY:
      ok = get_count(r, kMinJob, &count);
      // The vector grows only after get_count has bounded the count by the bytes received, so a
      // tiny payload cannot demand a huge list.
      if (ok) p->jobs.resize(count);
      for (std::uint32_t i = 0; ok && i < count; ++i) ok = get_job(r, &p->jobs[i]);
      break;
    case SMP_JOB_REPLY:
      ok = get_flag(r, &p->present);
      if (ok && p->present) ok = get_job(r, &p->jobs.emplace_back());
      break;
    case SMP_SESSIONS_REPLY:
      ok = get_count(r, sizeof(ClpSessionRecord), &count);
      if (ok) p->sessions.resize(count);
      for (std::uint32_t i = 0; ok && i < count; ++i) ok = get_session(r, &p->sessions[i]);
      break;
    case SMP_SESSION_REPLY:
      ok = get_flag(r, &p->present);
      if (ok && p->present) ok = get_session(r, &p->sessions.emplace_back());
      break;
    case SMP_CONFIG_REPLY:
      ok = r.record(&p->config);
      if (ok) terminate_texts(&p->config);
      break;
    case SMP_REFUSED_REPLY: {
      Text reason;
      ok = r.text(&reason);
      // A "no text" reason is accepted and becomes an empty string, unlike the absent texts of a
      // request.
      p->reason = reason.value_or("");
      break;
    }
    case SMP_DELETE_JOB_REPLY:
    case SMP_MODIFY_SESSION_REPLY:
      // These replies carry no items, so the final at_end check alone decides: an empty payload
      // passes, a single byte is refused.
      ok = true;
      break;
    default:
      return false;
  }
  return ok && r.at_end();
}

}  // namespace clpwire
