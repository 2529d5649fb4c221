// What the six physical element classes (CIM_Card, CIM_Chip,
// CIM_PhysicalConnector, CIM_Slot, CIM_PhysicalPackage, CIM_Chassis) share:
// one store table of element rows divided among them by a kind bit, the Tag
// "<entity id>:<entity instance>:<number>", the FRU texts published only for
// elements that carry FRU data, the ElementName from the entity's names, and
// for four of them a VendorCompatibilityStrings list of one string that the
// record owns (freed by the class's clean function, copied by its get).
// Enumerations leave closing the result to the entry library, as every
// other class does, so a client's result is closed exactly once.

#ifndef HARDWARE_PHYSICALELEMENT_H
#define HARDWARE_PHYSICALELEMENT_H

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "ClassModule.h"
#include "PhysicalAssetRecords.h"
#include "SensorTables.h"
#include "StoreRows.h"

namespace hw {

constexpr int kListMax = PHYSICAL_ASSET_LIST_MAX;

// Element kind bits of the store.
enum ElementKind : int {
  kCard = 1,
  kChassis = 2,
  kChip = 4,
  kConnector = 8,
  kPackage = 32,
  kSlot = 64,
};

// Frees the list texts of n records (records without a list have none).
template <class R>
void clean_list_texts(R *records, int n) {
  if constexpr (requires(R r) { r.VendorCompatibilityStrings; })
    for (int i = 0; i < n; ++i)
      for (char *&text : records[i].VendorCompatibilityStrings) {
        std::free(text);
        text = nullptr;
      }
}

// Which FRU area of a row gives a class its texts.
struct FruArea {
  const char *manufacturer;
  const char *part_number;  // also the Model
  const char *serial;
};

inline FruArea board_area(const physicalasset_element &row) {
  return {row.board_manufacturer, row.board_part_number, row.board_serial};
}

// The package type and package name of the row's entity (the name stays
// empty where the mapping gives none).
struct Package {
  int type = 0;
  char name[64] = {};
};

inline Package package_of(int entity_id) {
  Package p;
  PH_GetPackageTypeAndName(entity_id, &p.type, p.name);
  p.name[sizeof p.name - 1] = '\0';
  return p;
}

inline Package package_of(const physicalasset_element &row) { return package_of(row.entity_id); }

// "<name>(<entity id>:<instance>)": the package's own name where its type
// is 1 (Other), else the entity's.
template <std::size_t N>
void write_element_name(char (&field)[N], const Package &p, int entity_id, int instance) {
  std::snprintf(field, N, "%s(%d:%d)", p.type == 1 ? p.name : entity_name(entity_id), entity_id,
                instance);
}

// The parts of a fill every class shares: the FRU texts (only with FRU
// data), the ElementName from the package or entity name, and the caption.
template <class R>
void fill_common(R &r, const physicalasset_element &row, const char *sku, const FruArea &fru,
                 const Package &p) {
  if (r.CanBeFRUed == 1) {
    std::snprintf(r.Manufacturer, sizeof r.Manufacturer, "%s",
                  text_of(fru.manufacturer, 256).c_str());
    std::snprintf(r.Model, sizeof r.Model, "%s", text_of(fru.part_number, 256).c_str());
    std::snprintf(r.SerialNumber, sizeof r.SerialNumber, "%s", text_of(fru.serial, 256).c_str());
    std::snprintf(r.PartNumber, sizeof r.PartNumber, "%s", text_of(fru.part_number, 256).c_str());
    std::snprintf(r.SKU, sizeof r.SKU, "%s", sku && sku[0] ? sku : " ");
  }
  write_element_name(r.ElementName, p, row.entity_id, row.entity_instance);
  cw::copy_text(r.Caption, text_of(row.caption).c_str());
}

// Sets the one VendorCompatibilityStrings text in a new 256-byte buffer;
// false when it cannot be allocated.
template <class R>
bool set_vendor_string(R &r, const std::string &text) {
  char *buffer = static_cast<char *>(std::calloc(1, 256));
  if (!buffer) return false;
  std::snprintf(buffer, 256, "%s", text.c_str());
  r.VendorCompatibilityStrings[0] = buffer;
  r.VendorCompatibilityStrings[1] = nullptr;
  return true;
}

// VendorCompatibilityStrings as a string array; left out when empty.
template <class R>
bool publish_vendor_strings(const CMPIBroker *b, const CMPIInstance *inst, const char *name,
                            const R &r) {
  if (!r.VendorCompatibilityStrings[0]) return true;
  CMPIArray *array = PH_Dup_variable_string_Array(b, r.VendorCompatibilityStrings);
  if (!array) return true;
  CMPIValue v;
  v.array = array;
  return cw::set_value(inst, name, v, CMPI_stringA);
}

// Frees every record's list texts, then the array.
template <class R>
void clean_elements(R **array, int count) {
  if (!array) return;
  if (*array) clean_list_texts(*array, count);
  std::free(*array);
  *array = nullptr;
}

template <class R>
using ElementFill = int (*)(R *, const physicalasset_element *, const char *);

// Appends the elements of one kind to the caller's array, in store order.
// On failure the records added so far lose their lists and the caller's
// count stays as it was.
template <class R>
int enumerate_elements(R **array, int *count, int keys_only, int kind, const char *cim_class,
                       ElementFill<R> fill) {
  if (!array || !count) return -1;
  Store store;
  if (!store.open()) return -1;
  physicalasset_element *rows = nullptr;
  int n = 0;
  if (db_get_all_physicalasset_element(store.get(), &n, &rows, kind) != 0) {
    std::free(rows);
    return -1;
  }
  if (!rows || n <= 0) {
    std::free(rows);
    return 0;
  }
  const int old = *count < 0 ? 0 : *count;
  R *first = cw::append_records(array, count, n);
  if (!first) {
    std::free(rows);
    return -1;
  }
  char sku[256] = {};
  int rc = 0;
  int done = 0;
  for (; rc == 0 && done < n; ++done) {
    R &r = first[done];
    const physicalasset_element &row = rows[done];
    std::snprintf(r.Tag, sizeof r.Tag, "%d:%d:%d", row.entity_id, row.entity_instance, row.number);
    cw::copy_text(r.CreationClassName, cim_class);
    if (keys_only) continue;
    if (old > 0) cw::copy_text(sku, (*array)[0].SKU);
    r.CanBeFRUed = row.has_fru != 0 ? 1 : 0;
    if (fill(&r, &row, sku) == -1) rc = -1;
  }
  std::free(rows);
  return rc;  // on failure too the records are counted, for the caller to free
}

// The framework's get for records with a list: the matching record is
// copied with its own copy of the list's string (at most 63 characters).
template <class R>
int get_element(R **out, CMPIString **keys, int (*enumerate_all)(R **, int *, int)) {
  if (!out || !keys || !keys[0] || !keys[1]) return -1;
  const char *tag = keys[0]->ft->getCharPtr(keys[0], nullptr);
  const char *cls = keys[1]->ft->getCharPtr(keys[1], nullptr);
  if (!tag || !cls) return -1;
  R *all = nullptr;
  int count = 0;
  if (enumerate_all(&all, &count, 0) != 0) {
    clean_elements(&all, count);
    return -1;
  }
  int rc = -1;
  for (int i = 0; i < count; ++i) {
    if (std::strcmp(all[i].Tag, tag) != 0 || std::strcmp(all[i].CreationClassName, cls) != 0)
      continue;
    R *copy = static_cast<R *>(std::malloc(sizeof(R)));
    if (!copy) break;
    std::memcpy(static_cast<void *>(copy), &all[i], sizeof(R));
    for (char *&text : copy->VendorCompatibilityStrings) text = nullptr;
    if (all[i].VendorCompatibilityStrings[0]) {
      std::string first(all[i].VendorCompatibilityStrings[0],
                        ::strnlen(all[i].VendorCompatibilityStrings[0], 63));
      if (!set_vendor_string(*copy, first)) {
        std::free(copy);
        break;
      }
    }
    *out = copy;
    rc = 0;
    break;
  }
  clean_elements(&all, count);
  return rc;
}

}  // namespace hw

#endif  // HARDWARE_PHYSICALELEMENT_H
