// Class modules used by the framework and entry-library tests.
//
// CIM_TestElement: three built-in records keyed by InstanceID and Name, with
// a text, two integers, a boolean and an integer list; record 2 has an empty
// ElementName, so the text is left out while its integers are published,
// and a full list.
// CIM_TestBroken: one record whose second key is empty, so building its
// path or instance fails.
// CIM_TestCreatable: a module that replaces create, to show that one
// function of the family can be swapped.
// CIM_TestOwning: three records that each own a text; CIM_TestOwningFails
// fills two of its three and then fails, as a source that fails part-way.

#include <cstdio>
#include <string>

#include "ClassModule.h"

namespace {

struct TestElementRecord {
  char InstanceID[256];
  char Name[256];
  char ElementName[64];
  uint16_t EnabledState;
  uint32_t Speed;
  unsigned char Active;
  int32_t OperationalStatus[8];
};

void set_element_keys(TestElementRecord &r, int i) {
  std::snprintf(r.InstanceID, sizeof r.InstanceID, "test:%d", i);
  std::snprintf(r.Name, sizeof r.Name, "Element %d", i);
}

void fill_element(TestElementRecord *r, const void *) {
  int i = r->InstanceID[5] - '0';
  if (i != 2) std::snprintf(r->ElementName, sizeof r->ElementName, "Test element %d", i);
  r->EnabledState = static_cast<uint16_t>(i == 2 ? 0 : 2);
  r->Speed = 1000u * static_cast<uint32_t>(i);
  r->Active = i == 1;
  // Record 2's stored list is longer than the record's: it keeps 8 values.
  cw::set_list(r->OperationalStatus, i == 1 ? "2,5" : i == 2 ? "2,3,4,5,6,7,8,9,10" : "2");
}

using R = TestElementRecord;
constexpr cw::Key<R> kElementKeys[] = {cw::key<&R::InstanceID>("InstanceID"),
                                       cw::key<&R::Name>("Name")};
constexpr cw::Property<R> kElementProps[] = {
    cw::text<&R::ElementName>("ElementName"),
    cw::uint16<&R::EnabledState>("EnabledState"),
    cw::uint32<&R::Speed>("Speed"),
    cw::boolean<&R::Active>("Active"),
    cw::uint16_list<&R::OperationalStatus>("OperationalStatus"),
};
constexpr cw::ClassSpec<R> kTestElement{
    .cim_class = "CIM_TestElement",
    .keys = kElementKeys,
    .properties = kElementProps,
    .records = {.enumerate_all = cw::built_in<R, 3, set_element_keys, fill_element>,
                .fill = fill_element},
};

void set_broken_keys(TestElementRecord &r, int) { cw::copy_text(r.InstanceID, "broken:0"); }

constexpr cw::ClassSpec<R> kTestBroken{
    .cim_class = "CIM_TestBroken",
    .keys = kElementKeys,
    .properties = kElementProps,
    .records = {.enumerate_all = cw::built_in<R, 1, set_broken_keys, nullptr>},
    .messages = {.enumerate_failed = "Failed to Enumerate Instances"},
};

CMPIStatus create_creatable(const CMPIBroker *b, CMPIInstanceMI *, const CMPIContext *,
                            const CMPIObjectPath *, const CMPIInstance *, const CMPIResult *) {
  return cw::status(b, CMPI_RC_OK, nullptr);
}

constexpr cw::ClassSpec<R> kTestCreatable{
    .cim_class = "CIM_TestCreatable",
    .keys = kElementKeys,
    .properties = kElementProps,
    .records = {.enumerate_all = cw::built_in<R, 1, set_element_keys, fill_element>},
    .overrides = {.create = create_creatable},
};

}  // namespace

CLASS_MODULE(TestElement, kTestElement)
CLASS_MODULE(TestBroken, kTestBroken)
CLASS_MODULE(TestCreatable, kTestCreatable)

// CIM_TestJobMethod: a method-shaped module that runs under the job service.
// Method "Succeed" does its work, "Fail" fails it, "Refuse" fails the
// argument check before any job exists.
#include "JobService.h"

