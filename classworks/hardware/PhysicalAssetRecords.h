/*
 * The class records of the physical asset classes and their exported fill
 * and clean functions, whose signatures differ from the common family: a
 * fill takes the store row and the SKU text; the clean functions of the
 * four classes with a VendorCompatibilityStrings list take the record count,
 * because each record owns its list's string.
 */
#ifndef HARDWARE_PHYSICALASSETRECORDS_H
#define HARDWARE_PHYSICALASSETRECORDS_H

#include <stdint.h>

#include "bmc/export.h"
#include "smashstore.h"

/* Slot count of each VendorCompatibilityStrings array, terminator included: hw::set_vendor_string
   writes the text to slot 0 and null to slot 1, so this must stay at least 2. */
#define PHYSICAL_ASSET_LIST_MAX 64

BMC_BEGIN_C

typedef struct CardRecord {
  char Tag[256];
  char CreationClassName[256];
  uint8_t HostingBoard;
  uint8_t CanBeFRUed;
  uint16_t PackageType;
  char OtherPackageType[64];
  char Manufacturer[256];
  char Model[256];
  char SerialNumber[256];
  char PartNumber[256];
  char SKU[256];
  char ElementName[256];
  char Caption[64];
  /* Owned heap pointers. hw::clean_list_texts passes all 64 slots to free, so each must be null or
     come from malloc or calloc. A byte copy of the record shares the texts, so only one of the two
     may free them. */
  char *VendorCompatibilityStrings[PHYSICAL_ASSET_LIST_MAX];
} CardRecord;

BMC_EXPORT int PH_Fill_Card(CardRecord *record, const physicalasset_element *row, const char *sku);
BMC_EXPORT void PH_Clean_Card(CardRecord **array, int count);

typedef struct ChipRecord {
  char Tag[256];
  char CreationClassName[256];
  uint8_t CanBeFRUed;
  char Manufacturer[256];
  char Model[256];
  char SerialNumber[256];
  char PartNumber[256];
  char SKU[256];
  char ElementName[256];
  char Caption[64];
} ChipRecord;

BMC_EXPORT int PH_Fill_Chip(ChipRecord *record, const physicalasset_element *row, const char *sku);

/* Holds no pointers, so freeing the array releases everything; hw::clean_list_texts compiles to
   nothing for it, because it looks for the list member by name. */
typedef struct PhysicalConnectorRecord {
  /* Built from the row's entity id, entity instance and number: 7, 1 and 3 give "7:1:3". Three
     ints with their colons need at most 36 bytes, so the text is not cut. */
  char Tag[256];
  char CreationClassName[256];
  /* Set from the row's has_fru before the fill runs, because hw::fill_common writes the five FRU
     texts below only when this is 1. */
  uint8_t CanBeFRUed;
  uint16_t ConnectorLayout;
  char Manufacturer[256];
  char Model[256];
  char SerialNumber[256];
  char PartNumber[256];
  /* Becomes a single space when CanBeFRUed is 1 and the SKU passed in is null or empty. */
  char SKU[256];
  char ElementName[256];
  char Caption[64];
} PhysicalConnectorRecord;

BMC_EXPORT int PH_Fill_PhysicalConnector(PhysicalConnectorRecord *record,
                                         const physicalasset_element *row, const char *sku);

typedef struct SlotRecord {
  uint16_t Number;
  uint16_t ConnectorLayout;
  char Tag[256];
  uint8_t CanBeFRUed;
  char CreationClassName[256];
  char Manufacturer[256];
  char Model[256];
  char SerialNumber[256];
  char PartNumber[256];
  char SKU[256];
  char ElementName[256];
  char Caption[64];
  char *VendorCompatibilityStrings[PHYSICAL_ASSET_LIST_MAX];
} SlotRecord;

BMC_EXPORT int PH_Fill_Slot(SlotRecord *record, const physicalasset_element *row, const char *sku);
BMC_EXPORT void PH_Clean_Slot(SlotRecord **array, int count);

typedef struct PhysicalPackageRecord {
  char Tag[256];
  char CreationClassName[256];
  uint8_t CanBeFRUed;
  uint16_t PackageType;
  /* Holds a name only for package type 1; its 64 bytes match hw::Package::name, so a whole name
     fits. */
  char OtherPackageType[64];
  char Manufacturer[256];
  char Model[256];
  char SerialNumber[256];
  char PartNumber[256];
  char SKU[256];
  char ElementName[256];
  char Caption[64];
  char *VendorCompatibilityStrings[PHYSICAL_ASSET_LIST_MAX];
} PhysicalPackageRecord;

BMC_EXPORT int PH_Fill_PhysicalPackage(PhysicalPackageRecord *record,
                                       const physicalasset_element *row, const char *sku);
BMC_EXPORT void PH_Clean_PhysicalPackage(PhysicalPackageRecord **array, int count);

typedef struct ChassisRecord {
  char Tag[256];
  char CreationClassName[256];
  uint8_t CanBeFRUed;
  uint16_t PackageType;
  uint16_t ChassisPackageType;
  char ChassisTypeDescription[256];
  char Manufacturer[256];
  char Model[256];
  char SerialNumber[256];
  char PartNumber[256];
  char SKU[256];
  char ElementName[256];
  char Caption[64];
  char *VendorCompatibilityStrings[PHYSICAL_ASSET_LIST_MAX];
} ChassisRecord;

BMC_EXPORT int PH_Fill_Chassis(ChassisRecord *record, const physicalasset_element *row,
                               const char *sku);
BMC_EXPORT void PH_Clean_Chassis(ChassisRecord **array, int count);

typedef struct PhysicalAssetCapabilitiesRecord {
  char InstanceID[64];
  char ElementName[64];
  /* Low byte of the store value, so 0x101 is kept as 1 and 0x100 as 0; not written when only keys
     are asked for. */
  uint8_t FRUInfoSupported;
} PhysicalAssetCapabilitiesRecord;

BMC_END_C

#endif /* HARDWARE_PHYSICALASSETRECORDS_H */
