// The product's registration file: it loads, registers every class the
// class modules serve with the entry library and its keys, and places
// every class under the DMTF hierarchy.

#include <gtest/gtest.h>

#include "class_modules.h"
#include "om/registry.h"

namespace {

constexpr const char* kRegistration = CIMOM_SOURCE_DIR "/platform/cimom/providers.reg";

class CimomRegistrationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    om::Status st = registry_.load_file(kRegistration);
    ASSERT_TRUE(st.ok()) << st.message;
  }
  om::Registry registry_;
};

TEST_F(CimomRegistrationTest, EveryServedClassGoesToTheEntryLibraryWithItsKeys) {
  int served = 0;
  for (const om::ClassEntry& e : registry_.classes()) {
    if (!e.kinds) {
      EXPECT_TRUE(e.keys.empty()) << e.name << ": an ancestor line carries no keys";
      continue;
    }
    SCOPED_TRACE(e.origin + " " + e.name);
    if (e.library == om::kBuiltinLibrary) {  // the object manager's own class
      EXPECT_EQ(e.name, "CIM_IndicationSubscription");
      continue;
    }
    EXPECT_EQ(e.library, "cmpiMgmt_Profile");
    EXPECT_EQ(e.provider, "Mgmt_Profile");
    if (e.kinds == om::kIndicationProvider) {  // the alerts the indication provider sends
      EXPECT_TRUE(registry_.is_a(e.name, "CIM_Indication"));
      continue;
    }
    ++served;
    EXPECT_EQ(e.kinds, om::kInstanceProvider | om::kMethodProvider);
    EXPECT_TRUE(e.serves("root/cimv2"));
    EXPECT_FALSE(e.keys.empty());
    EXPECT_EQ(e.name.compare(0, 4, "CIM_"), 0) << "the entry library skips a 4-letter prefix";
  }
  EXPECT_EQ(served, 87);
}

TEST_F(CimomRegistrationTest, EveryClassDescendsFromTheDmtfRoot) {
  for (const om::ClassEntry& e : registry_.classes()) {
    if (e.name == "CIM_Error") continue;  // an indication-like class without a parent
    if (e.association) continue;          // associations are root classes of their own
    if (registry_.is_a(e.name, "CIM_Indication")) continue;  // indications have their own root
    if (e.library == om::kBuiltinLibrary) continue;  // subscriptions, an association as well
    EXPECT_TRUE(registry_.is_a(e.name, "CIM_ManagedElement")) << e.name;
    if (!e.parent.empty()) {
      EXPECT_NE(registry_.find(e.parent), nullptr) << e.name << " " << e.parent;
    }
  }
}

// What the class modules export today (their exports*.list files) is
// registered with a provider.
TEST_F(CimomRegistrationTest, EveryClassModuleIsRegistered) {
  const std::vector<std::string> modules = testing_support::class_modules();
  EXPECT_FALSE(modules.empty());
  for (const std::string& module : modules) {
    const om::ClassEntry* e = registry_.find("CIM_" + module);
    ASSERT_NE(e, nullptr) << "CIM_" << module << " is not registered";
    EXPECT_TRUE(e->kinds & om::kInstanceProvider) << e->name;
  }
}

}  // namespace
