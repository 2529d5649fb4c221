// The preservation list as the stand-in reads it from a configuration tree,
// and copyFile's promises: whole files, the source's mode, no writing
// through a link at the destination.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "confkeep.h"
#include "test_root.h"

namespace {

namespace fs = std::filesystem;

// Comparable copy of a PreserveEntry, with the name as a std::string so that equality compares
// text and not the unused bytes of the array.
struct Entry {
  int selector;
  std::string name;
  int status;
  bool operator==(const Entry &) const = default;
};

// Takes over the list and frees it, so the caller must not use the pointer again. After a failure
// the list is NULL and the count 0, which gives an empty vector.
std::vector<Entry> entries(PreserveEntry *list, int count) {
  std::vector<Entry> out;
  for (int i = 0; i < count; ++i)
    out.push_back({list[i].Selector, list[i].FileName, list[i].Status});
  std::free(list);
  return out;
}

class ConfkeepTest : public ::testing::Test {
 protected:
  std::string read(const std::string &bmc_path) {
    // substr(1) drops the leading slash: joining an absolute path with / would discard the test
    // root and reach the real file system.
    std::ifstream in(root_.path() / bmc_path.substr(1));
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  // fs::status follows links, so for a link this is the mode of its target.
  fs::perms mode(const std::string &bmc_path) {
    return fs::status(root_.path() / bmc_path.substr(1)).permissions();
  }
  testing_support::TestRoot root_;
};

TEST_F(ConfkeepTest, ListsFromThePreservationFiles) {
  // Each row gives the two files' text, the expected return value and the expected list. The row
  // with kvm = 2 shows that a status is passed on as written, not reduced to 0 or 1.
  struct Case {
    const char *what;
    const char *groups;  // nullptr: no file
    const char *files;
    int result;
    std::vector<Entry> list;
  } cases[] = {
      {"no preservation files", nullptr, nullptr, 0, {}},
      {"groups in selector order, whatever the file order",
       "[preserve]\nsyslog = 1\nSDR = 0\nnetwork = 1\nkvm = 2\n",
       nullptr,
       0,
       {{0, "", 0}, {4, "", 1}, {8, "", 2}, {10, "", 1}}},
      {"further files after the groups, names as written",
       "[preserve]\nssh = 1\n",
       "[macros]\nfile = UserMacro.conf\npreserve = 1\n[banner]\nfile = motd\npreserve = 0\n",
       0,
       {{7, "", 1}, {PRESERVE_FILE, "UserMacro.conf", 1}, {PRESERVE_FILE, "motd", 0}}},
      {"a file entry without its status", nullptr, "[macros]\nfile = UserMacro.conf\n", -1, {}},
      {"a malformed file", "[preserve\nssh = 1\n", nullptr, -1, {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    for (const char *tree : {"/conf", "/mnt/oldconf"}) {
      // Clears what the previous row wrote; removing a file that does not exist is no error, so
      // the first row passes here too.
      fs::remove(root_.path() / (std::string(tree).substr(1) + "/Preserve-ZOQ.ini"));
      fs::remove(root_.path() / (std::string(tree).substr(1) + "/Preserve-OEM.ini"));
    }
    // The update's list comes from the old tree, the reset's from /conf.
    if (c.groups) root_.write("/mnt/oldconf/Preserve-ZOQ.ini", c.groups);
    if (c.files) root_.write("/mnt/oldconf/Preserve-OEM.ini", c.files);
    // Starts from a bogus pointer and a count of -1 to prove that the call overwrites both even
    // when it fails; otherwise entries() would free the bogus pointer.
    PreserveEntry *list = reinterpret_cast<PreserveEntry *>(1);
    int count = -1;
    EXPECT_EQ(GetFileOverrideForUpdate(&list, &count), c.result);
    EXPECT_EQ(entries(list, count), c.list);
    // Nothing was written to /conf, so an empty success here shows that the two functions read
    // separate trees, even in the rows where the old tree is malformed.
    EXPECT_EQ(GetFileOverride(&list, &count), 0);
    EXPECT_EQ(count, 0) << "nothing in /conf";
    std::free(list);
  }
}

TEST_F(ConfkeepTest, CopyKeepsTheSourceModeAndReplacesWhole) {
  root_.write("/conf/shadow", "root:$6$secret:19000::::::\n");
  // Source 0600 and destination 0644 differ on purpose: the check for 0600 below can only pass if
  // the mode comes from the source.
  fs::permissions(root_.path() / "conf/shadow", fs::perms::owner_read | fs::perms::owner_write);
  root_.write("/mnt/newconf/shadow", "old\n");
  fs::permissions(root_.path() / "mnt/newconf/shadow", fs::perms(0644));

  ASSERT_EQ(copyFile("/conf/shadow", "/mnt/newconf/shadow"), 0);
  EXPECT_EQ(read("/mnt/newconf/shadow"), "root:$6$secret:19000::::::\n");
  EXPECT_EQ(mode("/mnt/newconf/shadow"), fs::perms(0600)) << "a secret stays private";

  // A link at the destination is replaced, its target left alone.
  root_.write("/etc/target", "untouched\n");
  // Writing through this link would change etc/target, which is read back after the copy.
  fs::create_symlink(root_.path() / "etc/target", root_.path() / "mnt/newconf/hosts");
  root_.write("/conf/hosts", "127.0.0.1 localhost\n");
  ASSERT_EQ(copyFile("/conf/hosts", "/mnt/newconf/hosts"), 0);
  EXPECT_FALSE(fs::is_symlink(root_.path() / "mnt/newconf/hosts"));
  EXPECT_EQ(read("/etc/target"), "untouched\n");

  // A link is copied as a link.
  fs::create_symlink("/usr/share/zoneinfo/UTC", root_.path() / "conf/localtime");
  ASSERT_EQ(copyFile("/conf/localtime", "/mnt/newconf/localtime"), 0);
  // The link text must arrive unchanged, without the test root put in front, and its target need
  // not exist.
  EXPECT_EQ(fs::read_symlink(root_.path() / "mnt/newconf/localtime"), "/usr/share/zoneinfo/UTC");

  // Failures leave the destination as it was and no stray file behind.
  EXPECT_EQ(copyFile("/conf/none", "/mnt/newconf/shadow"), -1);
  // Opening a folder for reading can succeed; the regular-file test after it is what makes this
  // fail.
  EXPECT_EQ(copyFile("/conf", "/mnt/newconf/shadow"), -1) << "a folder is not a file";
  // No temporary file can be created in a missing folder, so the copy stops before any data is
  // written.
  EXPECT_EQ(copyFile("/conf/hosts", "/mnt/missing/hosts"), -1);
  EXPECT_EQ(copyFile(nullptr, "/mnt/newconf/shadow"), -1);
  // Still the content of the first successful copy, after several failed attempts on the same
  // destination.
  EXPECT_EQ(read("/mnt/newconf/shadow"), "root:$6$secret:19000::::::\n");
  int files = 0;
  // Counts entries to catch a leftover temporary: copies are built beside the destination, so a
  // stray one would make the total 4.
  for (const auto &e : fs::directory_iterator(root_.path() / "mnt/newconf"))
    files += !e.is_directory();
  EXPECT_EQ(files, 3) << "shadow, hosts, localtime";
}

}  // namespace
