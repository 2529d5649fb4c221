// The SMP_* functions over a socket pair: what the framing functions put on
// the wire, what the C view of each reply looks like, and how receiving
// fails on a broken or hostile peer.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>

#include "clppacket.h"
#include "messages.h"
#include "wire.h"

namespace {

using namespace clpwire;

// These tests join the two ends of a socket pair so that client calls meet real framed bytes
// without a daemon. Requests are framed and sent at the client end and decoded at the server end.
// Replies are encoded at the server end and come back through SMP_RecvPacket as C structures. The
// fixture holds both descriptors and the two round-trip helpers, and the failure test writes raw
// bytes instead. Both ends run on one thread, so a frame has to fit in the socket buffer before
// the other end reads it.
class Pair : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds_), 0); }
  void TearDown() override {
    for (int fd : fds_)
      if (fd >= 0) ::close(fd);
  }
  int client() const { return fds_[0]; }
  int server() const { return fds_[1]; }
  void close_server() {
    ::close(fds_[1]);
    // Marks the end as closed, so that TearDown does not close a descriptor number that may since
    // have been given to something else.
    fds_[1] = -1;
  }

  // Sends the packet from the client end and decodes it at the server end.
  Request carried(SmpPacket *packet) {
    Request q;
    EXPECT_NE(packet, nullptr);
    // EXPECT_NE lets the function go on after a failure, so a null packet has to leave here before
    // it is sent. The caller then compares an empty Request and reports the mismatch.
    if (!packet) return q;
    EXPECT_EQ(SMP_SendPacket(client(), packet), 0);
    // The helper takes over the packet and frees it once it is on the wire, so a caller must not
    // use or free it afterwards.
    SMP_FreePacket(packet);
    std::int32_t type = 0;
    std::string payload;
    EXPECT_TRUE(read_frame(server(), kMaxRequestBody, soon(), &type, &payload));
    EXPECT_TRUE(decode(type, payload, &q));
    return q;
  }
  // Sends the reply from the server end and receives it at the client end.
  SmpPacket *received(const Reply &reply) {
    EXPECT_TRUE(write_frame(server(), reply.type, encode(reply)));
    SmpPacket *packet = nullptr;
    // Receiving has to succeed for every reply passed here, a refusal included. The returned
    // packet belongs to the caller, who frees it.
    EXPECT_EQ(SMP_RecvPacket(client(), &packet), 0);
    return packet;
  }
  // The deadline is an absolute point on the steady clock, so a missing frame fails the test after
  // two seconds instead of hanging it, and a change of the wall clock does not matter.
  static std::chrono::steady_clock::time_point soon() {
    return std::chrono::steady_clock::now() + std::chrono::seconds(2);
  }

  // The -1 values mean not open. GoogleTest runs TearDown even when SetUp fails, and it then finds
  // nothing to close.
  int fds_[2] = {-1, -1};
};

TEST_F(Pair, FramedRequestsCarryTheirArguments) {
  struct Case {
    SmpPacket *packet;
    std::int32_t type;
    const char *key, *name;
  } cases[] = {
      {SMP_Frame_Jobs_Req("Key"), SMP_JOBS_REQUEST, "Key", ""},
      {SMP_Frame_Job_Req("key", "clp-job-7"), SMP_JOB_REQUEST, "key", "clp-job-7"},
      {SMP_Frame_DeleteJob_Req("clp-job-7"), SMP_DELETE_JOB_REQUEST, "", "clp-job-7"},
      {SMP_Frame_Error_Req("Key"), SMP_ERRORS_REQUEST, "Key", ""},
      {SMP_Frame_GAS_Req("Key"), SMP_SESSIONS_REQUEST, "Key", ""},
      {SMP_Frame_GS_Req("session-1"), SMP_SESSION_REQUEST, "", "session-1"},
      {SMP_Frame_CLPConfig_Req("Key"), SMP_CONFIG_REQUEST, "Key", ""},
  };
  // All the packets were framed when the table was built. Each pass sends one and hands it to
  // carried, which frees it, so the table's pointers are stale after the loop.
  for (auto &c : cases) {
    Request q = carried(c.packet);
    EXPECT_EQ(q.type, c.type);
    EXPECT_EQ(q.key, c.key);
    EXPECT_EQ(q.name, c.name);
  }
  ClpSessionRecord session;
  std::memset(&session, 'n', sizeof session);  // texts without their NUL
  Request q = carried(SMP_Frame_MS_Req(&session, 3));
  EXPECT_EQ(q.type, SMP_MODIFY_SESSION_REQUEST);
  EXPECT_EQ(q.mask, 3u);
  // The record was filled with 'n' throughout, so this length shows that the last byte of Name
  // became a NUL on the way and the bytes before it survived. Without that NUL, strlen would run
  // on into the next field.
  EXPECT_EQ(std::strlen(q.session.Name), sizeof session.Name - 1);
}

