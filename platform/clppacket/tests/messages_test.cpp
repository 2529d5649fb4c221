// The wire payloads: every request and reply survives a round trip, and
// every malformed payload (short, long, lying counts, NUL in texts, bad
// flags, unknown types) is refused rather than half read.

#include "messages.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using namespace clpwire;

// Value-initialised, so fields not set here are zero. The strcpy calls check nothing: names must
// fit the record's Name array.
ClpSessionRecord session_named(const char *name) {
  ClpSessionRecord s{};
  std::strcpy(s.Name, name);
  std::strcpy(s.CurrentDefaultTarget, "/admin1");
  s.KeepTime = 300;
  s.OutputFormat = 2;
  return s;
}

// Leaves element_name and the details' message_id absent, so one job covers a missing text at both
// levels, and uses a negative status code to exercise the signed conversion.
Job failed_job() {
  Job job;
  job.instance_id = "clp-job-2";
  job.element_name = std::nullopt;
  job.state = 10;
  job.time_before_removal = "300";
  ErrorDetails &d = job.details.emplace();
  d.error_type = 4;
  d.owning_entity = "clpshelld";
  d.message = "power cycle refused";
  d.perceived_severity = 3;
  d.probable_cause = 17;
  d.error_source = "2";
  d.error_source_format = 2;
  d.cim_status_code = -1;
  return job;
}

// Fields a type does not send are given as empty strings, because that is what decode fills in;
// the same two comparisons then hold for every row.
TEST(Messages, RequestsRoundTrip) {
  struct Case {
    std::int32_t type;
    const char *key, *name;
  } cases[] = {
      {SMP_JOBS_REQUEST, "Key", ""},
      {SMP_ERRORS_REQUEST, "Key", ""},
      {SMP_SESSIONS_REQUEST, "Key", ""},
      {SMP_CONFIG_REQUEST, "Key", ""},
      {SMP_JOB_REQUEST, "key", "clp-job-1"},
      {SMP_DELETE_JOB_REQUEST, "", "clp-job-\"1\""},
      {SMP_SESSION_REQUEST, "", "CLPProtocolEndpoint*1"},
  };
  for (const auto &c : cases) {
    Request q;
    q.type = c.type;
    q.key = c.key;
    q.name = c.name;
    Request back;
    ASSERT_TRUE(decode(c.type, encode(q), &back)) << c.type;
    EXPECT_EQ(back.key, c.key);
    EXPECT_EQ(back.name, c.name);
  }
  // Tested apart from the table because its payload is a raw record and a mask, not texts.
  Request modify;
  modify.type = SMP_MODIFY_SESSION_REQUEST;
  modify.session = session_named("s1");
  modify.mask = SMP_MODIFY_KEEP_TIME | SMP_MODIFY_OUTPUT_FORMAT;
  Request back;
  ASSERT_TRUE(decode(modify.type, encode(modify), &back));
  EXPECT_STREQ(back.session.Name, "s1");
  EXPECT_EQ(back.session.KeepTime, 300u);
  // The literal pins the combined value of the two change bits, so renumbering either constant in
  // the public header is likely to show up here.
  EXPECT_EQ(back.mask, 10u);
}

// Covers each reply shape without records of its own elsewhere: lists, single items that are
// absent, and replies with no payload. Absent optionals must come back absent, not as empty
// strings.
TEST(Messages, RepliesRoundTrip) {
  Reply jobs;
  jobs.type = SMP_JOBS_REPLY;
  jobs.jobs.push_back(Job{"clp-job-1", "first", 7, "300", std::nullopt});
  jobs.jobs.push_back(failed_job());
  Reply back;
  ASSERT_TRUE(decode(jobs.type, encode(jobs), &back));
  ASSERT_EQ(back.jobs.size(), 2u);
  EXPECT_EQ(back.jobs[0].element_name, "first");
  EXPECT_FALSE(back.jobs[0].details);
  EXPECT_FALSE(back.jobs[1].element_name);
  ASSERT_TRUE(back.jobs[1].details);
  EXPECT_FALSE(back.jobs[1].details->message_id);
  EXPECT_EQ(back.jobs[1].details->message, "power cycle refused");
  EXPECT_EQ(back.jobs[1].details->cim_status_code, -1);

  // The smallest job there is: no text at all, alone in its list.
  Reply bare_list;
  bare_list.type = SMP_JOBS_REPLY;
  // Encodes to three 4-byte "no text" marks, a 2-byte state and a 1-byte flag, 15 bytes in all.
  // That is exactly kMinJob, so get_count computes 15 / 15 = 1 and accepts the count of 1; a
  // larger minimum would wrongly refuse this list.
  bare_list.jobs.push_back(Job{std::nullopt, std::nullopt, 4, std::nullopt, std::nullopt});
  Reply bare_back;
  ASSERT_TRUE(decode(bare_list.type, encode(bare_list), &bare_back));
  ASSERT_EQ(bare_back.jobs.size(), 1u);
  EXPECT_FALSE(bare_back.jobs[0].instance_id);
  EXPECT_EQ(bare_back.jobs[0].state, 4);

  Reply sessions;
  sessions.type = SMP_SESSIONS_REPLY;
  sessions.sessions = {session_named("a"), session_named("b")};
  Reply s_back;
  ASSERT_TRUE(decode(sessions.type, encode(sessions), &s_back));
  ASSERT_EQ(s_back.sessions.size(), 2u);
  EXPECT_STREQ(s_back.sessions[1].Name, "b");

  for (std::int32_t type : {SMP_JOB_REPLY, SMP_SESSION_REPLY}) {
    // A default Reply has present false and empty lists, so the payload is the single flag byte 0.
    Reply none;
    none.type = type;
    Reply n_back;
    ASSERT_TRUE(decode(type, encode(none), &n_back));
    EXPECT_FALSE(n_back.present);
  }
  for (std::int32_t type : {SMP_DELETE_JOB_REPLY, SMP_MODIFY_SESSION_REPLY}) {
    Reply bare;
    bare.type = type;
    // The empty payload is checked on the encoding side too, since decode refuses even one stray
    // byte for these types.
    EXPECT_EQ(encode(bare), "");
    Reply b_back;
    EXPECT_TRUE(decode(type, "", &b_back));
  }
}

