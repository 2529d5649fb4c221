// clpshelld as a process on a temporary root: start and stop, one instance
// per root, fixture errors, and every request the providers make.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "clp_testkit.h"
#include "clppacket.h"
#include "wire.h"

namespace {

namespace fs = std::filesystem;
using clptest::Daemon;
using clptest::TempRoot;

struct PacketFree {
  void operator()(SmpPacket *p) const { SMP_FreePacket(p); }
};
using Packet = std::unique_ptr<SmpPacket, PacketFree>;

// One exchange with the daemon of the current root; nullptr when any step
// failed.
Packet exchange(SmpPacket *request) {
  // The request belongs to this function from the call on: it is freed whether or not the
  // connection succeeds, so callers can pass a freshly framed packet inline and must not touch it
  // afterwards.
  int fd = -1;
  if (SMP_Connect(&fd) != 0) {
    SMP_FreePacket(request);
    return nullptr;
  }
  int sent = SMP_SendPacket(fd, request);
  SMP_FreePacket(request);
  // Stays null when the send or the receive fails, and the Packet returned is then false. Callers
  // therefore assert the Packet itself before they look at its type or data.
  SmpPacket *reply = nullptr;
  if (sent == 0) SMP_RecvPacket(fd, &reply);
  ::close(fd);
  return Packet(reply);
}

// Reads the data of the jobs, errors and one-job replies. The two lists end with a null pointer
// instead of carrying a count, so the tests check the entry after the last one as well. The data
// itself must not be null when the result is dereferenced.
ClpJobRecord **jobs_of(const Packet &p) { return static_cast<ClpJobRecord **>(p->data); }

class Running : public ::testing::Test {
 protected:
  // Members are built in this order and destroyed in reverse: the root exists before the daemon
  // starts on it, and the daemon is stopped before the root goes away. Swapping the two lines
  // would break both.
  TempRoot root_{"clpd"};
  Daemon daemon_{root_.path(), clptest::default_fixture()};
};

TEST_F(Running, ServesTheFixture) {
  ASSERT_TRUE(daemon_.ready());
  Packet jobs = exchange(SMP_Frame_Jobs_Req("Key"));
  ASSERT_TRUE(jobs);
  EXPECT_EQ(jobs->type, SMP_JOBS_REPLY);
  ClpJobRecord **list = jobs_of(jobs);
  ASSERT_NE(list[0], nullptr);
  ASSERT_NE(list[1], nullptr);
  EXPECT_EQ(list[2], nullptr);
  EXPECT_STREQ(list[0]->InstanceID, "clp-job-1");
  EXPECT_EQ(list[0]->JobState, 7);
  // Only the failed job carries details. The first job has none, so its pointer must be null, not
  // an empty record.
  EXPECT_EQ(list[0]->Details, nullptr);
  EXPECT_EQ(list[1]->JobState, 10);
  ASSERT_NE(list[1]->Details, nullptr);
  EXPECT_STREQ(list[1]->Details->MessageID, "CLP0003");

  Packet errors = exchange(SMP_Frame_Error_Req("Key"));
  ASSERT_TRUE(errors);
  EXPECT_EQ(errors->type, SMP_ERRORS_REPLY);
  ClpJobRecord **entries = jobs_of(errors);
  ASSERT_NE(entries[0], nullptr);
  EXPECT_EQ(entries[1], nullptr);
  EXPECT_STREQ(entries[0]->InstanceID, "clp-job-2");
  // The error list reuses the job record but fills in just the InstanceID and the details; the
  // other text pointers, such as this one, stay null.
  EXPECT_EQ(entries[0]->ElementName, nullptr);
  ASSERT_NE(entries[0]->Details, nullptr);
  EXPECT_EQ(entries[0]->Details->CIMStatusCode, 1);

  Packet config = exchange(SMP_Frame_CLPConfig_Req("Key"));
  ASSERT_TRUE(config);
  EXPECT_EQ(config->type, SMP_CONFIG_REPLY);
  auto *c = static_cast<ClpConfig *>(config->data);
  EXPECT_EQ(c->MaxConnections, 4);
  EXPECT_STREQ(c->CLPVersion, "1.0.0");
  EXPECT_STREQ(c->SMMEAddressVersion, "1.0.0");

  Packet sessions = exchange(SMP_Frame_GAS_Req("Key"));
  ASSERT_TRUE(sessions);
  EXPECT_EQ(sessions->type, SMP_SESSIONS_REPLY);
  auto **s = static_cast<ClpSessionRecord **>(sessions->data);
  ASSERT_NE(s[0], nullptr);
  EXPECT_EQ(s[1], nullptr);
  EXPECT_STREQ(s[0]->SystemCreationClassName, "CIM_SPComputerSystem");
  EXPECT_STREQ(s[0]->OutputLanguage, "eng");
  // 4294967295 is the largest 32-bit unsigned value. It would come back as something else if the
  // fixture reader or the wire format went through a signed 32-bit number.
  EXPECT_EQ(s[0]->OutputCount, 4294967295u);
}

TEST_F(Running, OneJobAndOneSession) {
  ASSERT_TRUE(daemon_.ready());
  Packet job = exchange(SMP_Frame_Job_Req("key", "clp-job-2"));
  ASSERT_TRUE(job);
  EXPECT_EQ(job->type, SMP_JOB_REPLY);
  ASSERT_NE(job->data, nullptr);
  // The data of a one-job reply points to a pointer to the record, hence the extra dereference. A
  // session reply, read further down, points straight at its record.
  EXPECT_STREQ((*jobs_of(job))->InstanceID, "clp-job-2");
  Packet none = exchange(SMP_Frame_Job_Req("key", "clp-job-9"));
  ASSERT_TRUE(none);
  // Asking for an unknown job is not an error: the reply has its normal type and null data.
  // Deleting an unknown job, by contrast, is refused.
  EXPECT_EQ(none->type, SMP_JOB_REPLY);
  EXPECT_EQ(none->data, nullptr);

  const char *name = "CLPProtocolEndpoint*192.168.0.120-22*192.168.0.50-51234";
  Packet session = exchange(SMP_Frame_GS_Req(name));
  ASSERT_TRUE(session);
  EXPECT_EQ(session->type, SMP_SESSION_REPLY);
  ASSERT_NE(session->data, nullptr);
  EXPECT_STREQ(static_cast<ClpSessionRecord *>(session->data)->CurrentDefaultTarget, "/admin1");
  Packet ended = exchange(SMP_Frame_GS_Req("CLPProtocolEndpoint*ended"));
  ASSERT_TRUE(ended);
  EXPECT_EQ(ended->data, nullptr);
}

TEST_F(Running, ModifyAppliesOnlyFlaggedFields) {
  ASSERT_TRUE(daemon_.ready());
  const char *name = "CLPProtocolEndpoint*192.168.0.120-22*192.168.0.50-51234";
  // The cases run in order against one daemon, so each expects what the earlier ones left behind.
  // The first changes nothing (300 and 2 remain), the second sets target and keep time, and the
  // third changes the output format alone, from 2 to 5. Reordering them would make the expected
  // values wrong.
  struct Case {
    std::uint32_t mask;
    const char *target;
    std::uint32_t keep_time, output_format;
  } cases[] = {
      {4, "/admin1", 300, 2},  // a bit the daemon does not use
      {SMP_MODIFY_DEFAULT_TARGET | SMP_MODIFY_KEEP_TIME, "/admin1/system1", 60, 2},
      {SMP_MODIFY_OUTPUT_FORMAT, "/admin1/system1", 60, 5},
  };
  for (const auto &c : cases) {
    // Each request carries new values in all three fields, whatever its mask. A field that keeps
    // its old value afterwards therefore shows that the mask was obeyed.
    ClpSessionRecord change{};
    std::strcpy(change.Name, name);
    std::strcpy(change.CurrentDefaultTarget, "/admin1/system1");
    change.KeepTime = 60;
    change.OutputFormat = 5;
    Packet reply = exchange(SMP_Frame_MS_Req(&change, c.mask));
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->type, SMP_MODIFY_SESSION_REPLY);
    // The session is read back in a second exchange, because the reply type alone says only that
    // the request was served, not which fields changed.
    Packet now = exchange(SMP_Frame_GS_Req(name));
    ASSERT_TRUE(now && now->data);
    auto *s = static_cast<ClpSessionRecord *>(now->data);
    EXPECT_STREQ(s->CurrentDefaultTarget, c.target) << "mask " << c.mask;
    EXPECT_EQ(s->KeepTime, c.keep_time) << "mask " << c.mask;
    EXPECT_EQ(s->OutputFormat, c.output_format) << "mask " << c.mask;
  }
  ClpSessionRecord gone{};
  std::strcpy(gone.Name, "CLPProtocolEndpoint*ended");
  Packet refused = exchange(SMP_Frame_MS_Req(&gone, SMP_MODIFY_KEEP_TIME));
  ASSERT_TRUE(refused);
  // Modifying a session that does not exist is refused, while reading the same name in the test
  // above gives a normal reply with null data.
  EXPECT_EQ(refused->type, SMP_REFUSED_REPLY);
}

