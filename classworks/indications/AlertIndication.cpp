// CIM_AlertIndication of an alert, and its delivery through the object
// manager to the subscribers of root/interop.
//
// PerceivedSeverity is published as the uint16 that CIM_AlertIndication
// declares: the code before the text of the alert's severity, 0 (Unknown)
// when the event has none.  A retried delivery goes to the namespace of
// the first attempt, root/interop, where the subscriptions are.

#include <cmpimacs.h>

#include <charconv>
#include <cstring>

#include "AlertRecords.h"
#include "ClassModule.h"
#include "bmc/sleep.h"

namespace {

// Names the namespace for the indication's object path, for the look-up of the indication service
// and for each delivery. First attempts and retries cannot drift apart, since both go through
// delivered().
constexpr const char *kNamespace = "root/interop";
// Must agree with the offset AlertConvert.cpp uses: both read the four timestamp bytes, 3 to 6, of
// the same sel_entry.
constexpr int kTimestampByte = 3;

bool is_set(const CMPIStatus &st) { return st.rc == CMPI_RC_OK; }

// The code at the start of "%d (%s)", 0 for an empty text.
uint16_t severity_code(const char *text) {
  unsigned value = 0;
  // Parsing stops at the first character that is not a digit, so "6 (Critical)" gives 6. When no
  // digits lead the text, value keeps its initial 0, which is why the result code needs no check.
  std::from_chars(text, text + std::strlen(text), value);
  return static_cast<uint16_t>(value);
}

// Sets the text properties that are not empty; false at the first failure.
bool set_texts(CMPIInstance *inst,
               std::initializer_list<std::pair<const char *, const char *>> texts) {
  // Properties are set in list order, and those set before a failure stay on the instance. An
  // empty text is skipped, so the property is left unset rather than published as "".
  for (const auto &[name, value] : texts)
    if (value[0] && !is_set(CMSetProperty(inst, name, value, CMPI_chars))) return false;
  return true;
}

int set_properties(const CMPIBroker *b, const AlertRecord &a, CMPIInstance *inst,
                   const SelAlertRecord &record) {
  uint32_t timestamp;
  // Copied rather than read through a pointer, because offset 3 is not aligned for a uint32_t.
  std::memcpy(&timestamp, record.sel_entry + kTimestampByte, sizeof timestamp);
  CMPIValue v;
  // A zero timestamp leaves IndicationTime unset and is no failure; the other properties are still
  // published.
  if (timestamp != 0) {
    // CMPI binary time counts microseconds. The cast comes before the multiplication because the
    // product outgrows 32 bits: 1700000000 seconds become 1700000000000000. The 0 marks a point in
    // time, not an interval.
    v.dateTime =
        CMNewDateTimeFromBinary(b, static_cast<CMPIUint64>(timestamp) * 1000000ULL, 0, nullptr);
    if (!v.dateTime || !is_set(CMSetProperty(inst, "IndicationTime", &v, CMPI_dateTime))) return 1;
  }
  if (!set_texts(inst, {{"Description", a.Description}, {"EventID", a.EventID}})) return 1;
  v.uint16 = static_cast<uint16_t>(a.AlertingElementFormat);
  if (!is_set(CMSetProperty(inst, "AlertingElementFormat", &v, CMPI_uint16))) return 1;
  v.uint16 = static_cast<uint16_t>(a.AlertType);
  if (!is_set(CMSetProperty(inst, "AlertType", &v, CMPI_uint16))) return 1;
  v.uint16 = severity_code(a.PerceivedSeverity);
  if (!is_set(CMSetProperty(inst, "PerceivedSeverity", &v, CMPI_uint16))) return 1;
  if (!set_texts(inst, {{"SystemCreationClassName", a.SystemCreationClassName},
                        {"SystemName", a.SystemName},
                        {"OwningEntity", a.OwningEntity},
                        {"MessageID", a.MessageID},
                        {"AlertingManagedElement", a.AlertingManagedElement}}))
    return 1;
  // Clamped to 0..ALERT_ARGUMENTS, so a count of -1 gives an empty array and one too large cannot
  // take the loop past the last argument.
  const int count = a.MessageArgumentCount < 0                 ? 0
                    : a.MessageArgumentCount > ALERT_ARGUMENTS ? ALERT_ARGUMENTS
                                                               : a.MessageArgumentCount;
  CMPIArray *arguments = CMNewArray(b, static_cast<CMPICount>(count), CMPI_string, nullptr);
  if (!arguments) return 1;
  // Unlike set_texts, this keeps empty texts, because an argument is known by its position: when
  // no sensor matched, element 0 is empty and the channel is still element 1.
  for (int i = 0; i < count; ++i)
    CMSetArrayElementAt(arguments, static_cast<CMPICount>(i), a.MessageArguments[i], CMPI_chars);
  v.array = arguments;
  return is_set(CMSetProperty(inst, "MessageArguments", &v, CMPI_stringA)) ? 0 : 1;
}

bool delivered(const CMPIBroker *b, const CMPIContext *ctx, const CMPIInstance *indication) {
  return is_set(CBDeliverIndication(b, ctx, kNamespace, indication));
}

// DeliveryRetryAttempts and DeliveryRetryInterval of the first indication
// service; false when there is none or it cannot be read.
bool retry_settings(const CMPIBroker *b, const CMPIContext *ctx, uint16_t *attempts,
                    uint32_t *interval) {
  // The path carries no keys, as it names a class to enumerate and not one instance.
  CMPIObjectPath *op = CMNewObjectPath(b, kNamespace, "CIM_IndicationService", nullptr);
  if (!op) return false;
  CMPIEnumeration *services = CBEnumInstances(b, ctx, op, nullptr, nullptr);
  if (!services || !CMHasNext(services, nullptr)) return false;
  CMPIData service = CMGetNext(services, nullptr);
  if (service.type != CMPI_instance || !service.value.inst) return false;
  // The interval is read only once the attempts were read, so on false the outputs may be half
  // filled and the caller must not use them.
  return GetUINT16Value(CMGetProperty(service.value.inst, "DeliveryRetryAttempts", nullptr),
                        attempts) == 0 &&
         GetUINT32Value(CMGetProperty(service.value.inst, "DeliveryRetryInterval", nullptr),
                        interval) == 0;
}

}  // namespace

