// The class root of the hardware tests (tests/support/class_root.h): the
// sensor, physical asset, cooling and power device, SEL log, processor and
// memory classes served from a root of the default server, with its SMBIOS
// tables, and the jobs and errors that ClearLog leaves; time-outs of the
// simulated BMC do not wait, and a table of the data store can be spoilt.

#ifndef HARDWARE_TESTS_HARDWAREROOT_H
#define HARDWARE_TESTS_HARDWAREROOT_H

#include <sqlite3.h>

#include <cstdlib>
#include <functional>
#include <iterator>
#include <string>
#include <utility>

#include "BmcAccess.h"
#include "class_root.h"

namespace hwtest {

using testing_support::fixtures;
using testing_support::read_json;

class HardwareRoot : public testing_support::ClassRoot {
 protected:
  HardwareRoot()
      : ClassRoot({"CIM_Sensor",
                   "CIM_NumericSensor",
                   "CIM_Card",
                   "CIM_Chip",
                   "CIM_PhysicalConnector",
                   "CIM_Slot",
                   "CIM_PhysicalPackage",
                   "CIM_Chassis",
                   "CIM_PhysicalAssetCapabilities",
                   "CIM_Fan",
                   "CIM_RedundancySet",
                   "CIM_PowerSupply",
                   "CIM_LogEntry",
                   "CIM_RecordLog",
                   "CIM_RecordLogCapabilities",
                   "CIM_Processor",
                   "CIM_ProcessorCapabilities",
                   "CIM_PhysicalMemory",
                   "CIM_Memory",
                   "CIM_ConcreteJob",
                   "CIM_Error"}) {}

  void SetUp() override {
    setenv("BMC_SLEEP_SCALE", "0", 1);
    std::ifstream smbios(fixtures() + "/smbios.json");
    root_.write("/conf/smbios.json", std::string(std::istreambuf_iterator<char>(smbios), {}));
    ClassRoot::SetUp();
  }
  void TearDown() override {
    ClassRoot::TearDown();
    unsetenv("BMC_SLEEP_SCALE");
  }

  // Reseeds the simulated BMC from the default server (its sensors inline)
  // as `change` alters it.
  void reseed_bmc(const std::function<void(nlohmann::json &)> &change) {
    nlohmann::json bmc = read_json(fixtures() + "/bmc.json");
    bmc["sensors"] = read_json(fixtures() + "/sensors.json")["sensors"];
    change(bmc);
    std::string error;
    ASSERT_TRUE(bmcsim::seed_json(bmc.dump(), &error)) << error;
  }

  // Makes the simulated BMC fail a command for the next count calls (-1:
  // every call until the faults are cleared).
  static void fail(const char *command, bmcsim::FaultMode mode, int value, int count = -1) {
    bmcsim::Fault f;
    f.command = command;
    f.mode = mode;
    f.value = value;
    f.count = count;
    ASSERT_TRUE(bmcsim::set_fault(f));
  }

  // Runs statements on the root's main data store.
  void store_sql(const std::string &sql) {
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open((root_.path() / "conf/smash/main.db").c_str(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sql;
    sqlite3_close(db);
  }
  // While it lives, every read of one table of the main data store fails,
  // as in a damaged store (the table's name is a view of nothing); the
  // table is whole again after it.
  class Unreadable {
   public:
    Unreadable(HardwareRoot &root, std::string table) : root_(root), table_(std::move(table)) {
      root_.store_sql("ALTER TABLE " + table_ + " RENAME TO spoilt; CREATE VIEW " + table_ +
                      " AS SELECT * FROM no_such_table");
    }
    ~Unreadable() {
      root_.store_sql("DROP VIEW " + table_ + "; ALTER TABLE spoilt RENAME TO " + table_);
    }
    Unreadable(const Unreadable &) = delete;
    Unreadable &operator=(const Unreadable &) = delete;

   private:
    HardwareRoot &root_;
    std::string table_;
  };

  // The object path of a logical device of the host.
  CMPIObjectPath *host_device_path(const char *cls, const char *device_id) {
    CMPIObjectPath *p = path(cls);
    char host[256] = {};
    PH_GetHostSystemName(host);
    CMAddKey(p, "DeviceID", device_id, CMPI_chars);
    CMAddKey(p, "SystemCreationClassName", "CIM_HostComputerSystem", CMPI_chars);
    CMAddKey(p, "CreationClassName", cls, CMPI_chars);
    CMAddKey(p, "SystemName", host, CMPI_chars);
    return p;
  }
};

}  // namespace hwtest

#endif  // HARDWARE_TESTS_HARDWAREROOT_H
