// Lays out requests and replies as SmpPacket blocks (packet.h).
//
// Every layout is planned twice with the same sequence of region requests:
// once to measure the block, once to place the regions in the allocated
// block.  Fixed records come first, texts last, each region aligned for its
// type.

#include "packet.h"

#include <cstdlib>
#include <cstring>
#include <optional>
#include <utility>

namespace clpwire {

namespace {

// Hands out consecutive aligned regions of a block; without a block it only
// measures (and hands out nullptr).
class Bump {
 public:
  Bump() = default;
  explicit Bump(unsigned char *base) : base_(base) {}
  template <class T>
  T *take(std::size_t n) {
    used_ = (used_ + alignof(T) - 1) / alignof(T) * alignof(T);
    T *p = base_ ? reinterpret_cast<T *>(base_ + used_) : nullptr;
    used_ += n * sizeof(T);
    return p;
  }
  std::size_t used() const { return used_; }

 private:
  unsigned char *base_ = nullptr;
  std::size_t used_ = 0;
};

// Copies texts one after another into the text region.
class TextPool {
 public:
  explicit TextPool(char *next) : next_(next) {}
  const char *put(const Text &t) {
    if (!t) return nullptr;
    char *out = next_;
    std::memcpy(out, t->data(), t->size());
    out[t->size()] = '\0';
    next_ += t->size() + 1;
    return out;
  }

