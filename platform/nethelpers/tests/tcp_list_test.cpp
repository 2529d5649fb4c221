// build_tcp_list over connection tables written into a temporary system
// root in the kernel's format: order, addresses, ports, states, and lines
// that must be skipped.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "nethelpers.h"

namespace {

namespace fs = std::filesystem;

// Each table a test writes starts with a heading like this one, which must not come back as a
// connection: a table holding nothing else yields a null list.
const char kTcpHeading[] =
    "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  "
    "timeout inode\n";
const char kTcp6Heading[] =
    "  sl  local_address                         remote_address                        st "
    "tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode\n";

// Gives each test its own empty system root, found through BMC_SYSROOT, so results depend on the
// tables the test writes and not on the machine's real connections.
class TcpList : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the six X characters in place, so the pattern has to be a writable string;
    // root_ is taken from it only afterwards.
    std::string pattern = (fs::temp_directory_path() / "nethelpers-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    // An ofstream creates no directories, and write() does not check the stream, so the folder
    // must exist first.
    fs::create_directories(root_ / "proc/net");
    ::setenv("BMC_SYSROOT", root_.c_str(), 1);
  }
  void TearDown() override {
    ::unsetenv("BMC_SYSROOT");
    // With an error code, a failed removal does not throw out of the teardown.
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
  // The temporary stream closes at the end of the statement, so the text is on disk before
  // build_tcp_list runs. A second call with the same name replaces the table.
  void write(const char *name, const std::string &text) {
    std::ofstream(root_ / "proc/net" / name) << text;
  }

  struct Row {
    std::string local, remote;
    int local_port, remote_port, state;
    unsigned uid, inode;
  };
  // Copies each node into strings and numbers, then frees the list, so the caller must not use the
  // list again. A null list gives an empty vector.
  static std::vector<Row> rows(tcp_conn_list *list) {
    std::vector<Row> out;
    for (auto *n = list; n; n = n->next)
      out.push_back({n->local_address, n->remote_address, n->local_port, n->remote_port, n->state,
                     n->uid, n->inode});
    free_tcp_conn_list(list);
    return out;
  }

  fs::path root_;
};

TEST_F(TcpList, BothTablesInFileOrder) {
  // An address is a 32-bit word printed in little-endian host order: 0A00A8C0 holds bytes C0 A8 00
  // 0A, which is 192.168.0.10. Ports are plain hexadecimal, so C822 is 51234, while uid and inode
  // are decimal.
  write("tcp", std::string(kTcpHeading) +
                   "   0: 00000000:0017 00000000:0000 0A 00000000:00000000 00:00000000 00000000"
                   "     0        0 2138 1 00000000264ecf99 100 0 0 10 0\n"
                   "   1: 0A00A8C0:0017 3200A8C0:C822 01 00000000:00000000 02:000A7D2C 00000000"
                   "     0        0 40312 2 0000000000000000 20 4 30 10 -1\n");
  // IPv6 addresses are four such words, each swapped on its own: 000080FE gives fe80:0, and
  // FF020000 030201FE gives 0:2ff:fe01:203.
  write("tcp6", std::string(kTcp6Heading) +
                    "   0: 0000000000000000FFFF00000A00A8C0:0017 "
                    "0000000000000000FFFF00003300A8C0:D431 01 00000000:00000000 00:00000000 "
                    "00000000  1000        0 51234 1 0000000000000000 20 4 0 10 -1\n"
                    "   1: 00000000000000000000000001000000:0016 "
                    "000080FE00000000FF020000030201FE:01BB 06 00000000:00000000 00:00000000 "
                    "00000000     0        0 0 3 0000000000000000\n");
  auto r = rows(build_tcp_list());
  // Stops the test here on a wrong count, since the indexing below would run past the vector.
  ASSERT_EQ(r.size(), 4u);
  EXPECT_EQ(r[0].local, "0.0.0.0");
  EXPECT_EQ(r[0].local_port, 23);
  EXPECT_EQ(r[0].state, 10);
  EXPECT_EQ(r[1].local, "192.168.0.10");
  EXPECT_EQ(r[1].remote, "192.168.0.50");
  EXPECT_EQ(r[1].local_port, 23);
  EXPECT_EQ(r[1].remote_port, 51234);
  EXPECT_EQ(r[1].state, 1);
  EXPECT_EQ(r[1].inode, 40312u);
  EXPECT_EQ(r[2].local, "::ffff:192.168.0.10");
  EXPECT_EQ(r[2].remote, "::ffff:192.168.0.51");
  EXPECT_EQ(r[2].remote_port, 54321);
  EXPECT_EQ(r[2].uid, 1000u);
  EXPECT_EQ(r[3].local, "::1");
  EXPECT_EQ(r[3].local_port, 22);
  EXPECT_EQ(r[3].remote, "fe80::2ff:fe01:203");
  EXPECT_EQ(r[3].remote_port, 443);
  EXPECT_EQ(r[3].state, 6);
}

TEST_F(TcpList, MissingTablesGiveNoList) {
  EXPECT_EQ(build_tcp_list(), nullptr);
  write("tcp", kTcpHeading);
  EXPECT_EQ(build_tcp_list(), nullptr);
}

TEST_F(TcpList, BrokenLinesAreSkipped) {
  // Each non-empty entry departs from the format in one way; the one with 32 address digits puts
  // an IPv6-sized local address into the IPv4 table.
  const char *broken[] = {
      "   0: 0A00A8C0:0017 3200A8C0:C822 01\n",                   // too few fields
      "   0: 0A00A8C:0017 3200A8C0:C822 01 0:0 0:0 0 0 0 7\n",    // short address
      "   0: 0A00A8C0:00175 3200A8C0:C822 01 0:0 0:0 0 0 0 7\n",  // long port
      "   0: 0A00A8CG:0017 3200A8C0:C822 01 0:0 0:0 0 0 0 7\n",   // not hexadecimal
      "   0: 0A00A8C0-0017 3200A8C0:C822 01 0:0 0:0 0 0 0 7\n",   // no colon
      "   0 0A00A8C0:0017 3200A8C0:C822 01 0:0 0:0 0 0 0 7\n",    // no slot colon
      "   0: 0A00A8C0:0017 3200A8C0:C822 1FF 0:0 0:0 0 0 0 7\n",  // state too wide
      "   0: 0A00A8C0:0017 3200A8C0:C822 01 0:0 0:0 0 x 0 7\n",   // uid not a number
      "   0: 0000000000000000FFFF00000A00A8C0:0017 3200A8C0:C822 01 0:0 0:0 0 0 0 7\n",
      "",
  };
  std::string text = kTcpHeading;
  for (const char *line : broken) text += line;
  text += "   9: 0100007F:0017 0100007F:C350 01 0:0 0:0 0 0 0 7\n";
  write("tcp", text);
  auto r = rows(build_tcp_list());
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].local, "127.0.0.1");
  EXPECT_EQ(r[0].remote_port, 50000);
}

TEST_F(TcpList, VeryLongLineIsSkippedWhole) {
  std::string text = kTcpHeading;
  // All needed fields come before the 5000 filler characters, so this row still counts; the blank
  // line after it must add none.
  text += "   0: 0100007F:0017 0100007F:C350 01 0:0 0:0 0 0 0 7 " + std::string(5000, 'z') + "\n";
  text += std::string(5000, ' ') + "\n";
  write("tcp", text);
  auto r = rows(build_tcp_list());
  ASSERT_EQ(r.size(), 1u);  // the trailing junk of a valid line is ignored
  EXPECT_EQ(r[0].local_port, 23);
}

}  // namespace
