// Helpers libClassWorks exports for code that finds an event's sensor
// through the object manager instead of the sensor records: the CIM_Sensor
// instances, the one whose DeviceID names a sensor number, and text
// properties and the object path of an instance.

#include <cmpimacs.h>

#include <charconv>
#include <cstring>

#include "AlertRecords.h"
#include "ClassModule.h"

namespace {

// Copies at most length - 1 characters and a NUL; nothing for length < 1.
void copy_into(char *buffer, int length, const char *text) {
  // A length of 0 must stop here: length - 1 is computed unsigned, so it would wrap to the largest
  // size and lift the limit. A refused call leaves the buffer as it was.
  if (!buffer || length < 1 || !text) return;
  const std::size_t n = ::strnlen(text, static_cast<std::size_t>(length) - 1);
  std::memcpy(buffer, text, n);
  buffer[n] = '\0';
}

}  // namespace

CMPIEnumeration *CacheSensorInstances(const CMPIBroker *broker, const CMPIContext *context) {
  if (!broker) return nullptr;
  return cw::guarded(
      [&]() -> CMPIEnumeration * {
        CMPIObjectPath *op = CMNewObjectPath(broker, "root/cimv2", "CIM_Sensor", nullptr);
        if (CMIsNullObject(op)) return nullptr;
        return CBEnumInstances(broker, context, op, nullptr, nullptr);
      },
      []() -> CMPIEnumeration * { return nullptr; });
}

// The search consumes the enumeration, so a second call on the same one goes on behind the last
// match. The result is the enumeration's own element, not a copy made here.
CMPIInstance *GetSpecificEventSensorObjectInstances(int sensor_number, CMPIEnumeration *sensors) {
  if (!sensors) return nullptr;
  return cw::guarded(
      [&]() -> CMPIInstance * {
        // A request for sensor 0 looks for number 5 instead; other numbers are searched as given.
        const int wanted = sensor_number == 0 ? 5 : sensor_number;
        while (CMHasNext(sensors, nullptr)) {
          CMPIData item = CMGetNext(sensors, nullptr);
          // An element that is not an instance ends the whole search; it is not skipped.
          if (item.type != CMPI_instance || !item.value.inst) return nullptr;
          // Cleared for each sensor, because a missing DeviceID leaves the buffer untouched and
          // the previous sensor's text would be compared again.
          char device_id[256] = {};
          get_cmpi_str_property_value(item.value.inst, "DeviceID", device_id, sizeof device_id);
          if (IsEventingSensor(device_id, wanted)) return item.value.inst;
        }
        return nullptr;
      },
      []() -> CMPIInstance * { return nullptr; });
}

// The second field is compared as a number, not as text: "07" matches 7. An empty field, or one
// that does not begin with a number, gives 0.
int IsEventingSensor(const char *device_id, int sensor_number) {
  SensorDeviceIdFields fields;
  ReturnParsedSensorDeviceID(device_id, &fields);
  const char *second = fields.field[1];
  int value = 0;
  auto [end, ec] = std::from_chars(second, second + std::strlen(second), value);
  return ec == std::errc() && end != second && value == sensor_number ? 1 : 0;
}

int ReturnParsedSensorDeviceID(const char *device_id, SensorDeviceIdFields *fields) {
  PH_Parse_Sensor_DeviceID(device_id, fields);
  return 0;
}

// The result is 0 whether or not a text was found. A missing, null or non-string property leaves
// the buffer unchanged, so callers clear it first to tell the cases apart.
int get_cmpi_str_property_value(const CMPIInstance *instance, const char *name, char *buffer,
                                int length) {
  if (!instance || !name) return 0;
  cw::guarded(
      [&] {
        CMPIData d = CMGetProperty(instance, name, nullptr);
        if (d.type == CMPI_string && !(d.state & CMPI_nullValue) && d.value.string)
          copy_into(buffer, length, CMGetCharPtr(d.value.string));
      },
      [] {});
  return 0;
}

// The property is copied before the path is fetched, so buffer may be filled even when the answer
// is -1. A path that gives no text still counts as success and leaves path unchanged.
int get_alerting_managed_element_from_instance(const CMPIInstance *instance, const char *name,
                                               char *buffer, int length, char *path,
                                               int path_length) {
  if (!instance) return -1;
  get_cmpi_str_property_value(instance, name, buffer, length);
  return cw::guarded(
      [&] {
        CMPIObjectPath *op = CMGetObjectPath(instance, nullptr);
        if (CMIsNullObject(op)) return -1;
        CMPIString *text = op->ft->toString(op, nullptr);
        if (text) copy_into(path, path_length, CMGetCharPtr(text));
        return 0;
      },
      [] { return -1; });
}
