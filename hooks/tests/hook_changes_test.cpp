// The base hooks that change something on the way to the function they
// call: bytes narrowed, constants and build features added, DNS results
// turned into -1, the domain name moved in four blocks, image numbers
// checked, results cut, and the hooks that call nothing.  The callees are
// the recording stand-ins of fake_callees.cpp, so each case sees exactly
// what the hook handed on.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "fake_callees.h"
#include "test_root.h"
#include "zoqhooks.h"

namespace {

// Named objects the cases pass, so the log can say which was handed on.
struct Objects {
  // The members are zeroed or given short texts, so a case starts from known contents. What
  // matters to the log is that they have different addresses, since that is how it tells them
  // apart.
  IPMISession session{};
  char user[8] = "alice", password[8] = "secret", subject[16] = "s", message[16] = "m";
  uint8_t byte = 0, bytes[16] = {}, source = 0, address[16] = {}, mask[4] = {}, gateway[16] = {};
  uint16_t vlan = 0;
  LanDestType_T types[LIBIPMI_MAX_LAN_DESTINATIONS] = {};
  LanDestAddr_T addresses[LIBIPMI_MAX_LAN_DESTINATIONS] = {};
  DNSSetting_T dns{};
  DNSDomainSetting_T domain{};
  DNSHostSetting_T host{};
  DNSRegister_T reg{};
  FWImageInfo info{};
  NWExtIPCfg ipcfg{};
  char work[32] = {};
  VMediaCfg vmedia{};
  RMediaCfg rmedia{};
  int value = 0;

