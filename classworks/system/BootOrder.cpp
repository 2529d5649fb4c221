// The boot order: checking a requested order against the stored boot
// sources, making it the store's boot order, and applying its first source
// to the BMC, as the host's boot device for the next boot (IPMI boot
// flags) or as the BMC firmware image to boot (dual-image boot selector).
//
// Everything is checked before anything is written: each source must be a
// stored source of the configuration, named exactly as stored (a name
// that differs only in letter case is another name), and listed once; each
// must then be fetchable through the object manager.  Only then is the
// order written, in one store transaction, and applied; when applying
// fails, the former order is written back.  A store write that fails is a
// failure, whatever its non-zero answer.

#include <strings.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "Boot.h"
#include "hookgate.h"

namespace {

constexpr int kTimeout = 30;

// The boot device selector of a BootString, as the whole second boot-flag
// byte (the selector sits in bits 5-2); BootStrings compare exactly.
struct Selector {
  const char *boot_string;
  uint8_t byte;
};
constexpr Selector kSelectors[] = {
    {"None", 0x00}, {"PXE", 0x04},    {"Hard-Disk", 0x08}, {"Softmode-Hard-Drive", 0x0C},
    {"Diag", 0x10}, {"CD/DVD", 0x14}, {"BIOS", 0x18},      {"Floppy/USB", 0x3C},
};

uint8_t selector_of(const char *boot_string) {
  for (const Selector &s : kSelectors)
    if (boot_string && std::strcmp(boot_string, s.boot_string) == 0) return s.byte;
  return 0x00;  // no override
}

// Boot-flag byte 0: the flags are valid, for the next boot only.
constexpr uint8_t kValidForNextBoot = 0x80;

// The InstanceID key of reference i of the array; nullptr when the element
// is not a reference or has none.
const char *referenced_id(const CMPIArray *sources, CMPICount i) {
  CMPIStatus rc{CMPI_RC_OK, nullptr};
  CMPIData element = sources->ft->getElementAt(sources, i, &rc);
  if (rc.rc != CMPI_RC_OK || element.type != CMPI_ref || (element.state & CMPI_nullValue) ||
      !element.value.ref)
    return nullptr;
  const CMPIObjectPath *ref = element.value.ref;
  CMPIData key = ref->ft->getKey(ref, "InstanceID", &rc);
  if (rc.rc != CMPI_RC_OK || key.type != CMPI_string || (key.state & CMPI_nullValue))
    return nullptr;
  const char *id = cw::string_chars(key.value.string);
  return id && *id ? id : nullptr;
}

// The image number after the last colon of a BMC source's
// StructuredBootString: decimal digits only, at most 255.
bool image_number(const char *structured, uint8_t *image) {
  const char *colon = std::strrchr(structured, ':');
  if (!colon || !colon[1]) return false;
  unsigned value = 0;
  for (const char *c = colon + 1; *c; ++c) {
    if (!std::isdigit(static_cast<unsigned char>(*c))) return false;
    value = value * 10 + static_cast<unsigned>(*c - '0');
    if (value > 255) return false;
  }
  *image = static_cast<uint8_t>(value);
  return true;
}

const BootSourceSettingRecord *stored_source(const BootSourceSettingRecord *records, int count,
                                             const char *id) {
  for (int i = 0; i < count; ++i)
    if (std::strcmp(records[i].InstanceID, id) == 0) return &records[i];
  return nullptr;
}

int validate(const CMPIArray *sources, const char *config, uint8_t *image) {
  CMPICount n = sources ? sources->ft->getSize(sources, nullptr) : 0;
  if (n == 0 || !config || !image) return -1;
  BootSourceSettingRecord *records = nullptr;
  int count = 0;
  if (PH_Enum_All_BootSourceSetting(&records, &count, 0) != 0) {
    std::free(records);
    return -1;
  }
  const char *pattern = strcasecmp(config, kSpBootConfig) == 0 ? "SP" : "Host";
  bool have_image = false;
  std::set<std::string, std::less<>> seen;
  int rc = 0;
  for (CMPICount i = 0; rc == 0 && i < n; ++i) {
    const char *id = referenced_id(sources, i);
    const BootSourceSettingRecord *source = id ? stored_source(records, count, id) : nullptr;
    if (!source || !std::strstr(id, pattern) || !seen.insert(id).second) {
      rc = -1;
      break;
    }
    if (!std::strstr(id, "SP")) continue;
    uint8_t number = 0;
    if (!image_number(source->StructuredBootString, &number)) rc = -1;
    if (rc == 0 && !have_image) {
      *image = number;
      have_image = true;
    }
  }
  std::free(records);
  return rc;
}

boot_order order_row(const char *instance_id, int order) {
  boot_order row{};
  cw::copy_text(row.instance_id, instance_id);
  row.position = order;
  return row;
}

// The store's boot order as it stands; false when it cannot be read.
bool read_order(DBHandle handle, std::vector<boot_order> *rows) {
  boot_order *stored = nullptr;
  int n = 0;
  if (db_get_all_boot_order(handle, &n, &stored) != 0) return false;
  rows->assign(stored, stored + (n > 0 ? n : 0));
  std::free(stored);
  return true;
}

// Fetches every referenced source; the boot order rows and the first
// source's BootString, or false when any source cannot be had.
bool fetch_sources(const CMPIBroker *b, const CMPIContext *ctx, const CMPIArray *sources,
                   std::vector<boot_order> *rows, std::string *first_boot_string) {
  CMPICount n = sources->ft->getSize(sources, nullptr);
  for (CMPICount i = 0; i < n; ++i) {
    CMPIStatus rc{CMPI_RC_OK, nullptr};
    CMPIData element = sources->ft->getElementAt(sources, i, &rc);
    if (rc.rc != CMPI_RC_OK || element.type != CMPI_ref || !element.value.ref) return false;
    CMPIInstance *inst = b->bft->getInstance(b, ctx, element.value.ref, nullptr, &rc);
    if (rc.rc != CMPI_RC_OK || !inst) return false;
    CMPIData id = inst->ft->getProperty(inst, "InstanceID", &rc);
    const char *id_text =
        rc.rc == CMPI_RC_OK && id.type == CMPI_string ? cw::string_chars(id.value.string) : nullptr;
    if (!id_text || !*id_text) return false;
    rows->push_back(order_row(id_text, static_cast<int>(i) + 1));
    if (i > 0) continue;
    CMPIData boot_string = inst->ft->getProperty(inst, "BootString", &rc);
    const char *text = rc.rc == CMPI_RC_OK && boot_string.type == CMPI_string
                           ? cw::string_chars(boot_string.value.string)
                           : nullptr;
    if (!text) return false;
    *first_boot_string = text;
  }
  return n > 0;
}

int change_table(const CMPIBroker *b, const CMPIContext *ctx, const CMPIArray *sources,
                 const char *config, uint8_t image) {
  if (!b || !sources || !config) return -1;
  std::vector<boot_order> rows, former;
  std::string boot_string;
  if (!fetch_sources(b, ctx, sources, &rows, &boot_string)) return -1;
  cw::Store store;
  if (!store.open() || !read_order(store.get(), &former) ||
      db_replace_boot_order(store.get(), rows.data(), static_cast<int>(rows.size())) != 0)
    return -1;
  bool applied = strcasecmp(config, kHostBootConfig) == 0
                     ? SetBootSourceInIPMI(boot_string.c_str(), "") == 0
                     : PH_ChangeBootOrder_SP(image) == 0;
  if (!applied) {
    db_replace_boot_order(store.get(), former.data(), static_cast<int>(former.size()));
    return -1;
  }
  return store.close() == 0 ? 0 : -1;
}

int set_boot_source(const char *boot_string) {
  cw::Session session;
  uint8_t flags[LIBIPMI_BOOT_FLAGS_SIZE] = {};
  if (!session.open() || CIM_GetSystemBootOptions_BootFlags(session.get(), flags, kTimeout) != 0)
    return -1;
  const uint8_t update[LIBIPMI_BOOT_FLAGS_SIZE] = {kValidForNextBoot, selector_of(boot_string),
                                                   flags[2], flags[3], flags[4]};
  return CIM_SetSystemBootOptions_BootFlags(session.get(), update, kTimeout) == 0 ? 0 : -1;
}

int select_image(uint8_t image) {
  cw::Session session;
  if (!session.open() || CIM_IsDualImageSupport(session.get(), kTimeout) != 0) return -1;
  return CIM_SetDualImageFWBootSelector(session.get(), image, kTimeout) == 0 ? 0 : -1;
}

int current_boot_device(int32_t *device) {
  if (!device) return -1;
  *device = 0;
  cw::Session session;
  uint8_t flags[LIBIPMI_BOOT_FLAGS_SIZE] = {};
  if (!session.open() || CIM_GetSystemBootOptions_BootFlags(session.get(), flags, kTimeout) != 0)
    return -1;
  if (flags[0] & kValidForNextBoot) *device = (flags[1] >> 2) & 0x0F;
  return 0;
}

}  // namespace

int PH_ValidateBootSourceSetting(const CMPIArray *sources, const char *config_id, uint8_t *image) {
  return cw::guarded([&] { return validate(sources, config_id, image); }, [] { return -1; });
}

int PH_ChangeBootOrderTable(const CMPIBroker *broker, const CMPIContext *context,
                            const CMPIArray *sources, const char *config_id, uint8_t image) {
  return cw::guarded([&] { return change_table(broker, context, sources, config_id, image); },
                     [] { return -1; });
}

int UpdateBootOrderTable(DBHandle handle, const char *instance_id, int order) {
  if (!instance_id) return -1;
  boot_order row = order_row(instance_id, order);
  return db_set_boot_order(handle, &row) == 0 ? 0 : -1;
}

int SetBootSourceInIPMI(const char *boot_string, const char *) {
  return cw::guarded([&] { return set_boot_source(boot_string); }, [] { return -1; });
}

int PH_ChangeBootOrder_SP(uint8_t image) {
  return cw::guarded([&] { return select_image(image); }, [] { return -1; });
}

int PH_GetCurrentBootDevice(int32_t *device) {
  return cw::guarded([&] { return current_boot_device(device); }, [] { return -1; });
}