// When setting a property fails, this returns 1 but leaves the new instance in *instance. A caller
// therefore has to check the pointer as well as the result, as deliver_cimxml does when it
// releases it.
int Create_AlertIndication_Instance(const CMPIBroker *broker, const CMPIContext *context,
                                    const AlertRecord *alert, CMPIInstance **instance,
                                    const SelAlertRecord *record) {
  if (!broker || !alert || !instance || !record) return 1;
  return cw::guarded(
      [&] {
        *instance = nullptr;
        CMPIObjectPath *op = CMNewObjectPath(broker, kNamespace, "CIM_AlertIndication", nullptr);
        if (CMIsNullObject(op)) return 1;
        *instance = CMNewInstance(broker, op, nullptr);
        if (CMIsNullObject(*instance)) return 1;
        return Set_AlertIndication_Properties(broker, context, alert, *instance, record);
      },
      [] { return 1; });
}

int Set_AlertIndication_Properties(const CMPIBroker *broker, const CMPIContext *,
                                   const AlertRecord *alert, CMPIInstance *instance,
                                   const SelAlertRecord *record) {
  if (!broker || !alert || !instance || !record) return 1;
  return cw::guarded([&] { return set_properties(broker, *alert, instance, *record); },
                     [] { return 1; });
}

// Returns 0 if the first attempt or any retry succeeds. This can block the calling thread for all
// the retry waits.
int Deliver_SEL_Indication(const CMPIBroker *broker, const CMPIContext *context,
                           const CMPIInstance *indication) {
  if (!broker) return 1;
  return cw::guarded(
      [&] {
        return delivered(broker, context, indication)
                   ? 0
                   : RetryDeliverIndication(broker, context, indication);
      },
      [] { return 1; });
}

int RetryDeliverIndication(const CMPIBroker *broker, const CMPIContext *context,
                           const CMPIInstance *indication) {
  if (!broker) return 1;
  return cw::guarded(
      [&] {
        uint16_t attempts = 0;
        uint32_t interval = 0;
        // Zero attempts means no retry, so it returns at once without sleeping.
        if (!retry_settings(broker, context, &attempts, &interval) || attempts == 0) return 1;
        // Each wait comes before its attempt, since one has just failed. With 3 attempts and an
        // interval of 20, it sleeps 20 before each of up to three tries, and the first success
        // ends the loop.
        for (uint16_t i = 0; i < attempts; ++i) {
          bmc_sleep(interval);
          if (delivered(broker, context, indication)) return 0;
        }
        return 1;
      },
      [] { return 1; });
}
