// The broker's own services: identity, type questions, messages, logging
// and the thread services.

#include <cmpimacs.h>
#include <gtest/gtest.h>

#include <atomic>
#include <ctime>
#include <vector>

#include "om/object_manager.h"
#include "test_support.h"

using om_test::b;
using om_test::path;
using om_test::str;

namespace {

// Calls the broker through its four function tables and the CMPI macros, with no providers loaded:
// table completeness, type questions, class ancestry, message texts, logging and thread services.
// The fixture holds a request scope open around every test, and the CMPI objects made here are
// left to it. Class ancestry changes its answer once an object manager exists, so that test asks
// before and after constructing one. The log sink and trace level are shared settings, which their
// test puts back itself.
class OmBrokerTest : public ::testing::Test {
 protected:
  om::RequestScope scope_;
};

TEST_F(OmBrokerTest, IdentityAndTablesAreComplete) {
  EXPECT_EQ(b()->bft->brokerVersion, 200u);
  EXPECT_STREQ(b()->bft->brokerName, om::kBrokerName);
  // Masks a single bit, so the broker may announce further capabilities without failing here.
  EXPECT_TRUE(b()->bft->brokerCapabilities & CMPI_MB_Supports_MemEnhancements);
  EXPECT_EQ(b()->eft->ftVersion, CMPICurrentVersion);
  // No slot of any broker table is empty.
  using om_test::table_filled;
  EXPECT_TRUE(
      table_filled(b()->bft, sizeof(CMPIBrokerFT), offsetof(CMPIBrokerFT, prepareAttachThread)));
  EXPECT_TRUE(
      table_filled(b()->eft, sizeof(CMPIBrokerEncFT), offsetof(CMPIBrokerEncFT, newInstance)));
  EXPECT_TRUE(
      table_filled(b()->xft, sizeof(CMPIBrokerExtFT), offsetof(CMPIBrokerExtFT, resolveFileName)));
  EXPECT_TRUE(table_filled(b()->mft, sizeof(CMPIBrokerMemFT), offsetof(CMPIBrokerMemFT, mark)));
}

TEST_F(OmBrokerTest, TypesOfObjects) {
  CMPIInstance* inst = CMNewInstance(b(), path("root/cimv2", "X"), nullptr);
  CMPIArray* a = CMNewArray(b(), 0, CMPI_uint8, nullptr);
  // The type name serves twice: as the expected answer of CDGetType and as the question put to
  // CDIsOfType. No row is an enumeration, which makes that name the negative case.
  struct Case {
    const void* object;
    const char* type;
  } cases[] = {
      {inst, "CMPIInstance"},
      {path("root/cimv2", "X"), "CMPIObjectPath"},
      {a, "CMPIArray"},
      {CMNewString(b(), "s", nullptr), "CMPIString"},
      {CMNewArgs(b(), nullptr), "CMPIArgs"},
      {CMNewDateTime(b(), nullptr), "CMPIDateTime"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(str(CDGetType(b(), c.object, nullptr)), c.type);
    EXPECT_TRUE(CDIsOfType(b(), c.object, c.type, nullptr)) << c.type;
    EXPECT_FALSE(CDIsOfType(b(), c.object, "CMPIEnumeration", nullptr)) << c.type;
  }
  // Set only now, so the instance text below shows exactly one property; an array's text is just
  // its type name.
  CMSetProperty(inst, "Name", "n", CMPI_chars);
  EXPECT_EQ(str(CDToString(b(), inst, nullptr)), "instance of X {\n  Name = \"n\";\n};");
  EXPECT_EQ(str(CDToString(b(), a, nullptr)), "CMPIArray");
}

TEST_F(OmBrokerTest, ClassPathIsAFollowsTheRegisteredHierarchy) {
  // Registry lines read class, parent, namespace, library, provider name and kind.
  // CIM_LogicalDevice has no line of its own and still counts as an ancestor.
  om::Registry registry;
  ASSERT_TRUE(registry
                  .add("CIM_Sensor CIM_LogicalDevice root/cimv2 p P instance\n"
                       "CIM_NumericSensor CIM_Sensor root/cimv2 p P instance\n")
                  .ok());
  CMPIObjectPath* numeric = path("root/cimv2", "CIM_NumericSensor");
  CMPIStatus rc;
  // Without a running object manager only the class itself matches.
  EXPECT_TRUE(CMClassPathIsA(b(), numeric, "cim_numericsensor", &rc));
  EXPECT_FALSE(CMClassPathIsA(b(), numeric, "CIM_Sensor", &rc));
  // The path object stays the same across this line; its ancestry is looked up when asked, through
  // the manager that now runs.
  om::ObjectManager manager(std::move(registry));
  EXPECT_TRUE(CMClassPathIsA(b(), numeric, "CIM_Sensor", &rc));
  EXPECT_EQ(rc.rc, CMPI_RC_OK);
  EXPECT_TRUE(CMClassPathIsA(b(), numeric, "cim_logicaldevice", nullptr));
  EXPECT_FALSE(CMClassPathIsA(b(), path("root/cimv2", "CIM_Sensor"), "CIM_NumericSensor", nullptr));
  EXPECT_FALSE(CMClassPathIsA(b(), numeric, "CIM_Fan", nullptr));
  // A null class name is a caller's error and sets the status, besides answering false.
  EXPECT_FALSE(CMClassPathIsA(b(), numeric, nullptr, &rc));
  EXPECT_EQ(rc.rc, CMPI_RC_ERR_INVALID_PARAMETER);
}

TEST_F(OmBrokerTest, MessagesSubstituteTheirArguments) {
  CMPIString* name = CMNewString(b(), "fan1", nullptr);
  CMPIStatus rc;
  // After the count 5 come pairs of type and value, and $0 is the first pair. $9 has no pair and
  // stays in the text. The ULL suffix matters: a variadic call does not widen a plain int to 64
  // bits.
  CMPIString* m =
      b()->eft->getMessage(b(), "ID1", "$0 of $1 at $2% ($3, $4) $9", &rc, 5, CMPI_chars, "Speed",
                           CMPI_string, name, CMPI_sint32, -5, CMPI_uint64, 7ULL, CMPI_boolean, 1);
  EXPECT_EQ(rc.rc, CMPI_RC_OK);
  EXPECT_EQ(str(m), "Speed of fan1 at -5% (7, 1) $9");

  CMPIMsgFileHandle file = nullptr;
  ASSERT_EQ(b()->eft->openMessageFile(b(), "messages.txt", &file).rc, CMPI_RC_OK);
  EXPECT_EQ(str(b()->eft->getMessage2(b(), "ID2", file, "hello $0", nullptr, 1, CMPI_chars, "you")),
            "hello you");
  EXPECT_EQ(b()->eft->closeMessageFile(b(), file).rc, CMPI_RC_OK);
  // Closing a handle twice is detected and reported.
  EXPECT_EQ(b()->eft->closeMessageFile(b(), file).rc, CMPI_RC_ERR_INVALID_HANDLE);
}

TEST_F(OmBrokerTest, LogAndTraceReachTheSinkFiltered) {
  std::vector<om::LogEntry> seen;
  // The sink refers to the local vector, so it must be removed before this test returns.
  om::set_log_sink([&](const om::LogEntry& e) { seen.push_back(e); });
  CMPIString* text = CMNewString(b(), "from a string", nullptr);
  CMLogMessage(b(), CMPI_SEV_WARNING, "Fan", "too slow", nullptr);
  CMLogMessage(b(), CMPI_SEV_INFO, "Fan", nullptr, text);
  CMTraceMessage(b(), CMPI_LEV_VERBOSE, "Fan", "hidden", nullptr);
  om::set_trace_level(CMPI_LEV_VERBOSE);
  CMTraceMessage(b(), CMPI_LEV_VERBOSE, "Fan", "shown", nullptr);
  // Both settings go back before the first ASSERT, which would leave the function on failure.
  om::set_trace_level(0);
  om::set_log_sink({});
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_FALSE(seen[0].trace);
  EXPECT_EQ(seen[0].level, CMPI_SEV_WARNING);
  EXPECT_EQ(seen[0].source, "Fan");
  EXPECT_EQ(seen[0].text, "too slow");
  EXPECT_EQ(seen[1].text, "from a string");
  EXPECT_TRUE(seen[2].trace);
  EXPECT_EQ(seen[2].text, "shown");
}

// Lives outside the test because the functions given to threadOnce capture nothing. The test
// compares with the count it found, so it can run repeatedly in one process.
std::atomic<int> g_once_runs{0};

TEST_F(OmBrokerTest, ThreadServicesWork) {
  const CMPIBrokerExtFT* x = b()->xft;
  struct Shared {
    const CMPIBrokerExtFT* x;
    void* mutex;
    void* cond;
    bool ready = false;
  } shared{x, x->newMutex(0), x->newCondition(0)};
  ASSERT_NE(shared.mutex, nullptr);
  ASSERT_NE(shared.cond, nullptr);

  void* thread = x->newThread(
      [](void* p) -> void* {
        auto* s = static_cast<Shared*>(p);
        s->x->lockMutex(s->mutex);
        s->ready = true;
        s->x->signalCondition(s->cond);
        s->x->unlockMutex(s->mutex);
        return p;
      },
      &shared, 0);
  ASSERT_NE(thread, nullptr);
  x->lockMutex(shared.mutex);
  // Looping on the flag covers spurious wakeups and a signal sent before this thread began to
  // wait.
  while (!shared.ready) {
    timespec until;
    clock_gettime(CLOCK_REALTIME, &until);
    // The deadline is an absolute time, hence the clock reading on each pass.
    until.tv_sec += 5;
    x->timedCondWait(shared.cond, shared.mutex, &until);
  }
  x->unlockMutex(shared.mutex);
  void* returned = nullptr;
  // Joined before the condition and mutex are destroyed, since the thread uses both.
  EXPECT_EQ(x->joinThread(thread, &returned), 0);
  EXPECT_EQ(returned, &shared);
  x->destroyCondition(shared.cond);
  x->destroyMutex(shared.mutex);

  // Must start at zero; passing this same variable twice is what makes the second call do nothing.
  int once = 0;
  const int runs = g_once_runs;
  x->threadOnce(&once, [] { ++g_once_runs; });
  x->threadOnce(&once, [] { ++g_once_runs; });
  EXPECT_EQ(g_once_runs, runs + 1);

  pthread_key_t key;
  ASSERT_EQ(x->createThreadKey(&key, nullptr), 0);
  int value = 3;
  x->setThreadSpecific(key, &value);
  EXPECT_EQ(x->getThreadSpecific(key), &value);
  x->destroyThreadKey(key);

  // The result is heap memory that the caller frees. Only its end is compared, which leaves room
  // for a root directory in front.
  char* resolved = x->resolveFileName("omtestprov");
  ASSERT_NE(resolved, nullptr);
  EXPECT_TRUE(std::string(resolved).ends_with("/usr/local/lib/libomtestprov.so"));
  free(resolved);
}

}  // namespace
