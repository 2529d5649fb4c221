// The service configuration file follows the services table: seeded with
// it, rewritten by every accepted change, untouched by a refused one.  The
// root's KVM server follows the KVM service.

#include <filesystem>
#include <fstream>
#include <sstream>

#include "sim_test.h"

namespace {

class ServicesFileTest : public SimTest {
 protected:
  std::string file() {
    std::ifstream in(root_ + "/conf/svcconf.conf");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  // The lines of one section, up to the next section.
  std::string section(const std::string &name) {
    std::string text = file();
    auto at = text.find("[" + name + "]\n");
    if (at == std::string::npos) return "";
    auto end = text.find("\n[", at + 1);
    return text.substr(at, end == std::string::npos ? std::string::npos : end - at);
  }
  int set(uint32_t mask, uint8_t enable) {
    ServiceConfRequest_T r{};
    r.ServiceID = mask;
    r.Enable = enable;
    return LIBIPMI_HL_ZOQSetServiceConf(&session_, &r, 30);
  }
};

TEST_F(ServicesFileTest, SeededFromTheServiceTable) {
  for (const char *name : {"web", "kvm", "cd-media", "fd-media", "hd-media", "ssh", "telnet"})
    EXPECT_NE(section(name), "") << name;
  EXPECT_NE(section("ssh").find("current_state = 1\n"), std::string::npos) << section("ssh");
  EXPECT_NE(section("telnet").find("current_state = 0\n"), std::string::npos);
  EXPECT_NE(section("telnet").find("nonscecure_port = 23\n"), std::string::npos);
}

TEST_F(ServicesFileTest, AcceptedChangesAreWrittenRefusedOnesAreNot) {
  ASSERT_EQ(set(LIBIPMI_SERVICE_SSH, 0), 0);
  EXPECT_NE(section("ssh").find("current_state = 0\n"), std::string::npos) << section("ssh");
  ASSERT_EQ(set(LIBIPMI_SERVICE_TELNET, 1), 0);
  EXPECT_NE(section("telnet").find("current_state = 1\n"), std::string::npos);

  const std::string before = file();
  EXPECT_NE(set(0x03, 1), 0) << "two services at once";
  EXPECT_NE(set(LIBIPMI_SERVICE_SSH, 2), 0) << "enable is 0 or 1";
  ASSERT_TRUE(bmcsim::set_fault(
      {"LIBIPMI_HL_ZOQSetServiceConf", bmcsim::FaultMode::kCompletionCode, 0xC0, 1}));
  EXPECT_NE(set(LIBIPMI_SERVICE_SSH, 1), 0);
  EXPECT_EQ(file(), before);
}

TEST_F(ServicesFileTest, TheKvmServerFollowsTheKvmService) {
  // Without the root's init script nothing runs, and the change stands.
  ASSERT_EQ(set(LIBIPMI_SERVICE_KVM, 0), 0);
  EXPECT_NE(section("kvm").find("current_state = 0\n"), std::string::npos);

  // An init script that writes down how it was called.
  namespace fs = std::filesystem;
  fs::create_directories(root_ + "/bin");
  fs::create_symlink("/bin/sh", root_ + "/bin/sh");
  const std::string calls = root_ + "/calls";
  test_root_->write("/etc/init.d/kvmhostd.sh", "#!/bin/sh\necho \"$1\" >> '" + calls + "'\n");
  fs::permissions(root_ + "/etc/init.d/kvmhostd.sh", fs::perms::owner_all);
  ASSERT_EQ(set(LIBIPMI_SERVICE_KVM, 1), 0);
  ASSERT_EQ(set(LIBIPMI_SERVICE_KVM, 0), 0);
  ASSERT_EQ(set(LIBIPMI_SERVICE_SSH, 1), 0);
  ASSERT_TRUE(bmcsim::set_fault(
      {"LIBIPMI_HL_ZOQSetServiceConf", bmcsim::FaultMode::kCompletionCode, 0xC0, 1}));
  EXPECT_NE(set(LIBIPMI_SERVICE_KVM, 1), 0);
  std::ifstream in(calls);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str(), "start\nstop\n") << "other services and refused changes run nothing";
}

}  // namespace