TEST_F(Running, DeleteJobKeepsItsError) {
  ASSERT_TRUE(daemon_.ready());
  Packet deleted = exchange(SMP_Frame_DeleteJob_Req("clp-job-2"));
  ASSERT_TRUE(deleted);
  EXPECT_EQ(deleted->type, SMP_DELETE_JOB_REPLY);
  // The second delete shows that the first one really removed the job. A refusal carries its
  // reason as text in the data.
  Packet again = exchange(SMP_Frame_DeleteJob_Req("clp-job-2"));
  ASSERT_TRUE(again);
  EXPECT_EQ(again->type, SMP_REFUSED_REPLY);
  EXPECT_STREQ(static_cast<char *>(again->data), "no such job");
  Packet jobs = exchange(SMP_Frame_Jobs_Req("Key"));
  ASSERT_TRUE(jobs);
  EXPECT_STREQ(jobs_of(jobs)[0]->InstanceID, "clp-job-1");
  EXPECT_EQ(jobs_of(jobs)[1], nullptr);
  Packet errors = exchange(SMP_Frame_Error_Req("Key"));
  ASSERT_TRUE(errors);
  // The error entry is stored apart from the job, so it must still be listed although its job is
  // gone from the list checked above.
  EXPECT_STREQ(jobs_of(errors)[0]->InstanceID, "clp-job-2");
}

