// The BMC firmware classes through the object manager: the identities of
// the simulated BMC's images, the installation service and its
// capabilities, and InstallFromURI downloading from a real TFTP server on
// loopback (BMC_TFTP_PORT sends the download's requests for the TFTP port
// there), with the flasher program flashing the simulated BMC, which then
// restarts on the new image.  The method answers once the flasher runs;
// the tests wait for its job to end.  Every refused or failed update
// leaves the BMC's images as they were, and ends its job in Exception with
// an error.

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <thread>

#include "Firmware.h"
#include "JobService.h"
#include "SystemRoot.h"
#include "Utility.h"
#include "bmc_session.h"
#include "fw_image.h"
#include "tftp_server.h"

namespace {

using testing_support::TftpServer;

const std::string kPayload(40000, '\x3C');

class Firmware : public systest::SystemRoot {
 protected:
  void SetUp() override {
    SystemRoot::SetUp();
    if (HasFatalFailure()) return;
    root_.write("/etc/buildopts.conf",
                "instance_cache=0\nCONFIG_WVX_FEATURE_GLOBAL_DUAL_IMAGE_SUPPORT=y\n");
    namespace fs = std::filesystem;
    fs::create_directories(root_.path() / "usr/local/bin");
    fs::create_directories(root_.path() / "mnt");
    fs::create_symlink("/usr/bin/touch", root_.path() / "bin/touch");
    fs::create_symlink(testing_support::TestRoot::build_dir() / "bin/cimflasher",
                       root_.path() / "usr/local/bin/cimflasher");
    if (fs::exists("/usr/bin/atftp"))
      fs::create_symlink("/usr/bin/atftp", root_.path() / "bin/atftp");
  }
  void TearDown() override {
    unsetenv("BMC_TFTP_PORT");
    unsetenv("BMC_TFTP_TIME_LIMIT");
    SystemRoot::TearDown();
  }

  CMPIObjectPath *service() {
    return path("CIM_SoftwareInstallationService",
                {{"SystemCreationClassName", "CIM_SPComputerSystem"},
                 {"SystemName", systest::kBmcName},
                 {"CreationClassName", "CIM_SoftwareInstallationService"},
                 {"Name", "SoftwareInstallationService1"}});
  }
  static void add_options(CMPIArgs *in, std::vector<CMPIUint16> options) {
    CMPIArray *array =
        CMNewArray(om::broker(), static_cast<CMPICount>(options.size()), CMPI_uint16, nullptr);
    for (CMPICount i = 0; i < options.size(); ++i) {
      CMPIValue v;
      v.uint16 = options[i];
      CMSetArrayElementAt(array, i, &v, CMPI_uint16);
    }
    CMAddArg(in, "InstallOptions", &array, CMPI_uint16A);
  }
  Call install(const std::string &uri, std::vector<CMPIUint16> options = {4}) {
    CMPIArgs *in = args();
    add_options(in, options);
    add(in, "URI", uri.c_str());
    return invoke(service(), "InstallFromURI", in);
  }
  // The state the job ends in: it stays Running (4) while the flasher runs.
  int final_state(const std::string &job) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    int state = job_state(job);
    while (state == 4 && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      state = job_state(job);
    }
    return state;
  }
  // Downloads go to the server at port, whatever port a URI names.
  static void serve_at(int port) { setenv("BMC_TFTP_PORT", std::to_string(port).c_str(), 1); }

  // VersionString of each identity, in order.
  std::vector<std::string> versions() {
    std::vector<std::string> v;
    for (const CMPIInstance *identity : enumerate("CIM_SoftwareIdentity"))
      v.push_back(prop(identity, "VersionString"));
    return v;
  }
  void single_image_bmc() {
    nlohmann::json bmc = systest::read_json(systest::fixtures() + "/bmc.json");
    bmc["sensors"] = nlohmann::json::array();
    bmc["dual_image"]["supported"] = false;
    std::string error;
    ASSERT_TRUE(bmcsim::seed_json(bmc.dump(), &error)) << error;
    root_.write("/etc/buildopts.conf", "instance_cache=0\n");  // a firmware built for one image
  }
  bool flashed(int image) const {
    return std::filesystem::exists(root_.path() /
                                   ("mnt/flash/image" + std::to_string(image) + ".fwx"));
  }
  // The update's lock, which also lists the updates' jobs.
  std::string lock_file() const {
    return (root_.path() / "var/run/firmwareupdate_cim.lock").string();
  }
};

