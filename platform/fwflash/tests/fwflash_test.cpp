// libfwflash and libfwversion against the default (dual-image) simulated
// server: an update's steps in order and out of it, the image each kind of
// BMC writes, damaged images, and the versions read back afterwards.

#include "fwflash.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "bmcsim/bmcsim.h"
#include "fw_image.h"
#include "fwversion.h"
#include "libbmccmd.h"
#include "test_root.h"

namespace {

class FwFlash : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(bmcsim::seed_file(BMC_DEFAULT_FIXTURE, &error)) << error;
  }
  void download(const std::string &bytes) { root_.write(FWFLASH_DOWNLOAD_PATH, bytes); }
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
  static std::string version_of(int image) {
    FWImageInfo info{};
    int r = image == 1 ? GetIMG1FWInfo(&info, 1) : GetIMG2FWInfo(&info, 2);
    return r == 0 ? info.Version : "(failed)";
  }
  testing_support::TestRoot root_;
};

TEST_F(FwFlash, UpdateWritesTheImageTheBmcChooses) {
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
    std::filesystem::remove_all(root_.path() / "mnt/flash");
    upload_selector(static_cast<uint8_t>(c.selector));
    const std::string image = fw_image::make("2.15.0", std::string(100000, '\x5A'));
    download(image);
    ASSERT_EQ(PrepareFlashArea(FWFLASH_AREA_FIRMWARE, c.dual), 0);
    ASSERT_EQ(VerifyFirmwareImage(nullptr, 0, 0), 0);
    ASSERT_EQ(StartImageFlash(c.image, 1, 1, 0, 0), 0);
    std::string area = "/mnt/flash/image" + std::to_string(c.written) + ".fwx";
    EXPECT_EQ(read(area), image);
    EXPECT_FALSE(exists("/mnt/flash/image" + std::to_string(3 - c.written) + ".fwx"));
    EXPECT_EQ(version_of(c.written), "2.15.0");
    ASSERT_EQ(RestartDeviceWithNewFirmware(), 0);
    EXPECT_NE(read(FWFLASH_STATE_PATH).find("stage=none\n"), std::string::npos);
  }
  EXPECT_NE(read(FWFLASH_STATE_PATH).find("restarts=4\n"), std::string::npos);
}

TEST_F(FwFlash, StepsRunOnlyInOrder) {
  download(fw_image::make("2.15.0", "payload"));
  EXPECT_EQ(VerifyFirmwareImage(nullptr, 0, 0), 1) << "not prepared";
  EXPECT_EQ(StartImageFlash(0, 1, 1, 0, 0), 1) << "not verified";
  ASSERT_EQ(PrepareFlashArea(FWFLASH_AREA_FIRMWARE, 1), 0);
  EXPECT_EQ(StartImageFlash(0, 1, 1, 0, 0), 1) << "prepared, not verified";
  ASSERT_EQ(VerifyFirmwareImage(nullptr, 0, 0), 0);
  download(fw_image::make("6.6.6", "other payload"));
  EXPECT_EQ(StartImageFlash(0, 1, 1, 0, 0), 1) << "the image changed after it was verified";
  EXPECT_FALSE(exists("/mnt/flash/image2.fwx"));
  ASSERT_EQ(RestartDeviceWithNewFirmware(), 0);
  EXPECT_EQ(VerifyFirmwareImage(nullptr, 0, 0), 1) << "a restart ends the update";
}

TEST_F(FwFlash, RefusedArguments) {
  download(fw_image::make("2.15.0", "payload"));
  EXPECT_EQ(PrepareFlashArea(2, 1), 1) << "no such area";
  ASSERT_EQ(PrepareFlashArea(FWFLASH_AREA_FIRMWARE, 0), 0);
  EXPECT_EQ(VerifyFirmwareImage(nullptr, 0, 1), 1) << "unknown option";
  ASSERT_EQ(VerifyFirmwareImage(nullptr, 0, 0), 0);
  EXPECT_EQ(StartImageFlash(2, 1, 1, 0, 0), 1) << "a single-image BMC has no image 2";
  EXPECT_EQ(StartImageFlash(3, 1, 1, 0, 0), 1);
  EXPECT_EQ(StartImageFlash(0, 2, 1, 0, 0), 1);
  EXPECT_EQ(StartImageFlash(0, 1, 1, 1, 0), 1);
  EXPECT_EQ(StartImageFlash(0, 1, 1, 0, 1), 1);
  EXPECT_EQ(StartImageFlash(0, 1, 0, 0, 0), 0) << "without the read-back";
}

TEST_F(FwFlash, DamagedImagesAreRefused) {
  const std::string good = fw_image::make("2.15.0", "payload");
  std::string wrong_magic = good, unended_version = good, control_version = good;
  wrong_magic[0] = 'X';
  std::fill(unended_version.begin() + 8, unended_version.begin() + 40, 'v');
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
    ASSERT_EQ(PrepareFlashArea(FWFLASH_AREA_FIRMWARE, 1), 0);
    EXPECT_EQ(VerifyFirmwareImage(nullptr, c.offset, 0), 1);
  }
  std::filesystem::remove(root_.path() / "mnt/rom.fwx");
  EXPECT_EQ(VerifyFirmwareImage(nullptr, 0, 0), 1) << "nothing downloaded";

  download(std::string(512, '\0') + good);  // behind a 512-byte vendor header
  ASSERT_EQ(PrepareFlashArea(FWFLASH_AREA_FIRMWARE, 1), 0);
  ASSERT_EQ(VerifyFirmwareImage(nullptr, 512, 0), 0);
  ASSERT_EQ(StartImageFlash(1, 1, 1, 0, 0), 0);
  EXPECT_EQ(read("/mnt/flash/image1.fwx"), good);
}

TEST_F(FwFlash, VersionsTheBmcReports) {
  EXPECT_EQ(version_of(1), "2.14.7");
  EXPECT_EQ(version_of(2), "2.13.2");
  FWImageInfo info{};
  EXPECT_EQ(GetIMG1FWInfo(&info, 2), -1) << "image 2 asked of image 1's function";
  EXPECT_EQ(GetIMG2FWInfo(&info, 1), -1);
  EXPECT_EQ(GetIMG1FWInfo(nullptr, 1), -1);
  root_.write("/mnt/flash/image1.fwx", "not an image");
  EXPECT_EQ(version_of(1), "2.14.7") << "an area without an image header";
}

TEST_F(FwFlash, SingleImageBmcReportsNoVersions) {
  std::ifstream in(BMC_DEFAULT_FIXTURE);
  nlohmann::json fixture = nlohmann::json::parse(in);
  if (fixture["sensors"].is_string()) {  // kept in a file of its own beside the fixture
    std::ifstream sensors(std::filesystem::path(BMC_DEFAULT_FIXTURE).parent_path() /
                          fixture["sensors"].get<std::string>());
    fixture["sensors"] = nlohmann::json::parse(sensors)["sensors"];
  }
  fixture["dual_image"]["supported"] = false;
  std::string error;
  ASSERT_TRUE(bmcsim::seed_json(fixture.dump(), &error)) << error;
  EXPECT_EQ(version_of(1), "(failed)");
}

}  // namespace
