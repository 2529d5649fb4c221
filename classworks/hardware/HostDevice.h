// What the host's logical devices (fans, power supplies, processors,
// memory) share: they are scoped to the host system and keyed by their
// DeviceID with the system's keys, in the key-list (and path) order
// DeviceID, SystemCreationClassName, CreationClassName, SystemName; their
// instances set them in the order DeviceID, CreationClassName,
// SystemCreationClassName, SystemName.

#ifndef HARDWARE_HOSTDEVICE_H
#define HARDWARE_HOSTDEVICE_H

#include "ClassModule.h"

namespace hw {

template <class R>
inline constexpr cw::Key<R> host_device_keys[] = {
    cw::key<&R::DeviceID>("DeviceID"),
    cw::key<&R::SystemCreationClassName>("SystemCreationClassName"),
    cw::key<&R::CreationClassName>("CreationClassName"),
    cw::key<&R::SystemName>("SystemName"),
};

// The order their instances set the keys in.
inline constexpr const char *kHostDeviceInstanceKeys[] = {"DeviceID", "CreationClassName",
                                                          "SystemCreationClassName", "SystemName"};

// Writes the keys of a device of the host named host.
template <class R>
void set_host_device_keys(R &r, const char *host, const char *cim_class, const char *device_id) {
  cw::copy_text(r.SystemCreationClassName, "CIM_HostComputerSystem");
  cw::copy_text(r.SystemName, host);
  cw::copy_text(r.CreationClassName, cim_class);
  cw::copy_text(r.DeviceID, device_id);
}

}  // namespace hw

#endif  // HARDWARE_HOSTDEVICE_H
