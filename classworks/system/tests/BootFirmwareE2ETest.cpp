// Boot configuration and firmware end to end: the classes as wbemcli lists
// them, ChangeBootOrder changing the boot flags and the image selector the
// simulated BMC reports, and InstallFromURI fetching images from a real
// TFTP server on loopback (a good one flashed and booted, a corrupted one
// refused with the old image kept; the method answers while the flasher
// runs, and its job tells the outcome); and an update whose cimomd is
// killed, which leaves no process behind and whose job the next cimomd
// ends in Exception.

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "SystemE2E.h"
#include "fw_image.h"
#include "tftp_server.h"

namespace {

using namespace systest_e2e;

const std::string kHostConfig = "CIM_BootConfigSetting.InstanceID=\"HostBootConfigSetting\"";
const std::string kBmcConfig = "CIM_BootConfigSetting.InstanceID=\"SPBootConfigSetting\"";
const std::string kInstallService =
    "CIM_SoftwareInstallationService.SystemCreationClassName=\"CIM_SPComputerSystem\","
    "SystemName=\"IPMI Controller 32\",CreationClassName=\"CIM_SoftwareInstallationService\","
    "Name=\"SoftwareInstallationService1\"";

// A boot order argument: wbemcli takes references without a namespace as
// references into the target's namespace.
std::string sources(const std::vector<std::string> &ids) {
  std::string arg = "ChangeBootOrder.Source=";
  for (std::size_t i = 0; i < ids.size(); ++i)
    arg += (i ? "," : "") + std::string("CIM_BootSourceSetting.InstanceID=\"") + ids[i] + "\"";
  return arg;
}

TEST_F(SystemE2E, BootAndFirmwareClassesListTheServersInstances) {
  struct Case {
    const char *cls;
    std::vector<std::string> texts;
  } cases[] = {
      {"CIM_BootSourceSetting",
       {"InstanceID=\"HostBootSource:PXE\"", "-BootString=\"CD/DVD\"",
        "-StructuredBootString=\"BMC:FirmwareImage:2\"", "-FailThroughSupported=1"}},
      {"CIM_BootConfigSetting",
       {"InstanceID=\"HostBootConfigSetting\"", "-ElementName=\"BMC boot configuration\""}},
      {"CIM_BootService",
       {"-SystemName=\"Unknown.IPMI BMC DeviceID.32\"", "-SystemName=\"IPMI Controller 32\"",
        "-Name=\"SP Boot Service\""}},
      {"CIM_BootServiceCapabilities",
       {"InstanceID=\"HostBootServiceCapabilities\"", "-BootConfigCapabilities=2",
        "-ElementNameEditSupported=FALSE"}},
      {"CIM_SoftwareIdentity",
       {"InstanceID=\"IPMI:32:1\"", "-VersionString=\"2.14.7\"", "InstanceID=\"IPMI:32:2\"",
        "-Classifications=13", "-IsEntity=TRUE"}},
      {"CIM_SoftwareInstallationService", {"-Name=\"SoftwareInstallationService1\""}},
      {"CIM_SoftwareInstallationServiceCapabilities",
       {"-SupportedURISchemes=8", "-SupportedInstallOptions=5",
        "-OtherSupportedExtendedResourceTypeDescriptions=\"Firmware\""}},
  };
  for (const Case &c : cases) expect({"ei", "-nl", url(c.cls)}, 0, c.texts);
}

TEST_F(SystemE2E, ChangeBootOrderSetsWhatTheBmcBoots) {
  std::string out =
      expect({"cm", url(kHostConfig), sources({"HostBootSource:CDDVD", "HostBootSource:USB"})}, 0,
             {"ChangeBootOrder: 0",
              "Job (reference): root/cimv2:CIM_ConcreteJob.InstanceID=\"ChangeBootOrder:"});
  expect({"gi", url("CIM_ConcreteJob.InstanceID=\"" + job_of(out) + "\"")}, 0,
         {"JobState=7", "JobStatus=\"Completed\""});
  cimom_test::Run flags = bmc("boot-flags");
  EXPECT_EQ(flags.output, "80 14 00 00 00\n") << "CD/DVD, for the next boot";

  expect({"cm", url(kHostConfig), sources({"HostBootSource:PXE"})}, 0, {"ChangeBootOrder: 0"});
  EXPECT_EQ(bmc("boot-flags").output, "80 04 00 00 00\n");

  // Refused: an unknown source, and a source named in another letter case.
  for (const char *id : {"HostBootSource:Tape", "hostbootsource:usb"})
    expect({"cm", url(kHostConfig), sources({"HostBootSource:USB", id})}, 16,
           {"CIM_ERR_NOT_SUPPORTED: Invalid Boot Source Setting Array"});
  EXPECT_EQ(bmc("boot-flags").output, "80 04 00 00 00\n") << "unchanged";

  // The BMC's image 2 boots at its next restart.
  expect({"cm", url(kBmcConfig), sources({"SPBootSource:Image2", "SPBootSource:Image1"})}, 0,
         {"ChangeBootOrder: 0"});
  EXPECT_NE(bmc("firmware").output.find("active=1 pending=1"), std::string::npos);
  expect({"cm", url(kBmcConfig), sources({"SPBootSource:Image1"})}, 0, {"ChangeBootOrder: 0"});
  EXPECT_NE(bmc("firmware").output.find("active=1 pending=0"), std::string::npos);
}

TEST_F(SystemE2E, InstallFromUriFlashesFromTheTftpServer) {
  if (!tftp_) GTEST_SKIP() << "atftp and atftpd are not installed";
  const std::string payload(120000, '\x5A');
  tftp_->put("bmc/bmc-2.15.0.fwx", fw_image::make("2.15.0", payload));
  tftp_->put("bmc/bmc-2.16.0.fwx", fw_image::make("2.16.0", payload, 1));  // checksum off
  // The port the URI names is not asked: the download always asks the
  // TFTP port, which the suite's server stands behind.
  const std::string from = "tftp://127.0.0.1:6969/bmc/";
  ASSERT_EQ(bmc("boot-selector", "0").status, 0) << "the BMC boots the newer image";

  std::string out =
      expect({"cm", url(kInstallService),
              "InstallFromURI.URI=\"" + from + "bmc-2.15.0.fwx\",InstallOptions=4"},
             0,
             {"InstallFromURI: 0",
              "Job (reference): root/cimv2:CIM_ConcreteJob.InstanceID=\"InstallFromURI:"});
  std::string ended = ended_job(job_of(out));
  for (const char *text : {"JobState=7", "JobStatus=\"Completed\"", "OperationalStatus=17,2"})
    EXPECT_NE(ended.find(text), std::string::npos) << text << " in " << ended;
  // Image 2, which the BMC was not running, took it; the BMC restarted on it.
  expect({"gi", "-nl", url("CIM_SoftwareIdentity.InstanceID=\"IPMI:32:2\"")}, 0,
         {"-VersionString=\"2.15.0\""});
  EXPECT_NE(bmc("firmware").output.find("active=2 pending=0 revision=2.15.0"), std::string::npos);

  out = expect({"cm", url(kInstallService),
                "InstallFromURI.URI=\"" + from + "bmc-2.16.0.fwx\",InstallOptions=4"},
               0, {"InstallFromURI: 0", "Job (reference):"});
  const std::string job = job_of(out);
  ended = ended_job(job);
  for (const char *text : {"JobState=10", "JobStatus=\"Exception\"", "OperationalStatus=17,6"})
    EXPECT_NE(ended.find(text), std::string::npos) << text << " in " << ended;
  expect({"cm", url("CIM_ConcreteJob.InstanceID=\"" + job + "\""), "GetErrors"}, 0,
         {"GetErrors: 0", "CIM_Error", "<VALUE>" + job + "</VALUE>"});
  expect({"ei", "-nl", url("CIM_SoftwareIdentity")}, 0,
         {"-VersionString=\"2.14.7\"", "-VersionString=\"2.15.0\""});
  EXPECT_NE(bmc("firmware").output.find("active=2 pending=0 revision=2.15.0"), std::string::npos)
      << "the old image kept";

  // Not a tftp URI: refused before any flasher runs.
  expect({"cm", url(kInstallService),
          "InstallFromURI.URI=\"ftp://127.0.0.1/bmc.fwx\",InstallOptions=4"},
         0, {"InstallFromURI: 2"});
}

// A refused install option is answered first, whatever the other arguments
// are: ReturnValue 2 and no job, where Install without a URI is refused for
// the URI.
TEST_F(SystemE2E, InstallFromUriAnswersARefusedOptionFirst) {
  expect({"cm", url(kInstallService), "InstallFromURI.InstallOptions=5"}, 0, {"InstallFromURI: 2"},
         {"Job"});
  expect({"cm", url(kInstallService), "InstallFromURI.InstallOptions=4"}, 16,
         {"CIM_ERR_INVALID_PARAMETER: URI Parameter is Invalid"});
}

// One cimomd of its own, whose downloads reach a TFTP server that sends a
// file without end, slowly: an update stays in its download until it is
// stopped.
class FirmwareCrash : public SystemE2E {
 protected:
  static void SetUpTestSuite() {
    setenv("BMC_SLEEP_SCALE", "0", 1);
    start({}, [] {
      if (!testing_support::TftpServer::available()) return;
      endless_ = std::make_unique<testing_support::EndlessTftp>(std::chrono::milliseconds(100));
      setenv("BMC_TFTP_PORT", std::to_string(endless_->port()).c_str(), 1);
    });
  }
  static void TearDownTestSuite() {
    stop();
    endless_.reset();
    unsetenv("BMC_TFTP_PORT");
  }