// The daemon's state lives in the root: a job deleted and a session
// changed stay so when the daemon starts again from the root's file, and
// the deleted job's error is still listed.
TEST(Daemon, ChangesOutliveARestart) {
  TempRoot root("clpd");
  // The daemon works on a copy inside the root, because that file is both what it starts from and
  // where it keeps changes. Starting the second daemon from the default fixture would bring the
  // old state back.
  fs::copy_file(clptest::default_fixture(), root.at("/conf/clpshelld.json"));
  const std::string state = root.at("/conf/clpshelld.json").string();
  const char *name = "CLPProtocolEndpoint*192.168.0.120-22*192.168.0.50-51234";
  {
    // The inner scope ends the first daemon before the second starts; while it still held the
    // root's lock, the second would exit at once.
    Daemon daemon(root.path(), state);
    ASSERT_TRUE(daemon.ready());
    Packet deleted = exchange(SMP_Frame_DeleteJob_Req("clp-job-2"));
    ASSERT_TRUE(deleted);
    EXPECT_EQ(deleted->type, SMP_DELETE_JOB_REPLY);
    ClpSessionRecord change{};
    std::strcpy(change.Name, name);
    // Fills the field to its last byte, so the text reaches the daemon unterminated. After the
    // restart exactly 255 characters are expected back, as a properly terminated string.
    std::memset(change.CurrentDefaultTarget, 'T', sizeof change.CurrentDefaultTarget);  // no NUL
    change.KeepTime = 77;
    Packet modified =
        exchange(SMP_Frame_MS_Req(&change, SMP_MODIFY_DEFAULT_TARGET | SMP_MODIFY_KEEP_TIME));
    ASSERT_TRUE(modified);
    EXPECT_EQ(modified->type, SMP_MODIFY_SESSION_REPLY);
    EXPECT_EQ(daemon.stop(), 0);
  }
  Daemon again(root.path(), state);
  ASSERT_TRUE(again.ready());
  Packet jobs = exchange(SMP_Frame_Jobs_Req("Key"));
  ASSERT_TRUE(jobs);
  EXPECT_STREQ(jobs_of(jobs)[0]->InstanceID, "clp-job-1");
  EXPECT_EQ(jobs_of(jobs)[1], nullptr) << "the deleted job stays deleted";
  Packet errors = exchange(SMP_Frame_Error_Req("Key"));
  ASSERT_TRUE(errors);
  ASSERT_NE(jobs_of(errors)[0], nullptr);
  EXPECT_STREQ(jobs_of(errors)[0]->InstanceID, "clp-job-2");
  ASSERT_NE(jobs_of(errors)[0]->Details, nullptr);
  EXPECT_STREQ(jobs_of(errors)[0]->Details->MessageID, "CLP0003");
  Packet session = exchange(SMP_Frame_GS_Req(name));
  ASSERT_TRUE(session && session->data);
  auto *s = static_cast<ClpSessionRecord *>(session->data);
  EXPECT_EQ(s->KeepTime, 77u);
  EXPECT_EQ(std::string(s->CurrentDefaultTarget), std::string(255, 'T'));
  // This field was not in the mask, so it must come through both the change and the trip through
  // the saved file unaltered, even at the largest 32-bit value.
  EXPECT_EQ(s->OutputCount, 4294967295u);
}

