// The event relay against real pipes in a temporary system root: the bytes
// of both records, the answers without a reader, a full pipe, paths that
// are not pipes, and many writers at once.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "eventrelay.h"
#include "test_root.h"

namespace {

namespace fs = std::filesystem;

// Posts records through the library into named pipes under a per-test root directory and checks
// what a reader at the other end receives. A test normally calls reader() first, since a
// non-blocking open for writing fails while no one reads, then posts, then collects the bytes with
// drain(). The read descriptors sit in fds_ until TearDown, so a posted record waits in its pipe
// between those steps.
class EventRelay : public ::testing::Test {
 protected:
  // Skips the leading slash, because joining an absolute path with operator/ would discard the
  // root. "/tmp/SELEvent_fifo" becomes tmp/SELEvent_fifo below the root, so bmc_path must be
  // absolute.
  std::string at(const char *bmc_path) const { return (root_.path() / (bmc_path + 1)).string(); }
  // Makes the pipe and opens it for reading; the descriptor is closed at
  // the end of the test.
  int reader(const char *bmc_path) {
    const std::string path = at(bmc_path);
    if (!fs::exists(path)) {
      EXPECT_EQ(mkfifo(path.c_str(), 0600), 0);
    }
    // O_NONBLOCK lets the open return before any writer exists, and later keeps drain() from
    // hanging on an empty pipe.
    int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK);
    EXPECT_GE(fd, 0);
    fds_.push_back(fd);
    return fd;
  }
  void TearDown() override {
    for (int fd : fds_) close(fd);
  }
  static std::vector<uint8_t> drain(int fd) {
    std::vector<uint8_t> bytes;
    uint8_t buffer[4096];
    // Ends on 0, when no writer has the pipe open, and on -1, which an empty pipe gives while a
    // writer still holds it.
    for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;)
      bytes.insert(bytes.end(), buffer, buffer + n);
    return bytes;
  }

  testing_support::TestRoot root_;
  std::vector<int> fds_;
};

const uint8_t kEntry[16] = {0x34, 0x12, 0x02, 0x00, 0xF1, 0x53, 0x65, 0x20,
                            0x00, 0x04, 0x01, 0x02, 0x01, 0x59, 0x00, 0x00};

TEST_F(EventRelay, AlertRecordKeepsTheSelectorBeforeTheChannel) {
  int fd = reader(SEL_EVENT_FIFO);
  ASSERT_EQ(SendAlertNotificationToCIM(kEntry, 1, 3, 2), 0);
  std::vector<uint8_t> bytes = drain(fd);
  ASSERT_EQ(bytes.size(), 28u);
  EXPECT_EQ(std::memcmp(bytes.data(), kEntry, 16), 0);
  // Selector 3, channel 1 and kind 2 as little-endian 32-bit words. The three values differ, so a
  // swapped pair would show.
  const uint8_t tail[12] = {3, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0};
  EXPECT_EQ(std::memcmp(bytes.data() + 16, tail, 12), 0);
}

TEST_F(EventRelay, AlertWithoutAReaderOrAPipeFailsAtOnce) {
  EXPECT_EQ(SendAlertNotificationToCIM(kEntry, 1, 1, 1), -1) << "no pipe";
  ASSERT_EQ(mkfifo(at(SEL_EVENT_FIFO).c_str(), 0600), 0);
  EXPECT_EQ(SendAlertNotificationToCIM(kEntry, 1, 1, 1), -1) << "a pipe without a reader";
}

TEST_F(EventRelay, AlertIntoAFullPipeFails) {
  int fd = reader(SEL_EVENT_FIFO);
  int writer = open(at(SEL_EVENT_FIFO).c_str(), O_WRONLY | O_NONBLOCK);
  ASSERT_GE(writer, 0);
  fds_.push_back(writer);
  ASSERT_GT(fcntl(writer, F_SETPIPE_SZ, 4096), 0);
  // 4096 - 20 = 4076 bytes leave 20 free, and a record needs 28. A non-blocking write this small
  // is all or nothing, so it fails without leaving a fragment.
  std::vector<char> filler(4096 - 20, 'x');  // leaves room for less than one record
  ASSERT_EQ(write(writer, filler.data(), filler.size()), static_cast<ssize_t>(filler.size()));
  EXPECT_EQ(SendAlertNotificationToCIM(kEntry, 1, 1, 1), -1);
  EXPECT_EQ(drain(fd).size(), filler.size()) << "nothing of the record was written";
}