TEST_F(Firmware, IdentitiesOfTheBmcImages) {
  om::Status st;
  auto ids = enumerate("CIM_SoftwareIdentity", &st);
  ASSERT_EQ(ids.size(), 2u) << st.message;
  EXPECT_EQ(prop(ids[0], "InstanceID"), "IPMI:32:1");
  EXPECT_EQ(prop(ids[1], "InstanceID"), "IPMI:32:2");
  EXPECT_EQ(prop(ids[1], "VersionString"), "2.13.2");
  EXPECT_EQ(prop(ids[0], "ElementName"), "IPMI:32");
  EXPECT_EQ(number(ids[0], "IsEntity"), 1);
  EXPECT_EQ(ints(ids[0], "Classifications"), (std::vector<long long>{13}));
  for (const char *absent : {"MajorVersion", "MinorVersion", "RevisionNumber", "BuildNumber"})
    EXPECT_FALSE(has(ids[0], absent)) << absent << " beside a VersionString";
  EXPECT_EQ(names("CIM_SoftwareIdentity").size(), 2u);
  EXPECT_NE(get(path("CIM_SoftwareIdentity", {{"InstanceID", "IPMI:32:2"}})), nullptr);
  EXPECT_EQ(get(path("CIM_SoftwareIdentity", {{"InstanceID", "ipmi:32:2"}}), &st), nullptr);

  // Either image's information failing fails the whole enumeration; so
  // does a Get Device ID that fails.
  for (const char *command : {"LIBIPMI_HL_ZOQGetDualImage_GetFWVersion", "IPMICMD_GetDeviceID"}) {
    SCOPED_TRACE(command);
    std::string error;
    ASSERT_TRUE(bmcsim::set_fault({command, bmcsim::FaultMode::kCompletionCode, 0xC3, -1}, &error));
    EXPECT_TRUE(enumerate("CIM_SoftwareIdentity", &st).empty());
    EXPECT_EQ(st.message, "Failed to Enumerate Instance");
    bmcsim::clear_faults();
  }

  // One image: the version Get Device ID reports, its minor revision read
  // as BCD ("2.14" is 0x14).
  single_image_bmc();
  ids = enumerate("CIM_SoftwareIdentity", &st);
  ASSERT_EQ(ids.size(), 1u) << st.message;
  EXPECT_EQ(prop(ids[0], "InstanceID"), "IPMI:32:1");
  EXPECT_EQ(prop(ids[0], "VersionString"), "2.14.7");
}

TEST_F(Firmware, ServiceAndCapabilities) {
  om::Status st;
  auto services = enumerate("CIM_SoftwareInstallationService", &st);
  ASSERT_EQ(services.size(), 1u) << st.message;
  EXPECT_EQ(prop(services[0], "SystemName"), systest::kBmcName);
  EXPECT_FALSE(has(services[0], "ElementName")) << "the keys alone";
  EXPECT_NE(get(service()), nullptr);
  CMPIObjectPath *other = service();
  CMAddKey(other, "Name", "SoftwareInstallationService2", CMPI_chars);
  EXPECT_EQ(get(other, &st), nullptr);

  auto caps = enumerate("CIM_SoftwareInstallationServiceCapabilities", &st);
  ASSERT_EQ(caps.size(), 1u) << st.message;
  EXPECT_EQ(prop(caps[0], "InstanceID"), "SoftwareInstallationServiceCapabilities1");
  EXPECT_EQ(ints(caps[0], "SupportedExtendedResourceTypes"), (std::vector<long long>{1}));
  EXPECT_EQ(texts(caps[0], "OtherSupportedExtendedResourceTypeDescriptions"),
            (std::vector<std::string>{"Firmware"}));
  EXPECT_EQ(ints(caps[0], "SupportedAsynchronousActions"), (std::vector<long long>{5}));
  EXPECT_EQ(ints(caps[0], "SupportedInstallOptions"), (std::vector<long long>{5}));
  EXPECT_EQ(ints(caps[0], "SupportedURISchemes"), (std::vector<long long>{8}));
}

