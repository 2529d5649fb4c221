// A missing, damaged or refused state, and texts longer than their fields:
// every command answers a failure, nothing crashes, nothing overruns (the
// sanitizer build checks the buffers, which are sized exactly).

#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "sim_test.h"

namespace fs = std::filesystem;

namespace {

// Spoils one thing at a time, be it the state file, a fixture or the length of a text, and checks
// how the library and the seed tool answer. Tests that make the state unusable share
// expect_everything_fails, which must run after the damage is done. Refused fixtures are followed
// by a read through the open session, to show that the former state still answers. The text tests
// use buffers without spare room, so that a read or write past the end leaves the allocation and a
// sanitizer can see it.
class BmccmdRobustnessTest : public SimTest {
 protected:
  // Samples the different ways into the library and does not call each command: a plain getter, a
  // command with a request and a reply structure, opening and closing a session, and the
  // simulator's own helpers, which signal failure with -1 or false.
  void expect_everything_fails() {
    ChassisStatus_T status{};
    EXPECT_EQ(LIBIPMI_HL_GetChassisStatus(&session_, 30, &status), LIBIPMI_E_FAILED);
    GetSensorReadingReq_T request{1};
    GetSensorReadingRes_T reading{};
    EXPECT_EQ(IPMICMD_GetSensorReading(&session_, &request, &reading, 30), LIBIPMI_E_FAILED);
    // The reply started out zeroed, so this code must have been written on the failure path; a
    // caller who looks only at the reply sees the failure too.
    EXPECT_EQ(reading.CompletionCode, IPMI_CC_UNSPECIFIED);
    IPMISession s;
    uint8_t privilege = IPMI_PRIV_ADMIN;
    EXPECT_EQ(LIBIPMI_Create_IPMI_Local_Session(&s, "", "", &privilege, 0, 2, 30),
              LIBIPMI_E_FAILED);
    EXPECT_EQ(LIBIPMI_CloseSession(&session_), LIBIPMI_E_FAILED);
    // A count of 0 would claim that no session is open, so an unreadable state has to answer -1.
    EXPECT_EQ(bmcsim::open_sessions(), -1);
    EXPECT_EQ(bmcsim::call_count("LIBIPMI_HL_GetChassisStatus"), -1);
    EXPECT_FALSE(bmcsim::set_fault({"X", bmcsim::FaultMode::kFail, -1, -1}));
  }
};

TEST_F(BmccmdRobustnessTest, MissingStateFailsEveryCommand) {
  // remove returns false when there was no file; without this check a wrong path would let the
  // test pass for the wrong reason.
  ASSERT_TRUE(fs::remove(bmcsim::state_path()));
  expect_everything_fails();
  // Worth checking because a plain sqlite3_open creates a database that does not exist.
  EXPECT_FALSE(fs::exists(bmcsim::state_path())) << "a command never creates the state";
}

TEST_F(BmccmdRobustnessTest, DamagedStateFailsEveryCommand) {
  std::string path = bmcsim::state_path();
  // Taken before the stream below truncates the file. The garbage gets the same length, so the
  // contents are wrong and the size is not.
  auto size = fs::file_size(path);
  {
    // The inner block closes the stream, which flushes the garbage to disk before the commands
    // read it.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << std::string(size, '\x5A');
  }
  expect_everything_fails();
}

TEST_F(BmccmdRobustnessTest, TruncatedStateFailsEveryCommand) {
  // 1000 bytes leave SQLite's 100-byte file header in place, so the start of the file still looks
  // like a database.
  fs::resize_file(bmcsim::state_path(), 1000);
  expect_everything_fails();
}

TEST_F(BmccmdRobustnessTest, NoSystemRootNoState) {
  unsetenv("BMC_SYSROOT");
  EXPECT_EQ(bmcsim::state_path(), "");
  std::string error;
  EXPECT_FALSE(bmcsim::seed_file(BMC_DEFAULT_FIXTURE, &error));
  EXPECT_NE(error.find("no system root"), std::string::npos);
  expect_everything_fails();
  // The environment belongs to the whole process, so the root is put back for whatever runs after
  // this test. The checks above are EXPECTs, which do not return early, so this line is reached.
  setenv("BMC_SYSROOT", root_.c_str(), 1);
}

TEST_F(BmccmdRobustnessTest, RefusedFixturesLeaveTheStateAsItWas) {
  // Cases about a limit go one step beyond it, such as destination 16 in a table of 15. The
  // lambdas capture nothing, so a plain function pointer can hold them.
  struct Case {
    const char *what;
    void (*spoil)(nlohmann::json &);
  } cases[] = {
      {"no device", [](nlohmann::json &f) { f.erase("device"); }},
      {"password too long",
       [](nlohmann::json &f) { f["users"]["list"][1]["password"] = std::string(21, 'p'); }},
      {"user id beyond max_users", [](nlohmann::json &f) { f["users"]["list"][1]["id"] = 11; }},
      {"no session time-out", [](nlohmann::json &f) { f["users"]["session_timeout"] = 0; }},
      {"a name longer than the BMC keeps",
       [](nlohmann::json &f) { f["users"]["list"][1]["name"] = std::string(17, 'n'); }},
      {"a name twice", [](nlohmann::json &f) { f["users"]["list"][2]["name"] = "admin"; }},
      {"sensor number 0", [](nlohmann::json &f) { f["sensors"][0]["number"] = 0; }},
      {"a sensor number twice", [](nlohmann::json &f) { f["sensors"][1]["number"] = 1; }},
      {"a threshold that is text",
       [](nlohmann::json &f) { f["sensors"][0]["thresholds"]["upper_critical"] = "hot"; }},
      {"an interface on no channel",
       [](nlohmann::json &f) { f["lan"]["interfaces"][0]["channel"] = 3; }},
      {"a bad IPv4 address",
       [](nlohmann::json &f) { f["lan"]["channels"][0]["ipv4"]["address"] = "192.0.2"; }},
      {"a bad MAC address", [](nlohmann::json &f) { f["lan"]["channels"][0]["mac"] = "02:00"; }},
      {"an unknown service", [](nlohmann::json &f) { f["services"][0]["name"] = "gopher"; }},
      {"a destination beyond the table",
       [](nlohmann::json &f) { f["lan"]["channels"][0]["destinations"][0]["index"] = 16; }},
      {"four DNS servers", [](nlohmann::json &f) { f["dns"]["servers"].push_back("192.0.2.99"); }},
      {"a bad time", [](nlohmann::json &f) { f["sel"]["entries"][0]["timestamp"] = "yesterday"; }},
      {"four DNS servers in a lease",
       [](nlohmann::json &f) {
         // Four well-formed addresses, so that their number is the one thing to refuse.
         f["lan"]["channels"][1]["ipv4"]["dhcp"]["dns_servers"] = {"1.1.1.1", "1.1.1.2", "1.1.1.3",
                                                                   "1.1.1.4"};
       }},
      {"an IPv6 DNS server in an IPv4 lease",
       [](nlohmann::json &f) {
         // A valid address of the wrong family: parsing it as some IP address is not enough.
         f["lan"]["channels"][1]["ipv4"]["dhcp"]["dns_servers"] = {"2001:db8::53"};
       }},
      {"a leased DNS server that is no address",
       [](nlohmann::json &f) {
         f["lan"]["channels"][1]["ipv6"]["dhcp"]["dns_servers"] = {"ns1.example.net"};
       }},
      {"an empty leased DNS server",
       [](nlohmann::json &f) { f["lan"]["channels"][1]["ipv4"]["dhcp"]["dns_servers"] = {""}; }},
      {"a leased domain name over 255 characters",
       [](nlohmann::json &f) {
         // 256 characters, one more than the longest name that is accepted.
         f["lan"]["channels"][1]["ipv4"]["dhcp"]["domain_name"] = std::string(256, 'd');
       }},
      {"a leased host name over 63 characters",
       [](nlohmann::json &f) {
         f["lan"]["channels"][1]["ipv4"]["dhcp"]["host_name"] = std::string(64, 'h');
       }},
      {"DNS taken from the DHCP of no interface",
       [](nlohmann::json &f) {
         f["dns"]["servers_from_dhcp"] = true;
         // The default fixture has the LAN interfaces 0 and 1, so 9 points at none.
         f["dns"]["dhcp_interface"] = 9;
       }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    auto fixture = default_fixture();
    c.spoil(fixture);
    std::string error;
    EXPECT_FALSE(bmcsim::seed_json(fixture.dump(), &error));
    EXPECT_NE(error, "");
    // Read through the session that was open before the refused seeding.
    uint8_t max = 0;
    EXPECT_EQ(LIBIPMI_HL_GetMaxNumUsers(&session_, &max, 30), 0) << "the old state still serves";
  }
  std::string error;
  // The first text does not parse. The second is valid JSON but an array where an object is
  // needed, so it has to be caught after parsing.
  EXPECT_FALSE(bmcsim::seed_json("{ not json", &error));
  EXPECT_FALSE(bmcsim::seed_json("[1, 2]", &error));
  // The state, and its WAL and index while a connection is open.
  for (const auto &entry : fs::directory_iterator(fs::path(bmcsim::state_path()).parent_path())) {
    // Looked at once after the whole run of refusals, so a leftover from any of them is found
    // here.
    const std::string name = entry.path().filename();
    EXPECT_TRUE(name == "bmc.db" || name == "bmc.db-wal" || name == "bmc.db-shm")
        << name << ": no half-seeded file is left behind";
  }
}

TEST_F(BmccmdRobustnessTest, TheSeedToolSeedsTheRootItIsGiven) {
  EXPECT_EQ(run_program("bmcsim-seed", {BMC_DEFAULT_FIXTURE}), 0);
  EXPECT_EQ(run_program("bmcsim-seed", {root_ + "/no-such-fixture.json"}), 1);
  EXPECT_EQ(run_program("bmcsim-seed", {}), 1);
  // The mask leaves only the read bit for others; the group's rights are not tested here.
  EXPECT_EQ(fs::status(bmcsim::state_path()).permissions() & fs::perms::others_read,
            fs::perms::none)
      << "the state holds credentials";
}

// A kept root's state is checked before the stack uses it again: what is
// wrong is said with the file, and the check itself changes nothing.
TEST_F(BmccmdRobustnessTest, TheCheckNamesWhatIsWrongWithAKeptState) {
  const std::string path = bmcsim::state_path();
  std::string error;
  // The untouched state must pass first, in this process and in the tool, so that the failures
  // below can be put down to the spoiling.
  EXPECT_TRUE(bmcsim::check_state(&error)) << error;
  EXPECT_EQ(run_program("bmcsim-seed", {"--check"}), 0);

  struct Case {
    const char *what;
    void (*spoil)(const std::string &path);
    // How the message goes on after the path and a space. For the schema case it stops after the
    // 2, so the text does not depend on the number the build expects.
    const char *said;
  } cases[] = {
      {"older schema",
       [](const std::string &p) {
         // Changes the version number through SQLite itself, so the file stays a sound database
         // and nothing but its schema number is wrong.
         sqlite3 *db = nullptr;
         sqlite3_open(p.c_str(), &db);
         sqlite3_exec(db, "PRAGMA user_version = 2", nullptr, nullptr, nullptr);
         sqlite3_close(db);
       },
       "was made by another build (schema 2"},
      {"damaged",
       [](const std::string &p) {
         // A file of its own (this process's connections keep the old one
         // and its write-ahead log, which would hide damage in place).
         std::ofstream(p + ".garbage", std::ios::binary) << std::string(8192, '\x5A');
         fs::rename(p + ".garbage", p);
         // SQLite finds the log and its index by file name, so the old ones would be taken as
         // belonging to the new file.
         fs::remove(p + "-wal");
         fs::remove(p + "-shm");
       },
       "is damaged"},
      {"removed", [](const std::string &p) { fs::remove(p); }, "is missing"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts from a good state, even after one that removed the file, so their order
    // does not matter.
    ASSERT_TRUE(bmcsim::seed_file(BMC_DEFAULT_FIXTURE, &error)) << error;
    c.spoil(path);
    // A missing file counts as size 0. The comparison at the end then also catches a check that
    // creates the file it did not find.
    const auto size = fs::exists(path) ? fs::file_size(path) : 0;
    EXPECT_FALSE(bmcsim::check_state(&error));
    EXPECT_NE(error.find(path + " " + c.said), std::string::npos) << error;
    EXPECT_EQ(run_program("bmcsim-seed", {"--check"}), 1);
    EXPECT_EQ(fs::exists(path) ? fs::file_size(path) : 0, size) << "kept as it was found";
  }
}

// Inputs without a terminating NUL in exactly their own room: the library
// reads no further than the characters it keeps.
TEST_F(BmccmdRobustnessTest, LongInputTextsAreCutWithoutReadingPastTheirField) {
  // Allocates exactly n bytes and fills them without a NUL, so reading one character too many
  // already leaves the allocation.
  auto fill = [](size_t n) {
    auto p = std::make_unique<char[]>(n);
    std::fill(p.get(), p.get() + n, 'x');
    return p;
  };
  auto zone = fill(LIBIPMI_TIME_ZONE_SIZE);
  ASSERT_EQ(LIBIPMI_HL_ZOQSetTimeZone(&session_, zone.get(), 30), 0);
  EXPECT_EQ(state_text("SELECT value FROM settings WHERE name = 'time_zone'"),
            std::string(63, 'x'));

  // The two texts have different limits: 63 characters of the subject are kept and 127 of the
  // message.
  auto subject = fill(64), message = fill(128);
  ASSERT_EQ(IPMICMD_ZOQSetEmailDest(&session_, 5, 2, subject.get(), message.get(), 1, 30), 0);
  // The output buffers are filled with 'x' as well, so a getter that forgot the NUL would yield a
  // longer string and fail the comparison.
  auto got_subject = fill(LIBIPMI_EMAIL_TEXT_SIZE), got_message = fill(LIBIPMI_EMAIL_TEXT_SIZE);
  uint8_t user = 0;
  ASSERT_EQ(
      IPMICMD_ZOQGetEmailDest(&session_, 5, &user, got_subject.get(), got_message.get(), 1, 30), 0);
  EXPECT_EQ(std::string(got_subject.get()), std::string(63, 'x'));
  EXPECT_EQ(std::string(got_message.get()), std::string(127, 'x'));

  // An overlong password is refused, not cut like the texts above; a silently shortened one would
  // no longer match what the user types.
  auto password = fill(21);
  EXPECT_EQ(
      LIBIPMI_HL_ModUser(&session_, 3 | 0x80, 1, "operator", password.get(), 3, 3, 1, 0, 0, 30),
      LIBIPMI_E_COMPLETION(IPMI_CC_REQUEST_DATA_LENGTH));

  ServiceConfRequest_T request{};
  request.ServiceID = LIBIPMI_SERVICE_KVM;
  request.Enable = 1;
  // Fills the field to its last byte, so no NUL ends the name inside it.
  std::fill(request.InterfaceName, request.InterfaceName + sizeof request.InterfaceName, 'i');
  ASSERT_EQ(LIBIPMI_HL_ZOQSetServiceConf(&session_, &request, 30), 0);
  ServiceConf_T conf{};
  ASSERT_EQ(LIBIPMI_HL_ZOQGetServiceConf(&session_, LIBIPMI_SERVICE_KVM, &conf, 30), 0);
  EXPECT_EQ(std::string(conf.InterfaceName), std::string(16, 'i'));

  DNSHostSetting_T host{};
  // The length alone is refused here, for the text itself is empty. 64 is one more than the 63
  // characters allowed for a leased host name.
  host.HostNameLen = 64;
  EXPECT_EQ(LIBIPMI_HL_ZOQSetDNSHostSetting(&session_, &host, 500),
            LIBIPMI_E_COMPLETION(IPMI_CC_INVALID_DATA_FIELD));
}

TEST_F(BmccmdRobustnessTest, LongStoredTextsAreCutToTheCallersRoom) {
  auto fixture = default_fixture();
  // Unlike the 17-character user name refused above, these long texts pass the seeding, so the
  // getters have to answer with cut ones.
  fixture["lan"]["interfaces"][0]["name"] = "a-very-long-interface-name";
  auto &smtp = fixture["lan"]["channels"][0]["smtp"]["primary"];
  smtp["user_name"] = std::string(100, 'u');
  smtp["host_name"] = std::string(100, 'h');
  smtp["server_ipv6"] = "2001:db8:aaaa:bbbb:cccc:dddd:eeee:ffff";
  fixture["users"]["list"][1]["email"] = std::string(100, 'e');
  fixture["sensors"][0]["name"] = "A Sensor Name Longer Than Sixteen";
  reseed(fixture);

  // Allocated at exactly the documented size, so a getter that writes one character too many
  // leaves the buffer. 15 characters and the NUL come back.
  auto name = std::make_unique<char[]>(LIBIPMI_LAN_IFNAME_SIZE);
  ASSERT_EQ(LIBIPMI_HL_GetLANIndex(&session_, 0, name.get(), 30), 0);
  EXPECT_STREQ(name.get(), "a-very-long-int");
  auto info = std::make_unique<SmtpInfo_T>();
  ASSERT_EQ(IPMICMD_ZOQGetSMTPInfo(&session_, info.get(), 1, 30), 0);
  // Two fields of one structure with different limits: 64 characters of the user name are kept,
  // but 63 of the host name.
  EXPECT_EQ(std::string(info->UserName), std::string(64, 'u'));
  EXPECT_EQ(std::string(info->HostName), std::string(63, 'h'));
  auto server = std::make_unique<char[]>(LIBIPMI_SMTP_SERVER_SIZE);
  ASSERT_EQ(IPMICMD_ZOQGetSMTPServerInfo_IPv6(&session_, server.get(), 1, 30), 0);
  // Eight groups of four digits and seven colons make 39 characters, the longest plain hexadecimal
  // form, and it must come back uncut.
  EXPECT_STREQ(server.get(), "2001:db8:aaaa:bbbb:cccc:dddd:eeee:ffff");
  auto email = std::make_unique<char[]>(LIBIPMI_USER_EMAIL_SIZE);
  ASSERT_EQ(IPMICMD_ZOQGetUserEmail(&session_, 2, email.get(), 30), 0);
  EXPECT_EQ(std::string(email.get()), std::string(63, 'e'));

  int count = 0;
  ASSERT_EQ(LIBIPMI_HL_GetSensorCount(&session_, &count, 30), 0);
  // Room for exactly the number of records just reported; one record more would be written outside
  // the array.
  auto records = std::make_unique<SensorReadingRecord_T[]>(count);
  ASSERT_EQ(LIBIPMI_HL_GetAllSensorReadings(&session_, records.get(), &count, 30), 0);
  EXPECT_STREQ(records[0].SensorName, "A Sensor Name Lo") << "SDR names keep 16 characters";
}

}  // namespace
