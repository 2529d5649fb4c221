// A system root for the hardware class tests: the object manager serving
// the sensor and physical asset classes on the default server.

#ifndef HARDWARE_TESTS_HARDWAREROOT_H
#define HARDWARE_TESTS_HARDWAREROOT_H

#include "class_root.h"

namespace hwtest {

using testing_support::fixtures;
using testing_support::read_json;

class HardwareRoot : public testing_support::ClassRoot {
 protected:
  HardwareRoot()
      : ClassRoot({"CIM_Sensor", "CIM_NumericSensor", "CIM_Card", "CIM_Chip",
                   "CIM_PhysicalConnector", "CIM_Slot", "CIM_PhysicalPackage", "CIM_Chassis",
                   "CIM_PhysicalAssetCapabilities"}) {}
};

}  // namespace hwtest

#endif  // HARDWARE_TESTS_HARDWAREROOT_H