// Two jobs with details make the cuts fall in the count, in lengths, inside texts, in integers and
// on the border between the jobs. At that border the first job is whole, yet the count of 2 still
// demands another.
TEST(Messages, EveryTruncationAndTrailingByteIsRefused) {
  Reply jobs;
  jobs.type = SMP_JOBS_REPLY;
  jobs.jobs = {failed_job(), failed_job()};
  std::string full = encode(jobs);
  for (std::size_t n = 0; n < full.size(); ++n) {
    Reply back;
    EXPECT_FALSE(decode(jobs.type, full.substr(0, n), &back)) << "prefix " << n;
  }
  Reply back;
  // Both jobs decode here, so only the final at_end check can refuse the extra byte.
  EXPECT_FALSE(decode(jobs.type, full + "x", &back));
}

TEST(Messages, MalformedPayloads) {
  // Builds counts and text lengths through Writer, so the hand-made payloads have the wire's byte
  // order.
  auto u32 = [](std::uint32_t v) {
    Writer w;
    w.u32(v);
    return w.bytes();
  };
  // Each row should fail at a different check. In the first, nothing is left after the count, so
  // get_count allows 0 / 15 = 0 jobs and refuses before any resize. The short text announces 10
  // bytes and brings 5. The std::string constructors with a length keep the embedded NUL, which a
  // plain literal conversion would cut off.
  struct Case {
    std::int32_t type;
    std::string payload;
    const char *why;
  } cases[] = {
      {SMP_JOBS_REPLY, u32(0xFFFFFFF0u), "count far beyond the payload"},
      {SMP_SESSIONS_REPLY, u32(2) + std::string(836, 'a'), "count beyond the records"},
      {SMP_JOB_REPLY, std::string("\x02", 1), "flag neither 0 nor 1"},
      {SMP_REFUSED_REPLY, u32(10) + "short", "text longer than the payload"},
      {SMP_REFUSED_REPLY, u32(3) + std::string("a\0b", 3), "NUL inside a text"},
      {SMP_CONFIG_REPLY, std::string(99, 'v'), "short configuration"},
      {SMP_JOBS_REQUEST, "", "an even type is no reply"},
      {99, "", "unknown type"},
  };
  for (const auto &c : cases) {
    Reply back;
    EXPECT_FALSE(decode(c.type, c.payload, &back)) << c.why;
  }
  Request q;
  // Both marks are well-formed texts for Reader, so the refusal comes from decode's own demand
  // that a request's key be present.
  EXPECT_FALSE(decode(SMP_JOB_REQUEST, u32(0xFFFFFFFFu) + u32(0xFFFFFFFFu), &q))
      << "absent texts in a request";
  // The type of the last argument picks the overload: with a Request, reply types fall into the
  // default case.
  EXPECT_FALSE(decode(SMP_JOBS_REPLY, "", &q)) << "a reply type is no request";
}

// Fills whole records with one letter so that no text holds a NUL. A length of exactly size - 1
// then shows that the last byte was replaced and those before it kept.
TEST(Messages, RecordTextsAreEndedOnArrival) {
  ClpSessionRecord raw;
  std::memset(&raw, 'x', sizeof raw);
  Writer w;
  // The present flag is written by hand, because the payload of a one-session reply starts with
  // it; the configuration further down has no such flag.
  w.u8(1);
  w.record(raw);
  Reply back;
  ASSERT_TRUE(decode(SMP_SESSION_REPLY, w.bytes(), &back));
  const ClpSessionRecord &s = back.sessions.front();
  EXPECT_EQ(std::strlen(s.Name), sizeof s.Name - 1);
  EXPECT_EQ(std::strlen(s.OutputLanguage), sizeof s.OutputLanguage - 1);
  EXPECT_EQ(std::strlen(s.DisplayOption), sizeof s.DisplayOption - 1);

  ClpConfig config;
  std::memset(&config, 'y', sizeof config);
  Writer c;
  c.record(config);
  Reply c_back;
  ASSERT_TRUE(decode(SMP_CONFIG_REPLY, c.bytes(), &c_back));
  EXPECT_EQ(std::strlen(c_back.config.CLPVersion), sizeof config.CLPVersion - 1);
  EXPECT_EQ(std::strlen(c_back.config.SMMEAddressVersion), sizeof config.SMMEAddressVersion - 1);
}

}  // namespace
