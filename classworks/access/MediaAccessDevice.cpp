// CIM_MediaAccessDevice and CIM_MediaRedirectionCapabilities: one device per
// CD, floppy or hard-disk image the BMC currently redirects to the host, and
// the one built-in capabilities instance of media redirection.
//
// Devices come from the virtual-media configuration, for each kind of
// media the firmware is built with and that is enabled: a local device
// while its image is held and redirected ("LocalMediaRedirection:CD", ...),
// a remote one while its entry is set up and in use
// ("RemoteMediaRedirection:CD", ...).  MaxMediaSize is the size of the
// image file: a local image by the path the configuration holds, a remote
// one where its share is mounted, /usr/local/rmedia/<cd|fd|hd>/<name> (a
// name beginning with "/" stays in that folder too).  An image path that is
// not absolute or has a ".." component, and a remote name that is empty or
// longer than 255 characters, name no file here (size 0), so no
// configuration makes the BMC look elsewhere or at a name cut short.  The
// size is kept in 64 bits, images of 2 GiB and more being common.
//
// The capabilities publish their empty lists as null arrays, all but
// InfoFormatsSupported, which is left out when empty.

#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "Redirection.h"
#include "bmc/sysroot.h"
#include "hookgate.h"

namespace {

using R = MediaAccessDeviceRecord;
constexpr const char *kClass = "CIM_MediaAccessDevice";

struct Device {
  const char *suffix;
  const char *element_name;
  int block_size;
  const char *share;  // the folder its remote share is mounted on
};
constexpr Device kDevices[VMEDIA_DEVICES] = {
    {"CD", "CD-ROM", 2048, "cd"},
    {"FD", "Floppy Diskette", 512, "fd"},
    {"HD", "Hard Disk", 512, "hd"},
};

// Whether a BMC path may be looked at: absolute, without a ".." component.
bool usable_path(std::string_view path) {
  if (path.empty() || path.front() != '/') return false;
  for (std::size_t at = 0; at != std::string_view::npos;) {
    std::size_t next = path.find('/', at + 1);
    if (path.substr(at + 1, next == std::string_view::npos ? next : next - at - 1) == "..")
      return false;
    at = next;
  }
  return true;
}

// Where a remote image is found: "" for a name that names no file here.
std::string remote_image(const RMediaEntry &entry, const Device &device) {
  const std::size_t n = strnlen(entry.ImageName, sizeof entry.ImageName);
  if (n == 0 || n > 255) return "";
  return std::string("/usr/local/rmedia/") + device.share + "/" + std::string(entry.ImageName, n);
}

int add(R **array, int *count, const char *system_name, const char *kind, const Device &device,
        const std::string &image, int keys_only) {
  char id[64];
  std::snprintf(id, sizeof id, "%s:%s", kind, device.suffix);
  return PH_CreateMediaAccessDeviceInstance(array, count, system_name, id, device.block_size,
                                            image.c_str(), device.element_name, keys_only);
}

int enumerate_all(R **array, int *count, int keys_only) {
  const redir::MediaFeatures on;
  const int local = on.local, remote = on.remote;
  char system_name[256];
  if (PH_GetSPSystemName(system_name) != 0) return -1;
  if (!local && !remote) return 0;
  VMediaCfg media{};
  if (CIM_GetVMediaCfg(&media, local, remote) != 0) return -1;
  if (local && media.LMediaEnable != 0) {
    LMediaCfg images{};
    if (CIM_GetLMediaCfg(&images) != 0) return -1;
    for (int d = 0; d < VMEDIA_DEVICES; ++d) {
      if (!images.ImageHeld[d] || !images.Redirected[d]) continue;
      const std::string path(images.ImageName[d], strnlen(images.ImageName[d], VMEDIA_NAME_SIZE));
      if (add(array, count, system_name, "LocalMediaRedirection", kDevices[d], path, keys_only) !=
          0)
        return -1;
    }
  }
  if (remote && media.RMediaEnable != 0) {
    RMediaCfg images;
    redir::read_remote_media(&images);
    for (int d = 0; d < VMEDIA_DEVICES; ++d) {
      const RMediaEntry &entry = images.Entry[d];
      if (entry.SetUp == 0 || entry.InUse == VMEDIA_NOT_IN_USE) continue;
      if (add(array, count, system_name, "RemoteMediaRedirection", kDevices[d],
              remote_image(entry, kDevices[d]), keys_only) != 0)
        return -1;
    }
  }
  return 0;
}

constexpr cw::Key<R> kKeys[] = {
    cw::key<&R::CreationClassName>("CreationClassName"),
    cw::key<&R::DeviceID>("DeviceID"),
    cw::key<&R::SystemName>("SystemName"),
    cw::key<&R::SystemCreationClassName>("SystemCreationClassName"),
};

constexpr cw::Property<R> kProperties[] = {
    cw::text<&R::ElementName>("ElementName"),
    cw::uint16_list<&R::OperationalStatus>("OperationalStatus"),
    cw::uint16<&R::Availability>("Availability"),
    cw::uint16<&R::HealthState>("HealthState"),
    cw::uint64<&R::DefaultBlockSize>("DefaultBlockSize"),
    cw::uint64<&R::MaxBlockSize>("MaxBlockSize"),
    cw::uint64<&R::MinBlockSize>("MinBlockSize"),
    cw::uint64<&R::MaxMediaSize>("MaxMediaSize"),
    cw::boolean<&R::MediaIsLocked>("MediaIsLocked"),
};

// Instances and paths each set their keys in an order of their own.
constexpr const char *kInstanceKeys[] = {"CreationClassName", "SystemCreationClassName",
                                         "SystemName", "DeviceID"};
constexpr const char *kPathKeys[] = {"DeviceID", "CreationClassName", "SystemCreationClassName",
                                     "SystemName"};

constexpr cw::ClassSpec<R> kMediaAccessDevice{
    .cim_class = kClass,
    .keys = kKeys,
    .properties = kProperties,
    .records = {.enumerate_all = enumerate_all},
    .instance_key_order = kInstanceKeys,
    .path_key_order = kPathKeys,
};

// ---- CIM_MediaRedirectionCapabilities ---------------------------------------

using Caps = MediaRedirectionCapabilitiesRecord;

void set_caps_keys(Caps &r, int) {
  std::snprintf(r.InstanceID, sizeof r.InstanceID, "%s", "MediaRedirectionCapabilities1");
}

void fill_caps(Caps *r, const void *) { PH_Fill_MediaRedirectionCapabilities(r); }

// A list published even when empty, then as a null uint16 array.
template <auto M>
constexpr cw::Property<Caps> list_or_null(const char *name) {
  return {name, [](const CMPIBroker *b, const CMPIInstance *inst, const char *n, const void *r) {
            const auto &list = static_cast<const Caps *>(r)->*M;
            if (list[0] >= 0) return cw::uint16_list<M>(n).publish(b, inst, n, r);
            CMPIValue v;
            v.array = nullptr;
            return cw::set_value(inst, n, v, CMPI_uint16A);
          }};
}

constexpr cw::Property<Caps> kCapsProperties[] = {
    cw::text<&Caps::ElementName>("ElementName"),
    cw::boolean<&Caps::ElementNameEditSupported>("ElementNameEditSupported"),
    list_or_null<&Caps::RequestedStatesSupported>("RequestedStatesSupported"),
    list_or_null<&Caps::DevicesSupported>("DevicesSupported"),
    list_or_null<&Caps::MaxDevicesSupported>("MaxDevicesSupported"),
    list_or_null<&Caps::SAPCapabilitiesSupported>("SAPCapabilitiesSupported"),
    list_or_null<&Caps::MaxDevicesPerSAP>("MaxDevicesPerSAP"),
    list_or_null<&Caps::ConnectionModesSupported>("ConnectionModesSupported"),
    cw::uint16_list<&Caps::InfoFormatsSupported>("InfoFormatsSupported"),
};

constexpr cw::Key<Caps> kCapsKeys[] = {cw::key<&Caps::InstanceID>("InstanceID")};

constexpr cw::ClassSpec<Caps> kMediaRedirectionCapabilities{
    .cim_class = "CIM_MediaRedirectionCapabilities",
    .keys = kCapsKeys,
    .properties = kCapsProperties,
    .records = {.enumerate_all = cw::built_in<Caps, 1, set_caps_keys, fill_caps>,
                .fill = fill_caps},
};

}  // namespace

