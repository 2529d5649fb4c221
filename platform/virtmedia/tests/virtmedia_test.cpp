// libvirtmedia over the default server's virtual-media fixture: the
// configuration as each firmware build sees it, changes read back, refused
// changes leaving it alone, local images deleted, remote images round trip.

#include "virtmedia.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "test_root.h"

namespace {

// Runs the library's C interface against a configuration file under a test root and compares what
// is read back. GoogleTest builds a fixture object for each test and SetUp writes the file afresh,
// so a test may change or remove it freely. Tests with several cases loop over a table and use
// SCOPED_TRACE to name the failing row.
class VirtMedia : public ::testing::Test {
 protected:
  void SetUp() override { install_fixture(); }
  void install_fixture() {
    std::ifstream in(VMEDIA_DEFAULT_FIXTURE);
    std::stringstream text;
    text << in.rdbuf();
    root_.write("/conf/vmedia.json", text.str());
  }
  bool exists(const std::string &bmc_path) const {
    // The leading slash is dropped because joining an absolute path with operator/ would discard
    // the test root. The argument must therefore start with a slash.
    return std::filesystem::exists(root_.path() / bmc_path.substr(1));
  }
  static VMediaCfg get(int l = 1, int r = 1, int p = 1) {
    VMediaCfg v{};
    // ASSERT_ macros need a function returning void, so this is an EXPECT_; after a failed read
    // the caller goes on with the zeroed record.
    EXPECT_EQ(GetVMediaCfg(&v, l, r, p), 0);
    return v;
  }
  testing_support::TestRoot root_;
};

TEST_F(VirtMedia, ConfigurationAsEachBuildSeesIt) {
  // Each row holds the three build flags, then the switches expected back: {1, 0, 0, 1, 0} is a
  // build with local media alone, which sees local 1 and remote 0.
  struct Case {
    int lmedia, rmedia, power;
    int32_t local, remote;
  } cases[] = {{1, 1, 1, 1, 1}, {0, 1, 1, 0, 1}, {1, 0, 0, 1, 0}, {0, 0, 0, 0, 0}};
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.lmedia << c.rmedia << c.power);
    VMediaCfg v = get(c.lmedia, c.rmedia, c.power);
    EXPECT_EQ(v.LMediaEnable, c.local);
    EXPECT_EQ(v.RMediaEnable, c.remote);
    EXPECT_EQ(v.CDInstances, 1u);
    EXPECT_EQ(v.PowerSaveMode, 0u);
  }
}

TEST_F(VirtMedia, ChangesAreReadBack) {
  VMediaCfg v = get();
  v.RMediaEnable = 0;
  // Both counts go to 2 together, since a KVM count above its device count would be refused.
  v.HDInstances = 2;
  v.KVMHDInstances = 2;
  v.PowerSaveMode = 1;
  ASSERT_EQ(SetVMediaCfg(&v, 1, 1, 1), 0);
  VMediaCfg back = get();
  // Comparing the bytes also covers fields this test does not name, such as the reserved word.
  EXPECT_EQ(std::memcmp(&back, &v, sizeof v), 0);

  // A part the build lacks keeps its value, whatever the record says.
  v.LMediaEnable = 0;
  v.PowerSaveMode = 0;
  ASSERT_EQ(SetVMediaCfg(&v, 0, 1, 0), 0);
  // The record said 0 for both, but their flags were 0 in the call, so the file still holds 1 and
  // 1 from before.
  EXPECT_EQ(get().LMediaEnable, 1);
  EXPECT_EQ(get().PowerSaveMode, 1u);
}