  // A file of /proc, or what of it could be read before its process ended
  // (a read then fails with ESRCH, which a stream would throw on).
  static std::string proc_text(const std::string &path) {
    std::string text;
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return text;
    char buffer[4096];
    for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;)
      text.append(buffer, static_cast<std::size_t>(n));
    close(fd);
    return text;
  }
  // The processes run from this suite's root (BMC_SYSROOT in their
  // environment) whose program is named `name`; zombies are gone already.
  static std::vector<pid_t> processes(const std::string &name) {
    std::vector<pid_t> found;
    const std::string root = "BMC_SYSROOT=" + root_->path().string();  // NUL-separated
    DIR *proc = opendir("/proc");
    for (dirent *e; proc && (e = readdir(proc));) {
      const pid_t pid = std::atoi(e->d_name);
      if (pid <= 0) continue;
      const std::string dir = "/proc/" + std::string(e->d_name);
      const std::string stat = proc_text(dir + "/stat");
      const std::size_t close_paren = stat.rfind(')');
      if (close_paren == std::string::npos || stat.compare(close_paren, 4, ") Z ") == 0 ||
          stat.find("(" + name.substr(0, 15) + ")") == std::string::npos)
        continue;
      const std::string env = '\0' + proc_text(dir + "/environ");
      if (env.find('\0' + root + '\0') != std::string::npos) found.push_back(pid);
    }
    if (proc) closedir(proc);
    return found;
  }
  // Waits up to `limit` for the processes named `name` to be there (or to
  // be gone); whether they are.
  static bool running(const std::string &name, bool wanted,
                      std::chrono::seconds limit = std::chrono::seconds(20)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (processes(name).empty() == wanted && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return !processes(name).empty();
  }
  static std::string install(const std::string &file, int status,
                             const std::vector<std::string> &texts) {
    return expect({"cm", url(kInstallService),
                   "InstallFromURI.URI=\"tftp://127.0.0.1/" + file + "\",InstallOptions=4"},
                  status, texts);
  }

  static inline std::unique_ptr<testing_support::EndlessTftp> endless_;
};

// kill -9 of cimomd while the flasher downloads: the flasher and its
// download end with it, and the next cimomd ends the update's job in
// Exception with an error, and takes a new update.  A second update while
// one runs is refused, and a cimomd that stops (SIGTERM) takes its update
// with it as well.
TEST_F(FirmwareCrash, KilledObjectManagerLeavesNoOrphanAndAnExceptionJob) {
  if (!endless_) GTEST_SKIP() << "atftp and atftpd are not installed";
  const std::string job = job_of(install("endless.fwx", 0, {"InstallFromURI: 0"}));
  ASSERT_TRUE(running("cimflasher", true)) << "the flasher runs";
  ASSERT_TRUE(running("atftp", true)) << "its download runs";
  install("other.fwx", 16, {"CIM_ERR_FAILED: A firmware update is already in progress"});

  daemon_->process().stop(SIGKILL, std::chrono::seconds(10));
  EXPECT_FALSE(running("cimflasher", false, std::chrono::seconds(10))) << "an orphan flasher";
  EXPECT_FALSE(running("atftp", false, std::chrono::seconds(10))) << "an orphan download";

  daemon_.reset();
  daemon_ = std::make_unique<cimom_test::Cimomd>(*root_);
  const std::string path = url("CIM_ConcreteJob.InstanceID=\"" + job + "\"");
  expect({"gi", path}, 0, {"JobState=10", "JobStatus=\"Exception\"", "OperationalStatus=17,6"});
  expect({"cm", path, "GetErrors"}, 0, {"GetErrors: 0", "CIM_Error", "<VALUE>" + job + "</VALUE>"});

  const std::string next = job_of(install("endless.fwx", 0, {"InstallFromURI: 0"}));
  ASSERT_TRUE(running("atftp", true));
  daemon_->process().stop(SIGTERM, std::chrono::seconds(10));
  EXPECT_FALSE(running("cimflasher", false, std::chrono::seconds(10))) << "an orphan flasher";
  EXPECT_FALSE(running("atftp", false, std::chrono::seconds(10))) << "an orphan download";
  daemon_.reset();
  daemon_ = std::make_unique<cimom_test::Cimomd>(*root_);
  expect({"gi", url("CIM_ConcreteJob.InstanceID=\"" + next + "\"")}, 0, {"JobState=10"});
}

}  // namespace