// A change that cannot be kept is refused and not made.
TEST(Daemon, AChangeThatCannotBeKeptIsRefused) {
  TempRoot root("clpd");
  // A directory with the new file's name makes opening it for writing fail for every user.
  // Removing write permission would not do, since root ignores permission bits.
  fs::create_directories(root.at("/conf/clpshelld.json.new"));  // in the way of the new file
  Daemon daemon(root.path(), clptest::default_fixture());
  ASSERT_TRUE(daemon.ready());
  Packet refused = exchange(SMP_Frame_DeleteJob_Req("clp-job-1"));
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->type, SMP_REFUSED_REPLY);
  // Only the fixed part of the message is looked for, so the rest of the text can vary.
  EXPECT_NE(std::string(static_cast<char *>(refused->data)).find("could not be kept"),
            std::string::npos);
  Packet jobs = exchange(SMP_Frame_Jobs_Req("Key"));
  ASSERT_TRUE(jobs);
  // The job must still be listed: a refusal that had already removed it from memory would leave
  // the daemon and its file in disagreement.
  EXPECT_STREQ(jobs_of(jobs)[0]->InstanceID, "clp-job-1");
}

TEST_F(Running, MalformedRequestIsRefused) {
  ASSERT_TRUE(daemon_.ready());
  int fd = -1;
  ASSERT_EQ(SMP_Connect(&fd), 0);
  // Writes the frame by hand, since the SMP_Frame functions build only well-formed requests. The
  // length 6 is given explicitly because the body contains zero bytes, and a string built from the
  // bare literal would end at the first of them.
  ASSERT_TRUE(clpwire::write_frame(fd, SMP_JOB_REQUEST, std::string("\x03\0\0\0ke", 6)));
  SmpPacket *reply = nullptr;
  ASSERT_EQ(SMP_RecvPacket(fd, &reply), 0);
  // Takes ownership of the raw reply, which is then freed however the test ends.
  Packet held(reply);
  ::close(fd);
  EXPECT_EQ(held->type, SMP_REFUSED_REPLY);
  EXPECT_STREQ(static_cast<char *>(held->data), "malformed request");
  // The daemon still serves.
  EXPECT_TRUE(exchange(SMP_Frame_Jobs_Req("Key")));
}