 private:
  char *next_;
};

std::size_t bytes_of(const Text &t) { return t ? t->size() + 1 : 0; }

std::size_t text_bytes(const Job &job) {
  std::size_t n =
      bytes_of(job.instance_id) + bytes_of(job.element_name) + bytes_of(job.time_before_removal);
  if (job.details)
    n += bytes_of(job.details->owning_entity) + bytes_of(job.details->message_id) +
         bytes_of(job.details->message) + bytes_of(job.details->error_source);
  return n;
}

// Plans the block twice (see the file comment); the plan's first region
// must be the SmpPacket.  Returns the placed regions, or nothing when memory
// runs out.
template <class Plan>
auto place(Plan plan) -> std::optional<decltype(plan(std::declval<Bump &>()))> {
  Bump measure;
  plan(measure);
  auto *block = static_cast<unsigned char *>(std::calloc(1, measure.used()));
  if (!block) return std::nullopt;
  Bump real(block);
  auto regions = plan(real);
  regions.head->length = static_cast<std::uint32_t>(measure.used() - sizeof(SmpPacket));
  return regions;
}

SmpPacket *job_list_packet(const Reply &reply) {
  struct Regions {
    SmpPacket *head;
    ClpJobRecord **pointers;
    ClpJobRecord *records;
    ClpErrorDetails *details;
    char *texts;
  };
  const auto &jobs = reply.jobs;
  std::size_t with_details = 0, texts = 0;
  for (const Job &job : jobs) {
    with_details += job.details ? 1 : 0;
    texts += text_bytes(job);
  }
  auto placed = place([&](Bump &b) {
    return Regions{b.take<SmpPacket>(1), b.take<ClpJobRecord *>(jobs.size() + 1),
                   b.take<ClpJobRecord>(jobs.size()), b.take<ClpErrorDetails>(with_details),
                   b.take<char>(texts)};
  });
  if (!placed) return nullptr;
  Regions &r = *placed;
  TextPool pool(r.texts);
  ClpErrorDetails *next_details = r.details;
  for (std::size_t i = 0; i < jobs.size(); ++i) {
    const Job &job = jobs[i];
    ClpJobRecord &out = r.records[i];
    out.InstanceID = pool.put(job.instance_id);
    out.ElementName = pool.put(job.element_name);
    out.JobState = job.state;
    out.TimeBeforeRemoval = pool.put(job.time_before_removal);
    if (job.details) {
      const ErrorDetails &d = *job.details;
      ClpErrorDetails &cd = *next_details++;
      cd.ErrorType = d.error_type;
      cd.OwningEntity = pool.put(d.owning_entity);
      cd.MessageID = pool.put(d.message_id);
      cd.Message = pool.put(d.message);
      cd.PerceivedSeverity = d.perceived_severity;
      cd.ProbableCause = d.probable_cause;
      cd.ErrorSource = pool.put(d.error_source);
      cd.ErrorSourceFormat = d.error_source_format;
      cd.CIMStatusCode = d.cim_status_code;
      out.Details = &cd;
    }
    r.pointers[i] = &out;
  }
  r.pointers[jobs.size()] = nullptr;
  r.head->type = reply.type;
  r.head->data = r.pointers;
  return r.head;
}

SmpPacket *session_list_packet(const Reply &reply) {
  struct Regions {
    SmpPacket *head;
    ClpSessionRecord **pointers;
    ClpSessionRecord *records;
  };
  const auto &sessions = reply.sessions;
  auto placed = place([&](Bump &b) {
    return Regions{b.take<SmpPacket>(1), b.take<ClpSessionRecord *>(sessions.size() + 1),
                   b.take<ClpSessionRecord>(sessions.size())};
  });
  if (!placed) return nullptr;
  Regions &r = *placed;
  for (std::size_t i = 0; i < sessions.size(); ++i) {
    r.records[i] = sessions[i];
    r.pointers[i] = &r.records[i];
  }
  r.pointers[sessions.size()] = nullptr;
  r.head->type = reply.type;
  r.head->data = r.pointers;
  return r.head;
}

// A reply whose data is one fixed record (or nothing when record is null).
template <class Record>
SmpPacket *single_record_packet(std::int32_t type, const Record *record) {
  struct Regions {
    SmpPacket *head;
    Record *record;
  };
  auto placed = place([&](Bump &b) {
    return Regions{b.take<SmpPacket>(1), b.take<Record>(record ? 1 : 0)};
  });
  if (!placed) return nullptr;
  Regions &r = *placed;
  r.head->type = type;
  if (record) {
    *r.record = *record;
    r.head->data = r.record;
  }
  return r.head;
}

// A packet whose data is bytes (a request's payload, or a NUL-ended text).
SmpPacket *bytes_packet(std::int32_t type, std::string_view bytes, bool as_text) {
  struct Regions {
    SmpPacket *head;
    char *bytes;
  };
  const std::size_t n = bytes.size() + (as_text ? 1 : 0);
  auto placed = place([&](Bump &b) { return Regions{b.take<SmpPacket>(1), b.take<char>(n)}; });
  if (!placed) return nullptr;
  Regions &r = *placed;
  std::memcpy(r.bytes, bytes.data(), bytes.size());
  r.head->type = type;
  r.head->data = n ? r.bytes : nullptr;
  return r.head;
}

}  // namespace

SmpPacket *request_packet(std::int32_t type, std::string_view payload) {
  return bytes_packet(type, payload, false);
}

SmpPacket *reply_packet(const Reply &reply) {
  switch (reply.type) {
    case SMP_JOBS_REPLY:
    case SMP_ERRORS_REPLY:
      return job_list_packet(reply);
    case SMP_JOB_REPLY:
      if (!reply.present || reply.jobs.empty())
        return single_record_packet<ClpJobRecord>(reply.type, nullptr);
      return job_list_packet(reply);
    case SMP_SESSIONS_REPLY:
      return session_list_packet(reply);
    case SMP_SESSION_REPLY:
      return single_record_packet(
          reply.type, reply.present && !reply.sessions.empty() ? &reply.sessions.front() : nullptr);
    case SMP_CONFIG_REPLY:
      return single_record_packet(reply.type, &reply.config);
    case SMP_REFUSED_REPLY:
      return bytes_packet(reply.type, reply.reason, true);
    default:
      return single_record_packet<ClpConfig>(reply.type, nullptr);
  }
}

}  // namespace clpwire