TEST(Frame, MissingOrOversizedArgumentsFrameNothing) {
  // 70 * 1024 is 71680 characters, which is expected to be more than a request can carry, whether
  // it comes as a key or as a name.
  const std::string huge(70 * 1024, 'k');
  EXPECT_EQ(SMP_Frame_Jobs_Req(nullptr), nullptr);
  // Each argument is left out in turn, so a check on just one of the two would not pass.
  EXPECT_EQ(SMP_Frame_Job_Req("key", nullptr), nullptr);
  EXPECT_EQ(SMP_Frame_Job_Req(nullptr, "clp-job-1"), nullptr);
  EXPECT_EQ(SMP_Frame_DeleteJob_Req(nullptr), nullptr);
  EXPECT_EQ(SMP_Frame_MS_Req(nullptr, 1), nullptr);
  EXPECT_EQ(SMP_Frame_GS_Req(nullptr), nullptr);
  EXPECT_EQ(SMP_Frame_Jobs_Req(huge.c_str()), nullptr);
  EXPECT_EQ(SMP_Frame_DeleteJob_Req(huge.c_str()), nullptr);
  // Freeing null has to do nothing. The test can only show this by not crashing.
  SMP_FreePacket(nullptr);
}

TEST_F(Pair, JobListAsTheProvidersReadIt) {
  Reply reply;
  reply.type = SMP_JOBS_REPLY;
  // The first job has every text but no error, and the second has an error but lacks the optional
  // texts, so both forms of each pointer are seen in one list.
  reply.jobs.push_back(Job{"clp-job-1", "Reset", 7, "300", std::nullopt});
  Job failed{"clp-job-2", std::nullopt, 10, std::nullopt, ErrorDetails{}};
  failed.details->message = "refused";
  failed.details->error_source = "12";
  failed.details->perceived_severity = 6;
  reply.jobs.push_back(failed);
  SmpPacket *packet = received(reply);
  ASSERT_NE(packet, nullptr);
  EXPECT_EQ(packet->type, SMP_JOBS_REPLY);
  // A list arrives as an array of record pointers ended by a NULL, with no count beside it. Two
  // jobs therefore take three slots, and jobs[2] is the end mark.
  auto **jobs = static_cast<ClpJobRecord **>(packet->data);
  ASSERT_NE(jobs, nullptr);
  ASSERT_NE(jobs[0], nullptr);
  ASSERT_NE(jobs[1], nullptr);
  EXPECT_EQ(jobs[2], nullptr);
  EXPECT_STREQ(jobs[0]->InstanceID, "clp-job-1");
  EXPECT_STREQ(jobs[0]->ElementName, "Reset");
  EXPECT_EQ(jobs[0]->JobState, 7);
  EXPECT_STREQ(jobs[0]->TimeBeforeRemoval, "300");
  EXPECT_EQ(jobs[0]->Details, nullptr);
  // An absent text has to arrive as a null pointer and not as an empty string, so readers of the
  // record must check before using it.
  EXPECT_EQ(jobs[1]->ElementName, nullptr);
  EXPECT_EQ(jobs[1]->TimeBeforeRemoval, nullptr);
  ASSERT_NE(jobs[1]->Details, nullptr);
  EXPECT_STREQ(jobs[1]->Details->Message, "refused");
  EXPECT_EQ(jobs[1]->Details->OwningEntity, nullptr);
  EXPECT_STREQ(jobs[1]->Details->ErrorSource, "12");
  EXPECT_EQ(jobs[1]->Details->PerceivedSeverity, 6);
  SMP_FreePacket(packet);
}

TEST_F(Pair, RepliesWithoutData) {
  struct Case {
    std::int32_t type;
    bool data;
  } cases[] = {
      {SMP_JOB_REPLY, false},        {SMP_SESSION_REPLY, false},
      {SMP_DELETE_JOB_REPLY, false}, {SMP_MODIFY_SESSION_REPLY, false},
      {SMP_JOBS_REPLY, true},  // an empty list: an array holding only the NULL end
  };
  // Nothing but the type is set. A job or session that was not found is still a successful
  // receive, and its data is null.
  for (const auto &c : cases) {
    Reply reply;
    reply.type = c.type;
    SmpPacket *packet = received(reply);
    ASSERT_NE(packet, nullptr);
    EXPECT_EQ(packet->type, c.type);
    EXPECT_EQ(packet->data != nullptr, c.data) << c.type;
    if (c.data) {
      EXPECT_EQ(*static_cast<ClpJobRecord **>(packet->data), nullptr);
    }
    SMP_FreePacket(packet);
  }
}