TEST_F(VirtMedia, RefusedChangesLeaveTheConfiguration) {
  const VMediaCfg before = get();
  struct Case {
    const char *what;
    // Each function breaks one rule on a copy of a valid record, so a refusal can be traced to
    // that rule.
    void (*spoil)(VMediaCfg *);
  } cases[] = {
      {"five CD devices", [](VMediaCfg *v) { v->CDInstances = 5; }},
      {"more KVM devices than devices", [](VMediaCfg *v) { v->KVMFDInstances = 2; }},
      {"enable word 2", [](VMediaCfg *v) { v->RMediaEnable = 2; }},
      {"attach mode 2", [](VMediaCfg *v) { v->AttachMode = 2; }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    VMediaCfg v = before;
    c.spoil(&v);
    EXPECT_EQ(SetVMediaCfg(&v, 1, 1, 1), -1);
    // The file is read again because the return code alone would not show that nothing was saved.
    VMediaCfg now = get();
    EXPECT_EQ(std::memcmp(&now, &before, sizeof now), 0);
  }
  EXPECT_EQ(SetVMediaCfg(nullptr, 1, 1, 1), -1);
}

TEST_F(VirtMedia, LocalImagesAndTheirDeletion) {
  LMediaCfg l{};
  ASSERT_EQ(GetLMediaCfg(&l), 0);
  EXPECT_STREQ(l.ImageName[VMEDIA_CD], "/usr/local/lmedia/cd/os-installer.iso");
  EXPECT_EQ(l.ImageHeld[VMEDIA_CD], 1);
  EXPECT_EQ(l.Redirected[VMEDIA_CD], 1);
  EXPECT_EQ(l.ImageHeld[VMEDIA_FD], 0);

  // The configuration merely names the image, so the file is created here to give the deletion
  // something to remove.
  root_.write("/usr/local/lmedia/cd/os-installer.iso", "image");
  EXPECT_EQ(DeleteLMediaImage(VMEDIA_CD_BIT), 0);
  EXPECT_FALSE(exists("/usr/local/lmedia/cd/os-installer.iso"));
  ASSERT_EQ(GetLMediaCfg(&l), 0);
  EXPECT_EQ(l.ImageHeld[VMEDIA_CD], 0);
  EXPECT_EQ(l.Redirected[VMEDIA_CD], 0);
  // The first deletion also cleared the held state in the configuration, so repeating it fails.
  EXPECT_EQ(DeleteLMediaImage(VMEDIA_CD_BIT), -1) << "nothing held any more";
  EXPECT_EQ(DeleteLMediaImage(VMEDIA_FD_BIT), -1) << "nothing held";
  EXPECT_EQ(DeleteLMediaImage(3), -1) << "not one device";
}

TEST_F(VirtMedia, OnlyImagesInTheImageFolderAreRemoved) {
  // The second path starts inside the image folder, but its three dot-dot steps climb to the root
  // and end at /conf/vmedia.json. The last one is the folder itself.
  const char *paths[] = {"/conf/vmedia.json", "/usr/local/lmedia/../../../conf/vmedia.json",
                         "relative.img", "/usr/local/lmedia"};
  for (const char *path : paths) {
    SCOPED_TRACE(path);
    // The previous round made the library forget the image. Without a fresh fixture, the search
    // for its name below would find nothing and replace() would throw.
    install_fixture();
    std::string config;
    {
      std::ifstream in(root_.path() / "conf/vmedia.json");
      std::stringstream text;
      text << in.rdbuf();
      config = text.str();
    }
    std::string changed = config;
    std::string from = "/usr/local/lmedia/cd/os-installer.iso";
    changed.replace(changed.find(from), from.size(), path);
    root_.write("/conf/vmedia.json", changed);
    root_.write("/conf/keep.img", "keep");
    // The call succeeds although the named file must stay: the entry is dropped from the
    // configuration, as the ImageHeld check below confirms.
    EXPECT_EQ(DeleteLMediaImage(VMEDIA_CD_BIT), 0) << "forgotten";
    EXPECT_TRUE(exists("/conf/vmedia.json"));
    EXPECT_TRUE(exists("/conf/keep.img"));
    LMediaCfg l{};
    ASSERT_EQ(GetLMediaCfg(&l), 0);
    EXPECT_EQ(l.ImageHeld[VMEDIA_CD], 0);
  }
}

TEST_F(VirtMedia, RemoteImagesRoundTrip) {
  RMediaCfg r{};
  ASSERT_EQ(GetRMediaCfg(&r), 0);
  EXPECT_STREQ(r.Entry[VMEDIA_CD].ImageName, "rescue-disk.iso");
  EXPECT_STREQ(r.Entry[VMEDIA_CD].Server, "192.0.2.80");
  EXPECT_EQ(r.Entry[VMEDIA_CD].SetUp, 1);
  EXPECT_EQ(r.Entry[VMEDIA_CD].InUse, 0u);
  EXPECT_EQ(r.Entry[VMEDIA_HD].InUse, VMEDIA_NOT_IN_USE);

  std::strcpy(r.Entry[VMEDIA_FD].ImageName, "drivers.img");
  r.Entry[VMEDIA_FD].SetUp = 1;
  r.Entry[VMEDIA_FD].InUse = 1;
  r.Entry[VMEDIA_CD].InUse = VMEDIA_NOT_IN_USE;
  ASSERT_EQ(SetRMediaCfg(&r), 0);
  RMediaCfg back{};
  ASSERT_EQ(GetRMediaCfg(&back), 0);
  // The comparison includes the bytes after each string's terminator, so a read must fill the
  // unused tails the same way each time.
  EXPECT_EQ(std::memcmp(&back, &r, sizeof r), 0);
}

TEST_F(VirtMedia, NoConfigurationFile) {
  std::filesystem::remove(root_.path() / "conf/vmedia.json");
  VMediaCfg v{};
  LMediaCfg l{};
  RMediaCfg r{};
  EXPECT_EQ(GetVMediaCfg(&v, 1, 1, 1), -1);
  EXPECT_EQ(SetVMediaCfg(&v, 1, 1, 1), -1);
  EXPECT_EQ(GetLMediaCfg(&l), -1);
  EXPECT_EQ(GetRMediaCfg(&r), -1);
  EXPECT_EQ(SetRMediaCfg(&r), -1);
  EXPECT_EQ(DeleteLMediaImage(VMEDIA_CD_BIT), -1);
  // The failed writes must not have created the file either.
  EXPECT_FALSE(std::filesystem::exists(root_.path() / "conf/vmedia.json"));
}

}  // namespace
