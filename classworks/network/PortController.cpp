// CIM_PortController: the one controller of the BMC's network ports, with
// fixed values; only SystemName is live, and when the BMC's name cannot be
// read the enumeration or get fails.

#include "Network.h"

namespace {

// Builds the single port controller record and describes it to the class framework. The
// enumeration sets the scope and DeviceID itself and leaves the descriptive values to the fill,
// which the class table also offers on its own.
struct PortControllerRecord {
  uint16_t ControllerType;
  uint16_t ProtocolSupported;
  uint32_t MaxNumberControlled;
  char SystemCreationClassName[64];
  char SystemName[256];
  char CreationClassName[64];
  char Name[64];
  char DeviceID[64];
  uint16_t EnabledState;
  uint16_t RequestedState;
  char ElementName[64];
};
using R = PortControllerRecord;

// Ignores its source argument, since each value is a constant; that is why the enumeration can
// pass nullptr. It leaves the scope and DeviceID alone.
void fill_controller(R *r, const void *) {
  r->ControllerType = 2;
  r->ProtocolSupported = 2;
  r->MaxNumberControlled = 0;
  cw::copy_text(r->Name, "PortController1");
  r->EnabledState = 5;
  r->RequestedState = 12;
  cw::copy_text(r->ElementName, "Controller for the Network Port");
}

int enumerate_controller(R **array, int *count, int keys_only) {
  char system_name[256];
  // Read before the append, so a failed read returns with no half-made record added to the
  // caller's array.
  if (PH_GetSPSystemName(system_name) != 0) return -1;
  R *r = cw::append_records(array, count);
  if (!r) return -1;
  net::set_bmc_scope(*r, "CIM_PortController", system_name);
  cw::copy_text(r->DeviceID, "PortController-1.0.0");
  // A names-only request stops at the fields set above.
  if (!keys_only) fill_controller(r, nullptr);
  return 0;
}

// DeviceID and the scope fields have no entry here; the class table takes its keys from
// net::device_keys.
constexpr cw::Property<R> kProperties[] = {
    cw::uint16<&R::ControllerType>("ControllerType"),
    cw::uint16<&R::ProtocolSupported>("ProtocolSupported"),
    cw::uint32<&R::MaxNumberControlled>("MaxNumberControlled"),
    cw::text<&R::Name>("Name"),
    cw::uint16<&R::EnabledState>("EnabledState"),
    cw::uint16<&R::RequestedState>("RequestedState"),
    cw::text<&R::ElementName>("ElementName"),
};

constexpr cw::ClassSpec<R> kPortController{
    .cim_class = "CIM_PortController",
    .keys = net::device_keys<R>,
    .properties = kProperties,
    .records = {.enumerate_all = enumerate_controller, .fill = fill_controller},
};

}  // namespace

CLASS_MODULE(PortController, kPortController)
