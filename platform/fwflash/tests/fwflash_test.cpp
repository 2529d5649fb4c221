// libfwflash and libfwversion against the default (dual-image) simulated
// server: an update's steps in order and out of it, the image each kind of
// BMC writes, damaged images, and the versions read back afterwards.

#include "fwflash.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include <fcntl.h>
#include <unistd.h>

#include "bmc_session.h"
#include "bmcsim/bmcsim.h"
#include "fw_image.h"
#include "fwupdate.h"
#include "fwversion.h"
#include "libbmccmd.h"
#include "test_root.h"
#include "test_time.h"
#include "tftp_server.h"

namespace {

// Drives whole updates through the public calls, then checks the files left under the test root,
// the versions read back and what the simulated BMC reports. GoogleTest builds the fixture anew
// for each test, so root_ and the seeded BMC do not carry over; loops over cases clear or reseed
// what would disturb the next round. The normal path is download, PrepareFlashArea,
// VerifyFirmwareImage, StartImageFlash and RestartDeviceWithNewFirmware, with the progress in the
// state file between them. The TFTP tests stand apart: they call tftp with a descriptor of their
// own and compare the file behind it.
class FwFlash : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(bmcsim::seed_file(BMC_DEFAULT_FIXTURE, &error)) << error;
  }
  // Puts the bytes straight where the update expects its download, so the flash tests need no TFTP
  // client or server.
  void download(const std::string &bytes) { root_.write(FWFLASH_DOWNLOAD_PATH, bytes); }
  // The leading slash is cut off because joining a path with an absolute one discards the left
  // side, which would read the real system's file instead of the root's. A file that cannot be
  // opened reads as no text.
  std::string read(const std::string &bmc_path) const {
    std::ifstream in(root_.path() / bmc_path.substr(1), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  bool exists(const std::string &bmc_path) const {
    return std::filesystem::exists(root_.path() / bmc_path.substr(1));
  }
  // Sets the BMC's upload selector over a session of its own.
  void upload_selector(uint8_t selector) {
    IPMISession s{};
    uint8_t privilege = IPMI_PRIV_ADMIN;
    ASSERT_EQ(LIBIPMI_Create_IPMI_Local_Session(&s, "", "", &privilege, 0, 2, 30), 0);
    EXPECT_EQ(LIBIPMI_HL_ZOQSetDualImage_FWUploadSelector(&s, selector, 30), 0);
    LIBIPMI_CloseSession(&s);
  }
  // Flashes an image of the version (image 0: the BMC chooses) and
  // restarts the simulated BMC.
  void update(const std::string &version, int dual, int image = 0) {
    // Verification needs the prepared stage and flashing the verified one, so the order is fixed.
    // A failed ASSERT returns from this helper only, and the calling test goes on.
    download(fw_image::make(version, "payload of " + version));
    ASSERT_EQ(PrepareFlashArea(FWFLASH_AREA_FIRMWARE, dual), 0);
    ASSERT_EQ(VerifyFirmwareImage(nullptr, 0, 0), 0);
    ASSERT_EQ(StartImageFlash(image, 1, 1, 0, 0), 0);
    ASSERT_EQ(RestartDeviceWithNewFirmware(), 0);
  }
  static void seed_single_image() {
    std::ifstream in(BMC_DEFAULT_FIXTURE);
    nlohmann::json fixture = nlohmann::json::parse(in);
    // The fixture may give its sensors as the name of another file. The text passed to seed_json
    // carries no directory to find that file in, so an empty list takes its place.
    fixture["sensors"] = nlohmann::json::array();
    fixture["dual_image"]["supported"] = false;
    std::string error;
    ASSERT_TRUE(bmcsim::seed_json(fixture.dump(), &error)) << error;
  }
  static std::string version_of(int image) {
    FWImageInfo info{};
    // The number passed must match the function called, or the call fails, as
    // VersionsTheBmcReports checks.
    int r = image == 1 ? GetIMG1FWInfo(&info, 1) : GetIMG2FWInfo(&info, 2);
    return r == 0 ? info.Version : "(failed)";
  }
  testing_support::TestRoot root_;
};

TEST_F(FwFlash, UpdateWritesTheImageTheBmcChooses) {
  // The seeded BMC runs image 1, so the automatic choice lands in area 2. The other rows reach
  // area 1 by the selector, by the argument and by having a single image.
  struct Case {
    const char *what;
    int dual, selector, image, written;  // written: the area that receives it
  } cases[] = {
      {"automatic selector: the image not running", 1, 0, 0, 2},
      {"selector names image 1", 1, 1, 0, 1},
      {"image given", 1, 0, 1, 1},
      {"single image", 0, 0, 0, 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // Without this, an area written in an earlier round would still be there and break the check
    // below that the other area is absent.
    std::filesystem::remove_all(root_.path() / "mnt/flash");
    upload_selector(static_cast<uint8_t>(c.selector));
    // The payload is longer than the 64 KiB chunk of check_image and copy_image, so their loops
    // run more than once: the checksum takes 65536 bytes and then 34464.
    const std::string image = fw_image::make("2.15.0", std::string(100000, '\x5A'));
    download(image);
    ASSERT_EQ(PrepareFlashArea(FWFLASH_AREA_FIRMWARE, c.dual), 0);
    ASSERT_EQ(VerifyFirmwareImage(nullptr, 0, 0), 0);
    ASSERT_EQ(StartImageFlash(c.image, 1, 1, 0, 0), 0);
    std::string area = "/mnt/flash/image" + std::to_string(c.written) + ".fwx";
    EXPECT_EQ(read(area), image);
    // 3 - written names the other area: 2 gives 1, and 1 gives 2.
    EXPECT_FALSE(exists("/mnt/flash/image" + std::to_string(3 - c.written) + ".fwx"));
    EXPECT_EQ(version_of(c.written), "2.15.0");
    ASSERT_EQ(RestartDeviceWithNewFirmware(), 0);
    EXPECT_NE(read(FWFLASH_STATE_PATH).find("stage=none\n"), std::string::npos);
  }
  // Four cases with one restart each. The state file is not removed between rounds, so this also
  // shows that preparing a new update keeps the restart count.
  EXPECT_NE(read(FWFLASH_STATE_PATH).find("restarts=4\n"), std::string::npos);
}

TEST_F(FwFlash, StepsRunOnlyInOrder) {
  download(fw_image::make("2.15.0", "payload"));
  EXPECT_EQ(VerifyFirmwareImage(nullptr, 0, 0), 1) << "not prepared";
  EXPECT_EQ(StartImageFlash(0, 1, 1, 0, 0), 1) << "not verified";
  ASSERT_EQ(PrepareFlashArea(FWFLASH_AREA_FIRMWARE, 1), 0);
  EXPECT_EQ(StartImageFlash(0, 1, 1, 0, 0), 1) << "prepared, not verified";
  ASSERT_EQ(VerifyFirmwareImage(nullptr, 0, 0), 0);
  // The replacement is a valid image with a matching checksum, so the refusal has to come from
  // comparing it with what was verified, not from damage.
  download(fw_image::make("6.6.6", "other payload"));
  EXPECT_EQ(StartImageFlash(0, 1, 1, 0, 0), 1) << "the image changed after it was verified";
  // Area 2 is where the automatic choice would have written, so its absence shows that the refused
  // calls flashed nothing.
  EXPECT_FALSE(exists("/mnt/flash/image2.fwx"));
  ASSERT_EQ(RestartDeviceWithNewFirmware(), 0);
  EXPECT_EQ(VerifyFirmwareImage(nullptr, 0, 0), 1) << "a restart ends the update";
}

TEST_F(FwFlash, RefusedArguments) {
  download(fw_image::make("2.15.0", "payload"));
  EXPECT_EQ(PrepareFlashArea(2, 1), 1) << "no such area";
  ASSERT_EQ(PrepareFlashArea(FWFLASH_AREA_FIRMWARE, 0), 0);
  EXPECT_EQ(VerifyFirmwareImage(nullptr, 0, 1), 1) << "unknown option";
  // Verification works without preparing again, so the refused option above left the prepared
  // stage in place.
  ASSERT_EQ(VerifyFirmwareImage(nullptr, 0, 0), 0);
  EXPECT_EQ(StartImageFlash(2, 1, 1, 0, 0), 1) << "a single-image BMC has no image 2";
  EXPECT_EQ(StartImageFlash(3, 1, 1, 0, 0), 1);
  EXPECT_EQ(StartImageFlash(0, 2, 1, 0, 0), 1);
  EXPECT_EQ(StartImageFlash(0, 1, 1, 1, 0), 1);
  EXPECT_EQ(StartImageFlash(0, 1, 1, 0, 1), 1);
  // The five refusals above must leave the verified stage alone, or this call would fail. The
  // third argument is the one that asks for the read-back.
  EXPECT_EQ(StartImageFlash(0, 1, 0, 0, 0), 0) << "without the read-back";
}

TEST_F(FwFlash, DamagedImagesAreRefused) {
  // The checksum covers the payload only, so the header edits below leave it correct, and each
  // image is refused for its own defect. The size cases declare 8 and 6 bytes for a payload of 7.
  const std::string good = fw_image::make("2.15.0", "payload");
  std::string wrong_magic = good, unended_version = good, control_version = good;
  wrong_magic[0] = 'X';
  // Bytes 8 to 39 hold the version text; filling them all leaves no terminating zero.
  std::fill(unended_version.begin() + 8, unended_version.begin() + 40, 'v');
  // Byte 9 is the first dot of "2.15.0". The state file holds one "key=value" per line, so a line
  // break in a version would spill into a line of its own.
  control_version[9] = '\n';
  struct Case {
    const char *what;
    std::string bytes;
    int offset;
  } cases[] = {
      {"wrong magic", wrong_magic, 0},
      {"checksum off", fw_image::make("2.15.0", "payload", 1), 0},
      {"payload shorter than the header says", fw_image::make("2.15.0", "payload", 0, 1), 0},
      {"payload longer than the header says", fw_image::make("2.15.0", "payload", 0, -1), 0},
      {"empty version", fw_image::make("", "payload"), 0},
      {"version without its end", unended_version, 0},
      {"version with a line break", control_version, 0},
      {"header only half there", good.substr(0, 20), 0},
      {"empty file", "", 0},
      {"header past the end", good, 4096},
      {"negative offset", good, -1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    download(c.bytes);
    // Preparing again in each round makes sure that the refusal is due to the image and not to a
    // missing stage.
    ASSERT_EQ(PrepareFlashArea(FWFLASH_AREA_FIRMWARE, 1), 0);
    EXPECT_EQ(VerifyFirmwareImage(nullptr, c.offset, 0), 1);
  }
  std::filesystem::remove(root_.path() / "mnt/rom.fwx");
  EXPECT_EQ(VerifyFirmwareImage(nullptr, 0, 0), 1) << "nothing downloaded";

  download(std::string(512, '\0') + good);  // behind a 512-byte vendor header
  ASSERT_EQ(PrepareFlashArea(FWFLASH_AREA_FIRMWARE, 1), 0);
  ASSERT_EQ(VerifyFirmwareImage(nullptr, 512, 0), 0);
  ASSERT_EQ(StartImageFlash(1, 1, 1, 0, 0), 0);
  // StartImageFlash is given no offset, so it has to use the one verification recorded. The area
  // must hold the image alone, without the 512 bytes before it.
  EXPECT_EQ(read("/mnt/flash/image1.fwx"), good);
}

TEST_F(FwFlash, VersionsTheBmcReports) {
  // No area file has been written yet, so these versions come from the seeded BMC.
  EXPECT_EQ(version_of(1), "2.14.7");
  EXPECT_EQ(version_of(2), "2.13.2");
  FWImageInfo info{};
  EXPECT_EQ(GetIMG1FWInfo(&info, 2), -1) << "image 2 asked of image 1's function";
  EXPECT_EQ(GetIMG2FWInfo(&info, 1), -1);
  EXPECT_EQ(GetIMG1FWInfo(nullptr, 1), -1);
  root_.write("/mnt/flash/image1.fwx", "not an image");
  EXPECT_EQ(version_of(1), "2.14.7") << "an area without an image header";
}

// The restart boots what the flash holds: the image the boot selector
// names, or the newer one; Get Device ID then reports its version.
TEST_F(FwFlash, RestartBootsTheFlashedImage) {
  // The version is reported in parts: "2.15.3" gives major 2, minor 0x15 in BCD and auxiliary byte
  // 3. Where image 1 keeps running, the expected parts are those of its seeded version 2.14.7.
  struct Case {
    const char *what;
    uint8_t boot_selector;
    const char *version;
    int active;
    int major, minor_bcd, aux;
  } cases[] = {
      {"automatic: the newer image", 0, "2.15.3", 2, 2, 0x15, 3},
      {"automatic: an older image stays idle", 0, "2.10.0", 1, 2, 0x14, 7},
      {"the selector names the running image", 1, "3.0.0", 1, 2, 0x14, 7},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    std::string error;
    // The first case leaves image 2 running, and the next update would then go to area 1. Seeding
    // again makes image 1 the running one in each round.
    ASSERT_TRUE(bmcsim::seed_file(BMC_DEFAULT_FIXTURE, &error)) << error;
    std::filesystem::remove_all(root_.path() / "mnt/flash");
    // The boot selector decides which image runs after the restart. It is separate from the upload
    // selector, which decides the area written.
    testing_support::with_bmc([&](IPMISession *s) {
      EXPECT_EQ(LIBIPMI_HL_ZOQSetDualImage_FWBootSelector(s, c.boot_selector, 30), 0);
    });
    update(c.version, 1);
    EXPECT_EQ(version_of(2), c.version) << "the image not running took it";
    EXPECT_EQ(testing_support::bmc_active_image(), c.active);
    GetDevIDRes_T id = testing_support::bmc_device_id();
    EXPECT_EQ(id.FirmwareRevision1, c.major);
    EXPECT_EQ(id.FirmwareRevision2, c.minor_bcd);
    EXPECT_EQ(id.AuxFirmwareRevision[0], c.aux);
  }

  // A single image is flashed in place and runs after the restart.
  seed_single_image();
  std::filesystem::remove_all(root_.path() / "mnt/flash");
  update("3.1.4", 0);
  // For "3.1.4" the minor number is a single digit, so its BCD form is 0x01.
  GetDevIDRes_T id = testing_support::bmc_device_id();
  EXPECT_EQ(id.FirmwareRevision1, 3);
  EXPECT_EQ(id.FirmwareRevision2, 0x01);
  EXPECT_EQ(id.AuxFirmwareRevision[0], 4);

  // A restart that the BMC refuses is a failed restart.
  std::string error;
  // The fault makes the BMC answer the cold reset with an error code, which the caller must see as
  // 1.
  ASSERT_TRUE(bmcsim::set_fault({"IPMICMD_ColdReset", bmcsim::FaultMode::kCompletionCode, 0xC3, 1},
                                &error));
  EXPECT_EQ(RestartDeviceWithNewFirmware(), 1);
}

// The download: the whole file into the caller's descriptor, or nothing.
TEST_F(FwFlash, TftpDownloadsIntoTheDescriptor) {
  // Each call below spoils one argument and keeps the rest acceptable, so one check in tftp is
  // tried at a time. Those checks come before any use of the descriptor, so passing 1 writes
  // nothing to standard output.
  const auto refused = [](const char *server, const char *file, int fd, int port, int block,
                          int direction = FWUPDATE_TFTP_GET, int reserved = 0) {
    return tftp(direction, server, file, fd, port, block, reserved, 0) == -1;
  };
  EXPECT_TRUE(refused("-v", "image.fwx", 1, 69, 512)) << "a server the client takes for an option";
  EXPECT_TRUE(refused("host name", "image.fwx", 1, 69, 512));
  EXPECT_TRUE(refused("", "image.fwx", 1, 69, 512));
  EXPECT_TRUE(refused("127.0.0.1", "", 1, 69, 512));
  EXPECT_TRUE(refused("127.0.0.1", "image\n.fwx", 1, 69, 512));
  EXPECT_TRUE(refused("127.0.0.1", "image.fwx", -1, 69, 512));
  EXPECT_TRUE(refused("127.0.0.1", "image.fwx", 1, 0, 512));
  EXPECT_TRUE(refused("127.0.0.1", "image.fwx", 1, 65536, 512));
  // The smallest block size accepted is 8, so 7 is the nearest refused value, as 65536 is for the
  // port above.
  EXPECT_TRUE(refused("127.0.0.1", "image.fwx", 1, 69, 7));
  EXPECT_TRUE(refused("127.0.0.1", "image.fwx", 1, 69, 512, 2)) << "uploads are not offered";
  EXPECT_TRUE(refused("127.0.0.1", "image.fwx", 1, 69, 512, FWUPDATE_TFTP_GET, 1));

  // The skip comes after the argument checks, so those still run on a machine without the TFTP
  // programs.
  if (!testing_support::TftpServer::available())
    GTEST_SKIP() << "atftp and atftpd are not installed";
  testing_support::TftpServer server;
  // With its header the image exceeds the 64 KiB buffer of copy_all, so copying it into the
  // descriptor takes more than one read.
  const std::string image = fw_image::make("2.15.0", std::string(70000, 'x'));
  server.put("dir/image.fwx", image);
  std::string target = (root_.path() / "tmp/target").string();
  int fd = open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(tftp(FWUPDATE_TFTP_GET, "127.0.0.1", "dir/image.fwx", fd, server.port(), 512, 0, 0), -1)
      << "no client in the root";
  // The client is looked up inside the test root, so the same request that just failed can work
  // once this link exists.
  std::filesystem::create_symlink("/usr/bin/atftp", root_.path() / "bin/atftp");
  // These bytes move the descriptor's offset to 5. A download that rewound or truncated the file
  // would lose them, which the comparison at the end would show.
  ASSERT_EQ(write(fd, "head:", 5), 5);
  // The transfers use blocks of 1428 and 512 bytes, so at least one size differs from the default
  // and reaches the client as a blksize option.
  EXPECT_EQ(tftp(FWUPDATE_TFTP_GET, "127.0.0.1", "dir/image.fwx", fd, server.port(), 1428, 0, 0),
            0);
  EXPECT_EQ(tftp(FWUPDATE_TFTP_GET, "127.0.0.1", "dir/missing.fwx", fd, server.port(), 512, 0, 0),
            -1);
  // BMC_TFTP_PORT takes the requests for the TFTP port, and only those.
  setenv("BMC_TFTP_PORT", std::to_string(server.port()).c_str(), 1);
  EXPECT_EQ(
      tftp(FWUPDATE_TFTP_GET, "127.0.0.1", "dir/image.fwx", fd, FWUPDATE_TFTP_PORT, 512, 0, 0), 0);
  testing_support::LoopbackUdp silent;
  setenv("BMC_TFTP_PORT", std::to_string(silent.port()).c_str(), 1);
  // The request names the server's own port, not the TFTP port, so mapped_port ignores the
  // variable and the transfer still reaches the server.
  EXPECT_EQ(tftp(FWUPDATE_TFTP_GET, "127.0.0.1", "dir/image.fwx", fd, server.port(), 512, 0, 0), 0);
  unsetenv("BMC_TFTP_PORT");
  close(fd);
  // Three transfers succeeded, hence three copies; the failed ones added nothing. Comparing inside
  // EXPECT_TRUE keeps a mismatch from printing the whole contents.
  EXPECT_TRUE(read("/tmp/target") == "head:" + image + image + image)
      << "written after what the descriptor held";
  // rfind with position 0 matches only at the start of the name, so a result of 0 means a
  // temporary file remained.
  for (const auto &entry : std::filesystem::directory_iterator(root_.path() / "tmp"))
    EXPECT_NE(entry.path().filename().string().rfind("tftp-download", 0), 0u) << "left behind";
}

// A download is stopped once its file outgrows the flash area, or once it
// runs past its time limit, whatever the server keeps sending:
// nothing reaches the descriptor and nothing stays behind in /tmp.  A
// file of exactly the flash area's size is taken.
TEST_F(FwFlash, TftpStopsOversizeAndEndlessDownloads) {
  if (!testing_support::TftpServer::available())
    GTEST_SKIP() << "atftp and atftpd are not installed";
  std::filesystem::create_symlink("/usr/bin/atftp", root_.path() / "bin/atftp");
  testing_support::TftpServer server;
  // The two sizes sit on either side of the limit: watch stops a file only when it is larger than
  // the area, so one byte more fails and the exact size passes.
  server.put("large.fwx", std::string(FWFLASH_AREA_SIZE + 1, 'L'));
  server.put("fits.fwx", std::string(FWFLASH_AREA_SIZE, 'F'));
  // When both limits are passed, watch reports the size. The sending must therefore be slow enough
  // for the file still to fit when the 3 seconds are over.
  testing_support::EndlessTftp slow(std::chrono::milliseconds(100));
  struct Case {
    const char *what;
    std::uint16_t port;
    const char *file;
    const char *limit;  // BMC_TFTP_TIME_LIMIT, seconds
    bool whole;
    const char *logged;
  } cases[] = {
      {"a file larger than the flash area", server.port(), "large.fwx", "120", false,
       "larger than the flash area"},
      {"a file that never ends, sent slowly", slow.port(), "any.fwx", "3", false,
       "past its time limit"},
      {"a file that fills the flash area", server.port(), "fits.fwx", "120", true, ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    setenv("BMC_TFTP_TIME_LIMIT", c.limit, 1);
    // The target is truncated in each round, so the size checked below is this case's alone.
    std::string target = (root_.path() / "tmp/target").string();
    int fd = open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    const auto start = std::chrono::steady_clock::now();
    // The reason for a stop goes only to standard error, since tftp returns -1 for every failure.
    testing::internal::CaptureStderr();
    EXPECT_EQ(tftp(FWUPDATE_TFTP_GET, "127.0.0.1", c.file, fd, c.port, 512, 0, 0),
              c.whole ? 0 : -1);
    const std::string log = testing::internal::GetCapturedStderr();
    const auto took = std::chrono::steady_clock::now() - start;
    close(fd);
    // The client writes to a temporary file that is copied only after success, so a stopped
    // download leaves the target at 0 bytes.
    EXPECT_EQ(std::filesystem::file_size(target), c.whole ? FWFLASH_AREA_SIZE : 0u);
    EXPECT_NE(log.find(c.logged), std::string::npos) << log;
    if (!c.whole) {
      EXPECT_LT(took, testing_support::scaled(std::chrono::seconds(30)))
          << "stopped by the limits, not later";
    }
  }
  // The environment belongs to the whole process, so a limit left set would reach tests that run
  // later.
  unsetenv("BMC_TFTP_TIME_LIMIT");
  for (const auto &entry : std::filesystem::directory_iterator(root_.path() / "tmp"))
    EXPECT_NE(entry.path().filename().string().rfind("tftp-download", 0), 0u) << "left behind";
}

TEST_F(FwFlash, SingleImageBmcReportsNoVersions) {
  std::ifstream in(BMC_DEFAULT_FIXTURE);
  nlohmann::json fixture = nlohmann::json::parse(in);
  // The name is relative to the fixture's directory, so the sensors are loaded here and put into
  // the text before seeding.
  if (fixture["sensors"].is_string()) {  // kept in a file of its own beside the fixture
    std::ifstream sensors(std::filesystem::path(BMC_DEFAULT_FIXTURE).parent_path() /
                          fixture["sensors"].get<std::string>());
    fixture["sensors"] = nlohmann::json::parse(sensors)["sensors"];
  }
  fixture["dual_image"]["supported"] = false;
  std::string error;
  ASSERT_TRUE(bmcsim::seed_json(fixture.dump(), &error)) << error;
  // Image 1 exists, yet asking for its version fails once the BMC has no dual-image support;
  // "(failed)" is how version_of shows a non-zero return.
  EXPECT_EQ(version_of(1), "(failed)");
}

}  // namespace