TEST_F(Firmware, InstallFromUriFlashesAVerifiedImageAndRestartsOnIt) {
  if (!TftpServer::available()) GTEST_SKIP() << "atftp and atftpd are not installed";
  TftpServer server;
  const std::string image = fw_image::make("2.15.0", kPayload);
  server.put("images/bmc-2.15.0.fwx", image);
  serve_at(server.port());
  // The port a URI names is not the one asked: the TFTP port always is.
  Call call = install("tftp://127.0.0.1:6969/images/bmc-2.15.0.fwx");
  ASSERT_EQ(call.status.rc, CMPI_RC_OK) << call.status.message;
  EXPECT_EQ(call.return_value, 0);
  EXPECT_EQ(call.done, 1);
  EXPECT_EQ(final_state(call.job), 7);
  EXPECT_FALSE(has_error(call.job));
  EXPECT_TRUE(file("/mnt/rom.fwx") == image) << "the download";
  EXPECT_TRUE(std::filesystem::exists(root_.path() / "tmp/firmwareupdate_cim"));
  // The image the BMC was not running took it, and the BMC restarted on it.
  EXPECT_EQ(versions(), (std::vector<std::string>{"2.14.7", "2.15.0"}));
  GetDevIDRes_T id = testing_support::bmc_device_id();
  EXPECT_EQ(id.FirmwareRevision1, 2);
  EXPECT_EQ(id.FirmwareRevision2, 0x15);
  EXPECT_EQ(id.AuxFirmwareRevision[0], 0);

  // A shorter image after a longer one: nothing of the old download stays.
  const std::string next = fw_image::make("2.15.1", "short");
  server.put("bmc-2.15.1.fwx", next);
  call = install("tftp://127.0.0.1:69x/bmc-2.15.1.fwx", {4, 4});
  EXPECT_EQ(final_state(call.job), 7) << call.status.message;
  EXPECT_TRUE(file("/mnt/rom.fwx") == next) << "the download, whole and alone";
  EXPECT_EQ(versions(), (std::vector<std::string>{"2.15.1", "2.15.0"}));

  // A single-image BMC flashes its one image and reports the new version
  // through Get Device ID.
  single_image_bmc();
  std::filesystem::remove_all(root_.path() / "mnt/flash");
  call = install("tftp://127.0.0.1/images/bmc-2.15.0.fwx");
  EXPECT_EQ(final_state(call.job), 7) << call.status.message;
  EXPECT_EQ(versions(), (std::vector<std::string>{"2.15.0"}));
}