  // Naming happens in the constructor, so an Objects has to be created after fake::reset(), or
  // name_all() called again, for its pointers to appear by name.
  Objects() { name_all(); }
  // Names every object for the log (again after fake::reset()).
  void name_all() {
    // Arrays are listed without & because they decay to the address of their first element, the
    // same pointer the hooks receive.
    const std::pair<const void *, const char *> names[] = {
        {&session, "S"},      {user, "user"},           {password, "password"},
        {subject, "subject"}, {message, "message"},     {&byte, "byte"},
        {bytes, "bytes"},     {&source, "source"},      {address, "address"},
        {mask, "mask"},       {gateway, "gateway"},     {&vlan, "vlan"},
        {types, "types"},     {addresses, "addresses"}, {&dns, "dns"},
        {&domain, "domain"},  {&host, "host"},          {&reg, "reg"},
        {&info, "info"},      {&ipcfg, "ipcfg"},        {work, "work"},
        {&vmedia, "vmedia"},  {&rmedia, "rmedia"},      {&value, "value"}};
    // Names are stored by address, so when the next case's Objects lands at the same stack address
    // its entries simply overwrite the old ones.
    for (const auto &[p, n] : names) fake::name(p, n);
  }
};

// One row of the table: what the build features and the callees are set to, the hook call to make,
// and what must come back and be logged.
struct Case {
  const char *what;
  const char *features;  // lines of /etc/buildopts.conf
  // Pairs of callee name and the results it gives in order. An empty list leaves the callees at
  // their default answer 0.
  std::vector<std::pair<std::string, std::vector<int>>> scripts;
  // The objects come in as a parameter because the table is built once and outlives any single
  // case. The lambdas therefore capture nothing and work on fresh objects each time.
  std::function<int(Objects &)> call;
  // What the hook itself returns, which may differ from the callee's result. Cut to 16 bits,
  // 0x10005 becomes 5 and -1 becomes 0xFFFF. With the top byte cleared, -1 becomes 0x00FFFFFF and
  // 0x12345678 becomes 0x345678. The DNS hooks turn a callee's 7 into -1.
  int result;
  // The complete log in order, not a selection from it. An empty list therefore asserts that the
  // hook reached no callee at all, as for image numbers 0 and 3 or a null field.
  std::vector<std::string> calls;
};

constexpr const char *kNone = "";
// All three features are switched on together, and each case looks only at the one its hook passes
// on as 1, such as the last argument in "PrepareFlashArea(1,1)".
constexpr const char *kAllOn =
    "CONFIG_WVX_FEATURE_GLOBAL_IPMI_IPV6=y\n"
    "CONFIG_WVX_FEATURE_GLOBAL_DUAL_IMAGE_SUPPORT=y\n"
    "CONFIG_WVX_FEATURE_POWER_CONSUMPTION_SUPPORT=y\n";

// The table is a function-local static, built on the first call and shared by reference
// afterwards. Cases must not depend on their position, since each one gets its own reset, objects
// and feature file.
const std::vector<Case> &cases() {
  static const std::vector<Case> all = {
      // ---- sessions: a local session whatever host and port -------------------
      {"session: only user, password, privilege and time-out pass",
       kNone,
       {{"LIBIPMI_Create_IPMI_Local_Session", {LIBIPMI_E_COMPLETION(0xCC)}}},
       [](Objects &o) {
         // The host, the port 4242 and the numbers 7, 1, 2 and 9 to 13 are all different from what
         // is expected, so passing one on by mistake shows in the log. The 0 and 2 before the
         // time-out are the hook's own constants for the reserved and auth_type parameters. The
         // callee's error code comes back unchanged.
         return ZOQ_Create_IPMI20_Session(&o.session, "198.51.100.7", 4242, o.user, o.password, 7,
                                          1, 2, &o.byte, 9, 10, 11, 12, 13, 30);
       },
       LIBIPMI_E_COMPLETION(0xCC),
       {"LIBIPMI_Create_IPMI_Local_Session(S,user,password,byte,0,2,30)"}},

      // ---- low bytes ---------------------------------------------------------
      {"add user: privilege and enable as low bytes",
       kNone,
       {},
       [](Objects &o) {
         // 0x104 is 260, whose low byte is 4, and 0x201 is 513, whose low byte is 1. The high bits
         // are set on purpose: plain 4 and 1 would pass without showing that the value is cut and
         // not clamped.
         return ZOQ_AddUser(&o.session, o.user, o.password, &o.byte, 0x104, 0x201, 30);
       },
       0,
       {"LIBIPMI_HL_AddUser(S,user,password,byte,4,1,30)"}},
      {"modify user: arguments 6 to 10 as low bytes",
       kNone,
       {{"LIBIPMI_HL_ModUser", {5}}},
       [](Objects &o) {
         // 0x83 already fits a byte and passes as 131. The next ones are cut: 0x104 to 4, 0x203 to
         // 3, 0x101 to 1, 0x100 to 0 and 0x1FF to 255. The 0x100 case matters most, because a
         // conversion to true or false would give 1 where the low byte gives 0.
         return ZOQ_ModUser(&o.session, 0x83, 1, o.user, o.password, 0x104, 0x203, 0x101, 0x100,
                            0x1FF, 10);
       },
       5,
       {"LIBIPMI_HL_ModUser(S,131,1,user,password,4,3,1,0,255,10)"}},
      {"VLAN status: channel as low byte",
       kNone,
       {},
       [](Objects &o) {
         // 0x108 is 264 and is cut to 8. The source byte stands in for the priority output here,
         // only so that its pointer has a name different from the first one.
         return ZOQ_GetVlanStatus(&o.session, &o.byte, &o.vlan, &o.source, 0x108, 30);
       },
       0,
       {"LIBIPMI_HL_GetVlanStatus(S,byte,vlan,source,8,30)"}},
      {"destination tables: channel as low byte",
       kNone,
       {},
       [](Objects &o) {
         // 0x301 is 769 and is cut to 1. The two tables and the count pass as pointers in the
         // caller's order.
         return ZOQ_GetLANDestinationType_AddrTable(&o.session, o.types, o.addresses, &o.byte,
                                                    0x301, 30);
       },
       0,
       {"LIBIPMI_HL_GetLANDestinationType_AddrTable(S,types,addresses,byte,1,30)"}},
      {"IPv4 configuration: channel as low byte",
       kNone,
       {},
       [](Objects &o) {
         // 0x208 is 520 and is cut to 8. Four differently named buffers show that the hook does
         // not swap source, address, mask and gateway.
         return ZOQ_GetIPv4NetworkCfg(&o.session, &o.source, o.address, o.mask, o.gateway, 0x208,
                                      30);
       },
       0,
       {"LIBIPMI_HL_GetIPv4NetworkCfg(S,source,address,mask,gateway,8,30)"}},
      {"IPv6 configuration: channel as low byte",
       kNone,
       {},
       [](Objects &o) {
         // A negative channel is cut the same way: -255 + 256 is 1, so the callee sees channel 1.
         // The plain byte serves as the prefix output.
         return ZOQ_GetIPv6NetworkCfg(&o.session, &o.source, o.address, &o.byte, o.gateway, -255,
                                      30);
       },
       0,
       {"LIBIPMI_HL_GetIPv6NetworkCfg(S,source,address,byte,gateway,1,30)"}},
      {"get e-mail destination: channel as low byte",
       kNone,
       {},
       [](Objects &o) {
         // Only the channel is cut, 0x101 to 1. The index 2 is handed on as given.
         return ZOQ_ZOQGetEmailDest(&o.session, 2, &o.byte, o.subject, o.message, 0x101, 30);
       },
       0,
       {"IPMICMD_ZOQGetEmailDest(S,2,byte,subject,message,1,30)"}},
      {"set e-mail destination: channel as low byte",
       kNone,
       {},
       [](Objects &o) {
         // 0x508 is 1288 and is cut to 8, while index 3 and user 4 pass unchanged and in that
         // order.
         return ZOQ_ZOQSetEmailDest(&o.session, 3, 4, o.subject, o.message, 0x508, 30);
       },
       0,
       {"IPMICMD_ZOQSetEmailDest(S,3,4,subject,message,8,30)"}},

      // ---- hooks that call nothing -------------------------------------------
      {"fail-over without arguments",
       kNone,
       {},
       [](Objects &) { return ZOQ_FailOver_RedundancySet(); },
       0,
       {}},
      {"fail-over whatever it is given",
       kNone,
       {},
       [](Objects &o) { return ZOQ_FailOver_RedundancySet(&o.session, 17, "x", 2.5); },
       0,
       {}},

      // ---- firmware image information ----------------------------------------
      {"image 1 asks libfwversion's first function",
       kNone,
       {},
       [](Objects &o) { return ZOQ_GetIMGFWInfo(&o.info, 1); },
       0,
       {"GetIMG1FWInfo(info,1)"}},
      {"image 2, result cut to 16 bits",
       kNone,
       {{"GetIMG2FWInfo", {0x10005}}},
       [](Objects &o) { return ZOQ_GetIMGFWInfo(&o.info, 2); },
       5,
       {"GetIMG2FWInfo(info,2)"}},
      {"image 1 failing: -1 cut to 16 bits",
       kNone,
       {{"GetIMG1FWInfo", {-1}}},
       [](Objects &o) { return ZOQ_GetIMGFWInfo(&o.info, 1); },
       0xFFFF,
       {"GetIMG1FWInfo(info,1)"}},
      {"image 3 answers 0xFFFF without a call",
       kNone,
       {},
       [](Objects &o) { return ZOQ_GetIMGFWInfo(&o.info, 3); },
       0xFFFF,
       {}},
      {"image 0 answers 0xFFFF without a call",
       kNone,
       {},
       [](Objects &o) { return ZOQ_GetIMGFWInfo(&o.info, 0); },
       0xFFFF,
       {}},

      // ---- firmware update: constants and the dual-image feature ---------------
      {"prepare, dual image on; the argument is not used",
       kAllOn,
       {{"PrepareFlashArea", {1}}},
       [](Objects &) { return ZOQ_Prepare_FlashArea(7); },
       1,
       {"PrepareFlashArea(1,1)"}},
      {"prepare, dual image off",
       kNone,
       {},
       [](Objects &) { return ZOQ_Prepare_FlashArea(0); },
       0,
       {"PrepareFlashArea(1,0)"}},
      {"verify adds offset 0 and no options",
       kNone,
       {{"VerifyFirmwareImage", {1}}},
       [](Objects &o) { return ZOQ_Verify_FirmwareImage(o.work); },
       1,
       {"VerifyFirmwareImage(work,0,0)"}},
      {"flash adds the read-back and two zeros",
       kNone,
       {},
       [](Objects &) { return ZOQ_Start_ImageFlash(0, 1); },
       0,
       {"StartImageFlash(0,1,1,0,0)"}},

      // ---- network: the IPv6 feature -----------------------------------------
      {"IP configuration, IPv6 on",
       kAllOn,
       {},
       [](Objects &o) { return ZOQ_SetNWExtIPCfg(&o.ipcfg, 1); },
       0,
       {"nwSetNWExtIPCfg(ipcfg,1,1)"}},
      {"IP configuration, IPv6 off",
       kNone,
       {{"nwSetNWExtIPCfg", {-1}}},
       [](Objects &o) { return ZOQ_SetNWExtIPCfg(&o.ipcfg, 0); },
       -1,
       {"nwSetNWExtIPCfg(ipcfg,0,0)"}},

      // ---- media: the power-consumption feature, the remote result -------------
      {"get media configuration, power saving on",
       kAllOn,
       {},
       [](Objects &o) { return ZOQ_GetVMediaCfg(&o.vmedia, 1, 0); },
       0,
       {"GetVMediaCfg(vmedia,1,0,1)"}},
      {"set media configuration: the fourth argument is replaced",
       kNone,
       {},
       [](Objects &o) { return ZOQ_SetVMediaCfg(&o.vmedia, 0, 1, 77); },
       0,
       {"SetVMediaCfg(vmedia,0,1,0)"}},
      {"remote media failing: top byte cleared",
       kNone,
       {{"GetRMediaCfg", {-1}}},
       [](Objects &o) { return ZOQ_GetRMediaCfg(&o.rmedia); },
       0x00FFFFFF,
       {"GetRMediaCfg(rmedia)"}},
      {"remote media: three low bytes kept",
       kNone,
       {{"GetRMediaCfg", {0x12345678}}},
       [](Objects &o) { return ZOQ_GetRMediaCfg(&o.rmedia); },
       0x345678,
       {"GetRMediaCfg(rmedia)"}},

      // ---- service configuration values --------------------------------------
      {"unmasked value read",
       kNone,
       {},
       [](Objects &o) { return ZOQ_GetUnmaskedServiceConfValue(&o.byte, 1, &o.value); },
       0,
       {"isNotApplicable(byte,1,value)", "getNotEditableData(byte,1,value)"}},
      {"value not applicable: -1, nothing read",
       kNone,
       {{"isNotApplicable", {1}}},
       [](Objects &o) { return ZOQ_GetUnmaskedServiceConfValue(&o.byte, 1, &o.value); },
       -1,
       {"isNotApplicable(byte,1,value)"}},
      {"no field: -1 without a call",
       kNone,
       {},
       [](Objects &o) { return ZOQ_GetUnmaskedServiceConfValue(nullptr, 1, &o.value); },
       -1,
       {}},

      // ---- DNS: time-out 500 added, failures turned into -1 ----------------------
      {"DNS server address read",
       kNone,
       {},
       [](Objects &o) { return ZOQ_GetDNSIPAddress(&o.session, 2, o.address, &o.byte); },
       0,
       {"LIBIPMI_HL_ZOQGetDNSIPAddress(S,2,address,byte,500)"}},
      {"DNS server address refused",
       kNone,
       {{"LIBIPMI_HL_ZOQSetDNSIPAddress", {LIBIPMI_E_COMPLETION(0xCC)}}},
       [](Objects &o) { return ZOQ_SetDNSIPAddress(&o.session, 1, o.address, 4); },
       -1,
       {"LIBIPMI_HL_ZOQSetDNSIPAddress(S,1,address,4,500)"}},
      {"DNS restart failing with a positive code",
       kNone,
       {{"LIBIPMI_HL_ZOQSetDNSRestart", {7}}},
       [](Objects &o) { return ZOQ_SetDNSRestart(&o.session); },
       -1,
       {"LIBIPMI_HL_ZOQSetDNSRestart(S,500)"}},
  };
  // The table needs the hooks to notice a changed feature file within one process:
  // PrepareFlashArea is expected with 1 in a case where dual image is on and with 0 in the next,
  // where it is off.
  return all;
}

class HookChanges : public ::testing::Test {
 protected:
  // Clears what an earlier test left behind. A test that runs several cases also has to reset
  // between them, because SetUp runs once per TEST_F.
  void SetUp() override { fake::reset(); }
  // Replaces the build options under the test root, so it must be called before the hook whose
  // feature matters.
  void features(const char *lines) { root_.write("/etc/buildopts.conf", lines); }
  // One root lasts for a whole test, so the options written for one table row would still be there
  // for the next. That is why every row writes its own.
  testing_support::TestRoot root_;
};

TEST_F(HookChanges, EachHookHandsOnWhatItShould) {
  for (const Case &c : cases()) {
    SCOPED_TRACE(c.what);
    // The order of the next steps matters. The reset comes first because it erases names, then the
    // Objects constructor registers them, and scripts are set last so that the reset cannot drop
    // them.
    fake::reset();
    Objects objects;
    features(c.features);
    for (const auto &[function, results] : c.scripts) fake::script(function, results);
    // EXPECT and not ASSERT, so a failing row is reported under its trace text and the remaining
    // rows still run.
    EXPECT_EQ(c.call(objects), c.result);
    // Comparing whole logs catches an extra, missing or reordered call as well as a wrong
    // argument.
    EXPECT_EQ(fake::log(), c.calls);
  }
}

// The eight DNS record hooks: the record passes with the time-out 500; any
// non-zero result, of whatever sign, is -1.
TEST_F(HookChanges, DnsRecordHooks) {
  // These objects serve all hooks and results below. The lambdas hold a reference to them, so they
  // have to be declared before the table.
  Objects o;
  // Here record is the log name of the record the hook passes, used to build the expected line.
  struct Hook {
    const char *callee, *record;
    std::function<int()> call;
  };
  const Hook hooks[] = {
      {"LIBIPMI_HL_ZOQGetDNSSetting", "dns", [&] { return ZOQ_GetDNSSetting(&o.session, &o.dns); }},
      {"LIBIPMI_HL_ZOQSetDNSSetting", "dns", [&] { return ZOQ_SetDNSSetting(&o.session, &o.dns); }},
      {"LIBIPMI_HL_ZOQGetDNSDomainSetting", "domain",
       [&] { return ZOQ_GetDNSDomainSetting(&o.session, &o.domain); }},
      {"LIBIPMI_HL_ZOQSetDNSDomainSetting", "domain",
       [&] { return ZOQ_SetDNSDomainSetting(&o.session, &o.domain); }},
      {"LIBIPMI_HL_ZOQGetDNSHostSetting", "host",
       [&] { return ZOQ_GetDNSHostSetting(&o.session, &o.host); }},
      {"LIBIPMI_HL_ZOQSetDNSHostSetting", "host",
       [&] { return ZOQ_SetDNSHostSetting(&o.session, &o.host); }},
      {"LIBIPMI_HL_ZOQGetDNSRegister", "reg",
       [&] { return ZOQ_GetDNSRegister(&o.session, &o.reg); }},
      {"LIBIPMI_HL_ZOQSetDNSRegister", "reg",
       [&] { return ZOQ_SetDNSRegister(&o.session, &o.reg); }},
  };
  for (const Hook &h : hooks) {
    SCOPED_TRACE(h.callee);
    // For the first hook this gives "LIBIPMI_HL_ZOQGetDNSSetting(S,dns,500)". The 500 is added by
    // the hook, as no caller supplies a time-out.
    const std::string expected = std::string(h.callee) + "(S," + h.record + ",500)";
    // Success, a plain -1, a completion code, a time-out code and a positive number. The 3 catches
    // a hook that tests only for negative results, and the error codes catch one that hands the
    // callee's value back.
    for (int callee_result : {0, -1, LIBIPMI_E_COMPLETION(0xC1), LIBIPMI_E_TIMEOUT, 3}) {
      fake::reset();
      // The reset has just erased the names given by the constructor, and without this call the
      // session and the record would log as "?".
      o.name_all();
      fake::script(h.callee, {callee_result});
      EXPECT_EQ(h.call(), callee_result == 0 ? 0 : -1) << callee_result;
      // The one-element list also checks that a failing command is not tried again.
      EXPECT_EQ(fake::log(), std::vector<std::string>{expected});
    }
  }
}

// The 256-byte domain name moves as four 64-byte blocks in order; the first
// block that fails stops the transfer with -1.
TEST_F(HookChanges, DomainNameInFourBlocks) {
  // The hook result expected when a given block, counted from 1, is the one that fails.
  struct Failing {
    int block;  // 0: none fails
    int result;
  };
  for (bool set : {false, true}) {
    // Covers no failure, then the first, a middle and the last block. Failing at the last one
    // shows that its result is not ignored after three successes.
    for (Failing f : {Failing{0, 0}, Failing{1, -1}, Failing{3, -1}, Failing{4, -1}}) {
      SCOPED_TRACE(std::string(set ? "set" : "get") + " failing block " + std::to_string(f.block));
      fake::reset();
      Objects o;
      char name[LIBIPMI_DNS_DOMAIN_NAME_SIZE];
      std::memset(name, 'x', sizeof name);
      // Only the four block starts, 0, 64, 128 and 192, get names. A hook that steps by any other
      // distance logs "?" and fails the comparison.
      for (int b = 0; b < 4; ++b) fake::name(name + 64 * b, "name+" + std::to_string(64 * b));
      const char *callee =
          set ? "LIBIPMI_HL_ZOQSetDNSDomainName" : "LIBIPMI_HL_ZOQGetDNSDomainName";
      // One answer per block. For f.block 3 the list becomes 0, 0, error, 0, and the last 0 stays
      // unused if the hook stops where it should.
      std::vector<int> results(4, 0);
      if (f.block) results[f.block - 1] = LIBIPMI_E_COMPLETION(0xCC);
      fake::script(callee, results);
      EXPECT_EQ(
          set ? ZOQ_SetDNSDomainName(&o.session, name) : ZOQ_GetDNSDomainName(&o.session, name),
          f.result);
      std::vector<std::string> expected;
      // The failing block is itself still called, so failing at block 3 means three calls and
      // failing at none means four.
      int last = f.block ? f.block : 4;
      // Block numbers count from 1 while offsets count from 0, so block 3 is expected at name+128.
      for (int b = 1; b <= last; ++b)
        expected.push_back(std::string(callee) + "(S," + std::to_string(b) + ",name+" +
                           std::to_string(64 * (b - 1)) + ",500)");
      EXPECT_EQ(fake::log(), expected);
      // Only reading fills the buffer. With block 3 failing, blocks 1 and 2 have already been
      // copied and stay in the caller's buffer although the hook returns -1. Offset 192 is the
      // start of block 4, which must never have been requested.
      if (!set && f.block == 3) {
        EXPECT_EQ(name[0], '1');
        EXPECT_EQ(name[64], '2');
        EXPECT_EQ(std::string(name + 192, 64), std::string(64, 'x')) << "fourth block untouched";
      }
    }
  }
}

}  // namespace
