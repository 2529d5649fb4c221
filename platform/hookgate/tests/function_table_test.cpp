// The hook table: one slot per base hook in the order of libCIMZOQHooks's
// export list (enum HookGateSlot), each holding the gate's entry point or,
// for a hook the providers do not call, the base hook; the last slot empty.

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "gate_root.h"
#include "hookgate.h"

namespace {

// Names (without prefix) matching pattern in a file, in file order.
std::vector<std::string> names_in(const char *path, const char *pattern) {
  std::ifstream in(path);
  std::vector<std::string> names;
  std::regex re(pattern);
  std::string line;
  for (std::smatch m; std::getline(in, line);)
    if (std::regex_search(line, m, re)) names.push_back(m[1]);
  return names;
}

TEST(FunctionTable, SlotsFollowTheBaseHookExportOrder) {
  auto slots = names_in(HOOKGATE_HEADER, R"(^\s*HOOKGATE_SLOT_(\w+)(\s*=\s*0)?,)");
  auto hooks = names_in(ZOQHOOKS_EXPORTS, R"(^\s*ZOQ_(\w+);)");
  EXPECT_EQ(slots, hooks);
  ASSERT_EQ(slots.size(), 128u);
  static_assert(HOOKGATE_SLOT_Create_IPMI20_Session == 0);
  static_assert(HOOKGATE_SLOT_TCPGetPortsList == 127);
  static_assert(HOOKGATE_SLOT_UNUSED == 128 && HOOKGATE_SLOTS == 129);
}

TEST(FunctionTable, EachSlotHoldsTheGateEntryOrTheBaseHook) {
  auto slots = names_in(HOOKGATE_HEADER, R"(^\s*HOOKGATE_SLOT_(\w+)(\s*=\s*0)?,)");
  auto exported = names_in(HOOKGATE_EXPORTS, R"(^\s*CIM_(\w+);)");
  std::set<std::string> gate(exported.begin(), exported.end());

  void *table[HOOKGATE_SLOTS];
  for (auto &slot : table) slot = &table;  // anything but NULL
  Get_Function_Pointer(table);
  ASSERT_EQ(slots.size(), HOOKGATE_SLOTS - 1u);
  std::set<void *> seen;
  for (std::size_t i = 0; i < slots.size(); ++i) {
    std::string symbol = (gate.count(slots[i]) ? "CIM_" : "ZOQ_") + slots[i];
    SCOPED_TRACE(symbol);
    void *expected = dlsym(RTLD_DEFAULT, symbol.c_str());
    ASSERT_NE(expected, nullptr);
    EXPECT_EQ(table[i], expected);
    EXPECT_TRUE(seen.insert(table[i]).second) << "two slots hold one hook";
  }
  EXPECT_EQ(table[HOOKGATE_SLOT_UNUSED], nullptr);
  Get_Function_Pointer(nullptr);  // no table: nothing happens
}

class FunctionTableCall : public GateRoot {};

// A hook the providers never call is still reachable through its slot.
TEST_F(FunctionTableCall, SlotOfAnUncalledHookReachesTheBmc) {
  void *table[HOOKGATE_SLOTS] = {};
  Get_Function_Pointer(table);
  using GetSELInfo = int (*)(IPMISession *, SELInfo_T *, int);
  auto get_sel_info = reinterpret_cast<GetSELInfo>(table[HOOKGATE_SLOT_GetSELInfo]);
  IPMISession session{};
  uint8_t privilege = IPMI_PRIV_ADMIN;
  ASSERT_EQ(LIBIPMI_Create_IPMI_Local_Session(&session, "", "", &privilege, 0, 2, 30), 0);
  bmcsim::clear_calls();
  SELInfo_T info{};
  EXPECT_EQ(get_sel_info(&session, &info, 30), 0);
  EXPECT_EQ(bmcsim::calls(), std::vector<std::string>{"IPMICMD_GetSELInfo"});
  EXPECT_EQ(info.Version, 0x51);
  LIBIPMI_CloseSession(&session);
}

}  // namespace