TEST_F(Running, SocketIsPrivateAndRemovedOnStop) {
  ASSERT_TRUE(daemon_.ready());
  fs::path socket = root_.at("/var/run/clpshelld.sock");
  struct stat st {};
  ASSERT_EQ(::stat(socket.c_str(), &st), 0);
  EXPECT_TRUE(S_ISSOCK(st.st_mode));
  // The mask drops the file type bits, which st_mode holds beside the permissions. What remains
  // must be read and write for the owner and nothing for others.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_TRUE(fs::exists(root_.at("/var/run/clpshelld.pid")));
  EXPECT_EQ(daemon_.stop(), 0);
  EXPECT_FALSE(fs::exists(socket));
  EXPECT_FALSE(fs::exists(root_.at("/var/run/clpshelld.pid")));
  int fd = 0;
  // With the socket file gone a client must fail at once instead of waiting for a daemon.
  EXPECT_EQ(SMP_Connect(&fd), -1);
}

TEST_F(Running, SecondInstanceIsRefused) {
  ASSERT_TRUE(daemon_.ready());
  Daemon second(root_.path(), clptest::default_fixture());
  // The first daemon's socket does accept connections here. The second still counts as not ready,
  // because readiness also requires its own pid in the lock file.
  EXPECT_FALSE(second.ready());
  // Status 2 stands for a root already in use, and 1 for a fixture that cannot be loaded, so the
  // two refusals can be told apart.
  EXPECT_EQ(second.wait_exit(), 2);
  EXPECT_TRUE(exchange(SMP_Frame_Jobs_Req("Key"))) << "the first daemon keeps serving";
}

TEST(Daemon, StaleSocketFileIsReplacedAndSigintStops) {
  TempRoot root("clpd");
  // Binding a Unix socket fails when its path already exists, even as a plain file, so the daemon
  // has to clear the path first. No pid file is written here, so nothing holds the lock.
  root.write("/var/run/clpshelld.sock", "left behind by a daemon that died");
  Daemon daemon(root.path(), clptest::default_fixture());
  ASSERT_TRUE(daemon.ready());
  EXPECT_TRUE(exchange(SMP_Frame_Jobs_Req("Key")));
  EXPECT_EQ(daemon.stop(SIGINT), 0);
  EXPECT_FALSE(fs::exists(root.at("/var/run/clpshelld.sock")));
}

TEST(Daemon, BadFixturesStopTheStart) {
  struct Case {
    const char *why;
    const char *json;
  } cases[] = {
      {"missing file", nullptr},
      {"not JSON", "{"},
      {"state is text", R"({"jobs": [{"instance_id": "clp-job-1", "state": "done"}]})"},
      {"session name too long",
       R"({"sessions": [{"name": "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"}]})"},
      {"version too long",
       R"({"configuration": {"clp_version": "123456789012345678901234567890123"}})"},
  };
  for (const auto &c : cases) {
    TempRoot root("clpd");
    std::string fixture = root.at("/conf/clpshelld.json").string();
    // A null text leaves the file unwritten, which is the missing-file case. The other cases write
    // their text to the path the daemon is given.
    if (c.json) root.write("/conf/clpshelld.json", c.json);
    Daemon daemon(root.path(), fixture);
    EXPECT_FALSE(daemon.ready()) << c.why;
    EXPECT_EQ(daemon.wait_exit(), 1) << c.why;
    // A failed start must leave no socket behind, or clients would find a path with nobody
    // listening.
    EXPECT_FALSE(fs::exists(root.at("/var/run/clpshelld.sock"))) << c.why;
  }
}

}  // namespace