// Every refused or failed update: its job ends in Exception with an error
// and nothing is flashed.  What fails before the flasher runs answers
// ReturnValue 2 at once; what fails in the flasher answers 0 and fails the
// job later.
TEST_F(Firmware, FailedUpdatesFlashNothing) {
  if (!TftpServer::available()) GTEST_SKIP() << "atftp and atftpd are not installed";
  TftpServer server;
  testing_support::LoopbackUdp silent;
  testing_support::EndlessTftp endless(std::chrono::milliseconds(50));
  setenv("BMC_TFTP_TIME_LIMIT", "2", 1);  // the flasher's download stops after 2 s
  const std::string good = fw_image::make("2.15.0", kPayload);
  server.put("good.fwx", good);
  server.put("corrupted.fwx", fw_image::make("2.15.0", kPayload, 1));
  server.put("truncated.fwx", good.substr(0, good.size() - 100));
  server.put("empty.fwx", "");
  struct Case {
    const char *what;
    std::string uri;
    int server_port;
    int answer;  // ReturnValue: 0 once the flasher runs
  } cases[] = {
      {"another scheme", "ftp://127.0.0.1/good.fwx", server.port(), 2},
      {"no scheme", "127.0.0.1/good.fwx", server.port(), 2},
      {"no slashes after the scheme", "tftp:127.0.0.1/good.fwx", server.port(), 2},
      {"no host", "tftp:///good.fwx", server.port(), 2},
      {"no file", "tftp://127.0.0.1:69/", server.port(), 2},
      {"nothing after the host", "tftp://127.0.0.1", server.port(), 2},
      {"a port but nothing after it", "tftp://127.0.0.1:69", server.port(), 2},
      {"a host the client would take for an option", "tftp://--verbose/good.fwx", server.port(), 2},
      {"a file the server does not have", "tftp://127.0.0.1/missing.fwx", server.port(), 0},
      {"a server that does not answer", "tftp://127.0.0.1/good.fwx", silent.port(), 0},
      {"a corrupted image", "tftp://127.0.0.1/corrupted.fwx", server.port(), 0},
      {"a truncated image", "tftp://127.0.0.1:69/truncated.fwx", server.port(), 0},
      {"an empty file", "tftp://127.0.0.1/empty.fwx", server.port(), 0},
      {"a download that never ends", "tftp://127.0.0.1/endless.fwx", endless.port(), 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    serve_at(c.server_port);
    Call call = install(c.uri);
    EXPECT_EQ(call.status.rc, CMPI_RC_OK) << call.status.message;
    EXPECT_EQ(call.return_value, c.answer);
    EXPECT_EQ(job_name(call.job), "InstallFromURI");
    EXPECT_EQ(final_state(call.job), 10);
    EXPECT_TRUE(has_error(call.job));
    EXPECT_FALSE(flashed(1) || flashed(2));
    EXPECT_EQ(versions(), (std::vector<std::string>{"2.14.7", "2.13.2"}));
  }
  EXPECT_EQ(bmcsim::call_count("IPMICMD_ColdReset"), 6)
      << "the BMC restarted as it was after each failure past the preparation";

  // A flash area that cannot be prepared: no download at all.
  std::filesystem::remove(root_.path() / "mnt/rom.fwx");
  std::filesystem::create_directories(root_.path() / "var/run/fwflash.state.new");
  serve_at(server.port());
  Call call = install("tftp://127.0.0.1/good.fwx");
  EXPECT_EQ(call.return_value, 2);
  EXPECT_EQ(job_state(call.job), 10);
  EXPECT_FALSE(std::filesystem::exists(root_.path() / "mnt/rom.fwx"));
}

TEST_F(Firmware, RequestsRefusedBeforeAnyJob) {
  const int jobs = job_count();
  CMPIArgs *in = args();
  add(in, "URI", "tftp://127.0.0.1/good.fwx");
  Call call = invoke(service(), "InstallFromURI", in);
  EXPECT_EQ(call.status.rc, CMPI_RC_ERR_INVALID_PARAMETER);
  EXPECT_EQ(call.status.message, "InstallOptions Parameter is Invalid");

  in = args();
  add_options(in, {4});
  add(in, "InstallOptionsValues", "force");
  add(in, "URI", "tftp://127.0.0.1/good.fwx");
  call = invoke(service(), "InstallFromURI", in);
  EXPECT_EQ(call.status.message, "InstallOptionsValues Parameter is Invalid");

  in = args();
  add_options(in, {4});
  add(in, "URI", static_cast<CMPIUint16>(7));
  call = invoke(service(), "InstallFromURI", in);
  EXPECT_EQ(call.status.message, "URI Parameter is Invalid");

  // Install (4) is the one option taken: Update (5), though the
  // capabilities advertise it, and Uninstall (9) are refused, and that
  // answer comes first, whatever the other arguments are (the method's
  // name in any letter case).
  struct Refused {
    const char *what;
    std::vector<CMPIUint16> options;
    bool bad_values, bad_uri;
  } refused[] = {
      {"Update", {5}, false, false},
      {"Uninstall after Install", {4, 9}, false, false},
      {"Update, with a single InstallOptionsValues", {5}, true, false},
      {"Update, with a URI that is no text", {5}, false, true},
      {"Update, with both", {5}, true, true},
  };
  for (const Refused &r : refused) {
    SCOPED_TRACE(r.what);
    in = args();
    add_options(in, r.options);
    if (r.bad_values) add(in, "InstallOptionsValues", "force");
    if (r.bad_uri)
      add(in, "URI", static_cast<CMPIUint16>(7));
    else
      add(in, "URI", "tftp://127.0.0.1/good.fwx");
    call = invoke(service(), "installfromuri", in);
    EXPECT_EQ(call.status.rc, CMPI_RC_OK) << call.status.message;
    EXPECT_EQ(call.return_value, 2);
    EXPECT_TRUE(call.job.empty());
  }

  CMPIObjectPath *bad =
      path("CIM_SoftwareInstallationService", {{"Name", "SoftwareInstallationService1"}});
  call = invoke(bad, "InstallFromURI", args());
  EXPECT_EQ(call.status.rc, CMPI_RC_ERR_FAILED);
  EXPECT_EQ(call.status.message, "Object path is not valid");
  call = invoke(service(), "InstallFromUri2", args());
  EXPECT_EQ(call.status.rc, CMPI_RC_ERR_NOT_SUPPORTED);
  EXPECT_EQ(call.status.message, "Method not found");

  // An update already running: the second request is answered at once.
  int held = open(lock_file().c_str(), O_RDWR | O_CREAT, 0600);
  ASSERT_EQ(flock(held, LOCK_EX | LOCK_NB), 0);
  call = install("tftp://127.0.0.1/good.fwx");
  EXPECT_EQ(call.status.rc, CMPI_RC_ERR_FAILED);
  EXPECT_EQ(call.status.message, "A firmware update is already in progress");
  close(held);
  EXPECT_EQ(job_count(), jobs);
  EXPECT_FALSE(std::filesystem::exists(root_.path() / "tmp/firmwareupdate_cim"));
}

// A stand-in flasher that records its arguments and descriptors, then
// waits for the test to let it end with the given status.
class FirmwareStub : public Firmware {
 protected:
  void SetUp() override {
    Firmware::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_EQ(mkfifo(gate_.c_str(), 0600), 0);
    std::filesystem::remove(root_.path() / "usr/local/bin/cimflasher");
  }
  void flasher_ends_with(int status) {
    root_.write("/usr/local/bin/cimflasher",
                "#!/bin/sh\necho \"$*\" > " + record_ + "\nls -l /proc/$$/fd >> " + record_ +
                    "\necho \"group $(cut -d' ' -f5 /proc/$$/stat) of $$\" >> " + record_ +
                    "\nread line < " + gate_ + "\nexit " + std::to_string(status) + "\n");
    chmod((root_.path() / "usr/local/bin/cimflasher").c_str(), 0755);
  }
  // Lets the waiting flasher end; false when none waits.
  bool release_flasher() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    int fd;
    while ((fd = open(gate_.c_str(), O_WRONLY | O_NONBLOCK)) < 0 &&
           std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (fd < 0) return false;
    bool written = write(fd, "\n", 1) == 1;
    close(fd);
    return written;
  }
  // Waits until no update holds the lock.
  bool update_ended() {
    int fd = open(lock_file().c_str(), O_RDWR);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    bool free = false;
    while (fd >= 0 && !(free = flock(fd, LOCK_EX | LOCK_NB) == 0) &&
           std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (fd >= 0) close(fd);
    return free;
  }
  const std::string record_ = (root_.path() / "tmp/flasher.txt").string();
  const std::string gate_ = (root_.path() / "tmp/flasher-gate").string();
};

// The flasher is a program of its own: it gets the server and the file
// and none of the object manager's descriptors but the update's lock (as
// descriptor 3), and leads a process group of its own.  The method answers
// while it runs, the job Running and the update lock held; its exit status
// then decides the job.
TEST_F(FirmwareStub, JobRunsWithTheFlasherAndItsExitDecides) {
  const std::string marker = (root_.path() / "tmp/open-in-the-object-manager").string();
  int inherited = open(marker.c_str(), O_WRONLY | O_CREAT, 0600);  // no close-on-exec
  ASSERT_GE(inherited, 0);
  for (int status : {0, 5}) {
    SCOPED_TRACE(status);
    flasher_ends_with(status);
    // An empty InstallOptions is an install as well.
    Call call = install("tftp://images.example:6969/bmc/new image.fwx", {});
    ASSERT_EQ(call.return_value, 0) << call.status.message;
    EXPECT_EQ(job_name(call.job), "InstallFromURI");
    EXPECT_EQ(job_state(call.job), 4) << "Running while the flasher runs";
    Call second = install("tftp://images.example/other.fwx");
    EXPECT_EQ(second.status.message, "A firmware update is already in progress");
    ASSERT_TRUE(release_flasher());
    EXPECT_EQ(final_state(call.job), status == 0 ? 7 : 10);
    EXPECT_EQ(has_error(call.job), status != 0);
    const std::string seen = file("/tmp/flasher.txt");
    EXPECT_EQ(seen.substr(0, seen.find('\n')), "images.example bmc/new image.fwx");
    EXPECT_EQ(seen.find("open-in-the-object-manager"), std::string::npos) << seen;
    EXPECT_NE(seen.find(" 3 -> " + lock_file() + "\n"), std::string::npos) << seen;
    std::istringstream group(seen.substr(seen.find("group ")));
    std::string word, leader, pid;
    group >> word >> leader >> word >> pid;
    EXPECT_EQ(leader, pid) << "the flasher leads its own process group";
  }
  close(inherited);
}

// The exported steps: the download returns once the flasher runs, and
// the flasher's start at once; each holds the update lock until its
// flasher ends.
TEST_F(FirmwareStub, ExportedStepsReturnOnceTheFlasherRuns) {
  flasher_ends_with(3);
  int started = -1;
  EXPECT_EQ(PH_DownloadFirmwareImage("ftp://images.example/bmc.fwx", &started), -1);
  EXPECT_EQ(started, 0);
  started = -1;
  EXPECT_EQ(PH_DownloadFirmwareImage("tftp://images.example/", &started), 0) << "no file name";
  EXPECT_EQ(started, 0);
  EXPECT_EQ(PH_DownloadFirmwareImage("tftp://images.example:69x/bmc.fwx", &started), 0);
  EXPECT_EQ(started, 1);
  EXPECT_EQ(PH_CimFlasher("images.example", "bmc.fwx"), -1) << "an update runs";
  ASSERT_TRUE(release_flasher());
  ASSERT_TRUE(update_ended());
  EXPECT_EQ(file("/tmp/flasher.txt").substr(0, 23), "images.example bmc.fwx\n");

  EXPECT_EQ(PH_CimFlasher("images.example", "other.fwx"), 0);
  ASSERT_TRUE(release_flasher());
  ASSERT_TRUE(update_ended());
  EXPECT_EQ(file("/tmp/flasher.txt").substr(0, 25), "images.example other.fwx\n");
  EXPECT_EQ(PH_CimFlasher("--verbose", "bmc.fwx"), -1);
}

// An update whose object manager stopped before its flasher ended leaves
// its job Running, listed in the lock file.  The next start (PH_Init) ends
// it in Exception, with an error, once no flasher holds the lock, and
// drops what has ended or is gone from the list; while a flasher still
// holds the lock, the start waits briefly and then leaves the job to the
// next update, whose start ends it.
TEST_F(FirmwareStub, AbandonedUpdatesEndInExceptionAtTheNextStart) {
  char abandoned[64] = {}, completed[64] = {};
  ASSERT_EQ(PH_CreateJobInstance("InstallFromURI", abandoned, 4, "2"), 0);
  ASSERT_EQ(PH_CreateJobInstance("InstallFromURI", completed, 4, "2"), 0);
  ASSERT_EQ(PH_ModifyConcreteJob(completed, 7, "17,2"), 0);
  root_.write("/var/run/firmwareupdate_cim.lock",
              std::string(abandoned) + "\n" + completed + "\nInstallFromURI:999\n");
  PH_Init();
  EXPECT_EQ(job_state(abandoned), 10);
  EXPECT_TRUE(has_error(abandoned));
  EXPECT_EQ(job_state(completed), 7);
  EXPECT_FALSE(has_error(completed));
  EXPECT_EQ(file("/var/run/firmwareupdate_cim.lock"), "") << "ended jobs leave the list";

  char left[64] = {};
  ASSERT_EQ(PH_CreateJobInstance("InstallFromURI", left, 4, "2"), 0);
  root_.write("/var/run/firmwareupdate_cim.lock", std::string(left) + "\n");
  int held = open(lock_file().c_str(), O_RDWR);
  ASSERT_EQ(flock(held, LOCK_EX | LOCK_NB), 0) << "a flasher that still runs";
  testing::internal::CaptureStdout();
  PH_Init();
  const std::string log = testing::internal::GetCapturedStdout();
  EXPECT_NE(log.find("flasher still runs"), std::string::npos) << log;
  EXPECT_EQ(job_state(left), 4);
  close(held);
  flasher_ends_with(0);
  Call call = install("tftp://images.example/bmc.fwx");
  ASSERT_EQ(call.return_value, 0) << call.status.message;
  EXPECT_EQ(job_state(left), 10) << "ended by the next update's start";
  EXPECT_TRUE(has_error(left));
  EXPECT_EQ(job_state(call.job), 4);
  ASSERT_TRUE(release_flasher());
  EXPECT_EQ(final_state(call.job), 7);
}

// What another user may have planted at the update's names: the marker in
// /tmp (a peer's name, kept there) is refused and logged, never followed,
// and the update goes on without it; the download's /mnt/rom.fwx is never
// followed or written, and the update fails before any download; the lock
// under /var/run is refused like any untrusted file, before the flash
// area is touched.  Once the planted entries are gone, updates work.
TEST_F(Firmware, PlantedFilesAreRefusedNeverFollowed) {
  if (!TftpServer::available()) GTEST_SKIP() << "atftp and atftpd are not installed";
  namespace fs = std::filesystem;
  TftpServer server;
  server.put("good.fwx", fw_image::make("2.15.0", kPayload));
  serve_at(server.port());
  const fs::path elsewhere = root_.path() / "etc/elsewhere";
  const fs::path marker = root_.path() / "tmp/firmwareupdate_cim",
                 image = root_.path() / "mnt/rom.fwx", lock = lock_file();
  const auto link = [&](const fs::path &at) {
    return [&, at] { fs::create_symlink(elsewhere, at); };
  };
  const auto foreign = [&](const fs::path &at) {
    return [&, at] {
      std::ofstream(at) << "planted";
      ASSERT_EQ(chown(at.c_str(), 65534, 65534), 0);
    };
  };
  struct Case {
    const char *what;
    fs::path at;
    std::function<void()> plant;
    int answer, state;  // ReturnValue and the job's final state
    const char *logged;
    bool needs_root = false;  // to give a file away
  } cases[] = {
      {"the marker a link", marker, link(marker), 0, 7, "a symbolic link"},
      {"the marker a folder", marker, [&] { fs::create_directory(marker); }, 0, 7, "a folder"},
      {"the marker a file of another user", marker, foreign(marker), 0, 7, "owned by another user",
       true},
      {"the download a link", image, link(image), 0, 10, "a symbolic link"},
      {"the download a pipe", image, [&] { ASSERT_EQ(mkfifo(image.c_str(), 0666), 0); }, 0, 10,
       "a named pipe"},
      {"the download a file of another user", image, foreign(image), 0, 10, "owned by another user",
       true},
      {"the lock a link", lock, link(lock), 2, 10, "a symbolic link"},
      {"the lock a folder", lock, [&] { fs::create_directory(lock); }, 2, 10, "a folder"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    if (c.needs_root && geteuid() != 0) continue;
    for (const fs::path &p : {marker, image, lock, elsewhere}) fs::remove_all(p);
    c.plant();
    const int resets = bmcsim::call_count("IPMICMD_ColdReset");
    testing::internal::CaptureStderr();  // the flasher's lines too
    Call call = install("tftp://127.0.0.1/good.fwx");
    const int state = final_state(call.job);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(call.return_value, c.answer) << call.status.message;
    EXPECT_EQ(state, c.state);
    EXPECT_EQ(has_error(call.job), c.state == 10);
    EXPECT_NE(log.find("refused " + c.at.string() + ": " + c.logged), std::string::npos) << log;
    EXPECT_FALSE(fs::exists(elsewhere)) << "a link followed";
    if (fs::is_regular_file(c.at)) {
      EXPECT_EQ(file(c.at.string().substr(root_.path().string().size())), "planted");
    }
    if (c.at == lock) {
      EXPECT_EQ(bmcsim::call_count("IPMICMD_ColdReset"), resets) << "nothing touched";
    }
  }
  for (const fs::path &p : {marker, image, lock}) fs::remove_all(p);
  Call call = install("tftp://127.0.0.1/good.fwx");
  EXPECT_EQ(final_state(call.job), 7);
  EXPECT_TRUE(fs::is_regular_file(marker));
}

}  // namespace
