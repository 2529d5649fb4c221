// Out-of-line pieces of the class-module framework: status records, the
// setProperty convention, integer lists as arrays, releases, and the record
// counts of the arrays that the one-argument clean frees.

#include "ClassModule.h"

#include <climits>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace cw {

CMPIString *new_string(const CMPIBroker *broker, const char *text) {
  return broker ? broker->eft->newString(broker, text, nullptr) : nullptr;
}

CMPIStatus status(const CMPIBroker *broker, CMPIrc rc, const char *message) {
  return CMPIStatus{rc, message ? new_string(broker, message) : nullptr};
}

void set_status(const CMPIBroker *broker, CMPIStatus *st, CMPIrc rc, const char *message) {
  if (st) *st = status(broker, rc, message);
}

bool set_value(const CMPIInstance *inst, const char *name, CMPIValue value, CMPIType type) {
  if (!inst || !inst->ft) return false;
  const CMPIValue *arg =
      type == CMPI_chars ? reinterpret_cast<const CMPIValue *>(value.chars) : &value;
  return inst->ft->setProperty(inst, name, arg, type).rc == CMPI_RC_OK;
}

CMPIArray *uint16_array(const CMPIBroker *broker, std::span<const int32_t> values) {
  if (values.empty() || values.size() > INT_MAX) return nullptr;
  std::vector<uint16_t> low(values.size());
  for (std::size_t i = 0; i < values.size(); ++i)
    low[i] = static_cast<uint16_t>(values[i] & 0xFFFF);
  return Dup_uint16_Array(broker, static_cast<int>(low.size()), low.data());
}

void release(CMPIObjectPath *path) {
  if (path && path->ft) path->ft->release(path);
}
void release(CMPIInstance *inst) {
  if (inst && inst->ft) inst->ft->release(inst);
}
void release(CMPIArray *array) {
  if (array && array->ft) array->ft->release(array);
}

namespace {

// The arrays of owning records that enumerations handed out and nobody has
// freed yet, with their counts.  Several object-manager threads enumerate
// at once, so the table is locked.
struct NotedCounts {
  std::mutex lock;
  std::unordered_map<const void *, int> counts;
};

NotedCounts &noted() {
  static NotedCounts table;  // made on first use: the library has no static constructors
  return table;
}

}  // namespace

void note_record_count(const void *array, int count) {
  NotedCounts &t = noted();
  std::lock_guard<std::mutex> guard(t.lock);
  if (count > 0)
    t.counts[array] = count;
  else
    t.counts.erase(array);
}

int noted_record_count(const void *array) {
  NotedCounts &t = noted();
  std::lock_guard<std::mutex> guard(t.lock);
  auto at = t.counts.find(array);
  return at == t.counts.end() ? 1 : at->second;
}

void forget_record_count(const void *array) {
  NotedCounts &t = noted();
  std::lock_guard<std::mutex> guard(t.lock);
  t.counts.erase(array);
}

}  // namespace cw
