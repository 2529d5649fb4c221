// Out-of-line pieces of the class-module framework: status records, the
// setProperty convention and releases.

#include "ClassModule.h"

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

void release(CMPIObjectPath *path) {
  if (path && path->ft) path->ft->release(path);
}
void release(CMPIInstance *inst) {
  if (inst && inst->ft) inst->ft->release(inst);
}
void release(CMPIArray *array) {
  if (array && array->ft) array->ft->release(array);
}

}  // namespace cw