CLASS_MODULE_WITHOUT_FILL(MediaAccessDevice, kMediaAccessDevice)

CLASS_MODULE_WITHOUT_FILL(MediaRedirectionCapabilities, kMediaRedirectionCapabilities)

void PH_Fill_MediaAccessDevice(MediaAccessDeviceRecord *record, int block_size,
                               const char *image_path, const char *element_name) {
  if (!record) return;
  cw::copy_text(record->ElementName, element_name);
  record->Availability = 3;
  record->HealthState = 5;
  record->DefaultBlockSize = record->MaxBlockSize = record->MinBlockSize = block_size;
  cw::set_list(record->OperationalStatus, "11");
  record->MediaIsLocked = 0;
  record->MaxMediaSize = 0;
  struct stat st;
  if (image_path && usable_path(image_path) && stat(bmc::rooted(image_path).c_str(), &st) == 0)
    record->MaxMediaSize = static_cast<uint64_t>(st.st_size);
}

int PH_CreateMediaAccessDeviceInstance(MediaAccessDeviceRecord **array, int *count,
                                       const char *system_name, const char *device_id,
                                       int block_size, const char *image_path,
                                       const char *element_name, int keys_only) {
  R *r = redir::append(array, count);
  if (!r) return -1;
  cw::copy_text(r->DeviceID, device_id);
  cw::copy_text(r->CreationClassName, kClass);
  cw::copy_text(r->SystemCreationClassName, "CIM_SPComputerSystem");
  cw::copy_text(r->SystemName, system_name);
  if (!keys_only) PH_Fill_MediaAccessDevice(r, block_size, image_path, element_name);
  return 0;
}

void PH_Fill_MediaRedirectionCapabilities(MediaRedirectionCapabilitiesRecord *r) {
  if (!r) return;
  cw::copy_text(r->ElementName, "Media Redirection Capabilities");
  r->ElementNameEditSupported = 0;
  cw::set_list(r->RequestedStatesSupported, "");
  cw::set_list(r->DevicesSupported, "2,3,4");
  cw::set_list(r->MaxDevicesSupported, "4,4,4");
  cw::set_list(r->SAPCapabilitiesSupported, "");
  cw::set_list(r->MaxDevicesPerSAP, "4");
  cw::set_list(r->ConnectionModesSupported, "2,3");
  cw::set_list(r->InfoFormatsSupported, "3,4");
}