TEST_F(Pair, SessionsConfigurationAndRefusal) {
  Reply sessions;
  sessions.type = SMP_SESSIONS_REPLY;
  ClpSessionRecord s{};
  std::strcpy(s.Name, "CLPProtocolEndpoint*1");
  sessions.sessions = {s};
  SmpPacket *packet = received(sessions);
  ASSERT_NE(packet, nullptr);
  auto **list = static_cast<ClpSessionRecord **>(packet->data);
  EXPECT_STREQ(list[0]->Name, "CLPProtocolEndpoint*1");
  EXPECT_EQ(list[1], nullptr);
  SMP_FreePacket(packet);

  Reply one;
  one.type = SMP_SESSION_REPLY;
  // A single-session reply uses the same sessions vector as a list, and this flag says that a
  // record is there.
  one.present = true;
  one.sessions = {s};
  packet = received(one);
  ASSERT_NE(packet, nullptr);
  // Here data points at the record itself, while the list reply above has an array of pointers.
  // The packet's type decides which cast is right.
  EXPECT_STREQ(static_cast<ClpSessionRecord *>(packet->data)->Name, "CLPProtocolEndpoint*1");
  SMP_FreePacket(packet);

  Reply config;
  config.type = SMP_CONFIG_REPLY;
  config.config.MaxConnections = 4;
  std::strcpy(config.config.CLPVersion, "1.0.2");
  packet = received(config);
  ASSERT_NE(packet, nullptr);
  EXPECT_EQ(static_cast<ClpConfig *>(packet->data)->MaxConnections, 4);
  EXPECT_STREQ(static_cast<ClpConfig *>(packet->data)->CLPVersion, "1.0.2");
  SMP_FreePacket(packet);

  Reply refused;
  refused.type = SMP_REFUSED_REPLY;
  refused.reason = "no such job";
  packet = received(refused);
  ASSERT_NE(packet, nullptr);
  // A refusal is received with result 0 and its reason as a C string, so a caller has to look at
  // the type to tell it from an answer.
  EXPECT_STREQ(static_cast<char *>(packet->data), "no such job");
  SMP_FreePacket(packet);
}

TEST_F(Pair, ReceiveFailures) {
  // Sends bytes without write_frame, which makes broken framing possible. The lengths are passed
  // explicitly because a string literal with NUL bytes would otherwise be cut at the first one.
  auto raw = [&](const std::string &bytes) {
    ASSERT_EQ(::send(server(), bytes.data(), bytes.size(), 0), static_cast<ssize_t>(bytes.size()));
  };
  auto refuses = [&](const char *why) {
    // A non-null start value proves that a failed receive sets the pointer to null and does not
    // merely leave it alone.
    SmpPacket *packet = reinterpret_cast<SmpPacket *>(0x1);
    EXPECT_EQ(SMP_RecvPacket(client(), &packet), -1) << why;
    EXPECT_EQ(packet, nullptr) << why;
  };
  // The length is little-endian, so these four bytes announce 0x7fffffff, or 2147483647, bytes of
  // body.
  raw(std::string("\xff\xff\xff\x7f", 4));
  refuses("a length beyond the reply limit");
  // Every case starts on a new pair, because bytes left over from a refused frame would be read as
  // the start of the next one.
  TearDown();
  SetUp();
  // The length says 2 and two bytes follow, so the frame is complete, but a type takes four.
  raw(std::string("\x02\0\0\0\x03\0", 6));
  refuses("a body too short to hold its type");
  TearDown();
  SetUp();
  Request request;
  request.type = SMP_JOBS_REQUEST;
  request.key = "Key";
  // This frame is well formed, so what gets refused is its type and not its framing.
  ASSERT_TRUE(write_frame(server(), SMP_JOBS_REQUEST, encode(request)));
  refuses("a request where a reply belongs");
  TearDown();
  SetUp();
  // The flag byte 1 promises a job, and the payload ends right after it.
  ASSERT_TRUE(write_frame(server(), SMP_JOB_REPLY, std::string("\x01", 1)));
  refuses("a job flag without the job");
  TearDown();
  SetUp();
  // The header promises 16 bytes and none follow. Closing the server end then gives the client an
  // end of stream in place of the body.
  raw(std::string("\x10\0\0\0", 4));
  close_server();
  refuses("the peer closed mid-frame");
  EXPECT_EQ(SMP_RecvPacket(-1, nullptr), -1);
  EXPECT_EQ(SMP_SendPacket(-1, nullptr), -1);
}

TEST(Connect, NoDaemonOrUnusableRoot) {
  std::string pattern = "/tmp/clppacket-XXXXXX";
  // mkdtemp replaces the X characters in the string's own buffer, so pattern holds the real folder
  // name from here on. The folder is new and empty, so no daemon's socket can be in it.
  ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
  ::setenv("BMC_SYSROOT", pattern.c_str(), 1);
  // Any value other than -1 would do. It shows that a failed connect overwrites the caller's
  // descriptor.
  int fd = 5;
  EXPECT_EQ(SMP_Connect(&fd), -1);
  EXPECT_EQ(fd, -1);
  // The template has 21 characters, so the root is 21 + 1 + 120 = 142 long, already more than the
  // 108 bytes a Unix socket address has for its path on Linux.
  std::string deep = pattern + "/" + std::string(120, 'd');
  ::setenv("BMC_SYSROOT", deep.c_str(), 1);
  fd = 5;
  EXPECT_EQ(SMP_Connect(&fd), -1);
  EXPECT_EQ(fd, -1);
  EXPECT_EQ(SMP_Connect(nullptr), -1);
  ::unsetenv("BMC_SYSROOT");
  ::rmdir(pattern.c_str());
}

}  // namespace