TEST_F(EventRelay, ServerUpdateGoesToEveryPipeWithAReader) {
  EXPECT_EQ(NotifyServerUpdateToCIM(5, 0x1234), 0) << "neither pipe exists";
  int cim = reader(CIM_EVENT_FIFO);
  EXPECT_EQ(NotifyServerUpdateToCIM(5, 0x1234), 0) << "only one pipe has a reader";
  int oem = reader(OEM_EVENT_FIFO);
  EXPECT_EQ(NotifyServerUpdateToCIM(6, 0xBEEF), 0);
  // Value 0x1234 is stored low byte first, as 34 12, after the code and the zero byte. Only the
  // CIM pipe had a reader for this post, so the OEM pipe later holds just the second record.
  const std::vector<uint8_t> first = {0x05, 0x00, 0x34, 0x12};
  const std::vector<uint8_t> second = {0x06, 0x00, 0xEF, 0xBE};
  std::vector<uint8_t> both = first;
  both.insert(both.end(), second.begin(), second.end());
  EXPECT_EQ(drain(cim), both);
  EXPECT_EQ(drain(oem), second);
}

// A file or a link planted where the pipe should be is never written, and
// is named on standard error.
TEST_F(EventRelay, WhatIsNotAPipeIsLeftAlone) {
  const std::string path = at(SEL_EVENT_FIFO);
  const std::string target = at("/tmp/target");
  std::ofstream(target) << "kept";
  struct Case {
    const char *what;
    void (*plant)(const std::string &path, const std::string &target);
  };
  const Case cases[] = {
      {"regular file",
       [](const std::string &p, const std::string &) { std::ofstream(p) << "kept"; }},
      {"link to a file",
       [](const std::string &p, const std::string &t) { fs::create_symlink(t, p); }},
      {"link to a pipe with a reader",
       [](const std::string &p, const std::string &t) {
         // Replaces the regular file that the earlier cases needed as their target, so this case
         // has to stay last.
         fs::remove(t);
         mkfifo(t.c_str(), 0600);
         fs::create_symlink(t, p);
       }},
  };
  for (const Case &c : cases) {
    fs::remove(path);
    c.plant(path, target);
    // Gives the linked pipe a reader, so that the refusal must come from the link and not from a
    // missing reader.
    int fd = fs::is_fifo(target) ? open(target.c_str(), O_RDONLY | O_NONBLOCK) : -1;
    testing::internal::CaptureStderr();
    EXPECT_EQ(SendAlertNotificationToCIM(kEntry, 1, 1, 1), -1) << c.what;
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("refused " + path + ": "), std::string::npos) << c.what << ": " << log;
    if (fd >= 0) {
      EXPECT_TRUE(drain(fd).empty()) << c.what;
      close(fd);
    } else {
      // Four bytes is the length of "kept". For a link the size is taken from the target, where a
      // wrongly followed write would land.
      EXPECT_EQ(fs::file_size(fs::is_symlink(path) ? target : path), 4u) << c.what;
    }
  }
}

// Writers in many threads: every record arrives whole.
TEST_F(EventRelay, ConcurrentWritersNeverInterleave) {
  // Opened before the threads start, or their first posts would find no reader and return -1.
  int fd = reader(SEL_EVENT_FIFO);
  constexpr int kThreads = 8, kEach = 100;
  std::vector<std::thread> writers;
  for (int t = 0; t < kThreads; ++t)
    writers.emplace_back([t] {
      uint8_t entry[16];
      std::memset(entry, t + 1, sizeof entry);
      for (int i = 0; i < kEach; ++i) EXPECT_EQ(SendAlertNotificationToCIM(entry, t, t, t), 0);
    });
  std::vector<uint8_t> bytes;
  std::array<int, kThreads> seen{};
  // 8 threads * 100 posts * 28 bytes = 22400 bytes in all.
  while (bytes.size() < kThreads * kEach * sizeof(SelAlertRecord)) {
    std::vector<uint8_t> more = drain(fd);
    bytes.insert(bytes.end(), more.begin(), more.end());
    if (more.empty()) std::this_thread::yield();
  }
  for (auto &w : writers) w.join();
  // Cuts the stream every 28 bytes. Had two writes mixed, a slice would hold bytes of different
  // threads and fail the checks against its own kind field.
  for (std::size_t at = 0; at < bytes.size(); at += sizeof(SelAlertRecord)) {
    SelAlertRecord r;
    std::memcpy(&r, bytes.data() + at, sizeof r);
    const int t = r.kind;
    ASSERT_TRUE(t >= 0 && t < kThreads);
    for (uint8_t b : r.sel_entry) ASSERT_EQ(b, t + 1);
    ASSERT_EQ(r.channel, t);
    ASSERT_EQ(r.destination_selector, t);
    ++seen[t];
  }
  for (int count : seen) EXPECT_EQ(count, kEach);
}

}  // namespace