namespace {

CMPIStatus invoke_job_method(const CMPIBroker *b, CMPIMethodMI *, const CMPIContext *,
                             const CMPIObjectPath *op, const char *method, const CMPIArgs *,
                             const CMPIResult *result, CMPIArgs *out) {
  std::string name = method ? method : "";
  return cw::run_under_job(
      b, op, result, out, {.job_name = "Test_RequestStateChange"},
      [&] {
        return name == "Refuse" ? cw::status(b, CMPI_RC_ERR_INVALID_PARAMETER,
                                             "RequestedState Parameter is Invalid")
                                : CMPIStatus{CMPI_RC_OK, nullptr};
      },
      [&] { return name == "Succeed"; });
}

constexpr cw::ClassSpec<R> kTestJobMethod{
    .cim_class = "CIM_TestJobMethod",
    .keys = kElementKeys,
    .properties = kElementProps,
    .records = {.enumerate_all = cw::built_in<R, 1, set_element_keys, fill_element>},
    .overrides = {.invoke = invoke_job_method},
};

}  // namespace

CLASS_MODULE(TestJobMethod, kTestJobMethod)

// CIM_Sensor stand-in for the instance-array cache tests: counts how often
// its records are fetched, and fails while TEST_SENSOR_FAIL is set.
#include <atomic>
#include <cstdlib>

namespace {

std::atomic<int> g_sensor_fetches{0};

int enumerate_test_sensors(R **array, int *count, int keys_only) {
  ++g_sensor_fetches;
  if (std::getenv("TEST_SENSOR_FAIL")) return -1;
  return cw::built_in<R, 2, set_element_keys, fill_element>(array, count, keys_only);
}

constexpr cw::ClassSpec<R> kTestSensor{
    .cim_class = "CIM_Sensor",
    .keys = kElementKeys,
    .properties = kElementProps,
    .records = {.enumerate_all = enumerate_test_sensors},
};

}  // namespace

CLASS_MODULE(Sensor, kTestSensor)
CLASS_MODULE(TestUncached, kTestElement)

extern "C" __attribute__((visibility("default"))) int cwtest_sensor_fetches(void) {
  return g_sensor_fetches.load();
}

// Records that own a text, as several classes' records do.
#include <cstring>

namespace {

struct TestOwningRecord {
  char InstanceID[64];
  char *Notes[2];  // NULL-ended; the record owns the text
};

void release_owning(TestOwningRecord **array, int count) {
  if (!array || !*array) return;
  for (int i = 0; i < count; ++i) cw::free_texts((*array)[i].Notes);
  cw::free_records(array, count);
}

int enumerate_owning(TestOwningRecord **array, int *count, int keys_only, int filled) {
  TestOwningRecord *first = cw::append_records(array, count, 3);
  if (!first) return -1;
  for (int i = 0; i < filled; ++i) {
    std::snprintf(first[i].InstanceID, sizeof first[i].InstanceID, "owning:%d", i);
    if (!keys_only) first[i].Notes[0] = ::strdup("a text the record owns");
  }
  return filled == 3 ? 0 : -1;
}
int enumerate_all_owning(TestOwningRecord **a, int *n, int k) {
  return enumerate_owning(a, n, k, 3);
}
int enumerate_failing(TestOwningRecord **a, int *n, int k) { return enumerate_owning(a, n, k, 2); }

using O = TestOwningRecord;
constexpr cw::Key<O> kOwningKeys[] = {cw::key<&O::InstanceID>("InstanceID")};
constexpr cw::Property<O> kOwningProps[] = {cw::text_list<&O::Notes>("Notes")};
constexpr cw::ClassSpec<O> kTestOwning{
    .cim_class = "CIM_TestOwning",
    .keys = kOwningKeys,
    .properties = kOwningProps,
    .records = {.enumerate_all = enumerate_all_owning, .release = release_owning},
};
constexpr cw::ClassSpec<O> kTestOwningFails{
    .cim_class = "CIM_TestOwningFails",
    .keys = kOwningKeys,
    .properties = kOwningProps,
    .records = {.enumerate_all = enumerate_failing, .release = release_owning},
};

}  // namespace

CLASS_MODULE(TestOwning, kTestOwning)
CLASS_MODULE(TestOwningFails, kTestOwningFails)
