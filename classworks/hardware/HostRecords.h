/*
 * The class records of the host's processors and memory (CIM_Processor,
 * CIM_ProcessorCapabilities, CIM_PhysicalMemory, CIM_Memory), which come
 * from the host's SMBIOS tables through the processor and memory hooks, and
 * the fill functions whose signatures differ from the common family.
 */
#ifndef HARDWARE_HOSTRECORDS_H
#define HARDWARE_HOSTRECORDS_H

#include <stdint.h>

#include "Utility.h"
#include "dmitable.h"

BMC_BEGIN_C

typedef struct ProcessorRecord {
  char SystemCreationClassName[256];
  char SystemName[256];
  char CreationClassName[256];
  char DeviceID[256];
  uint16_t Family;
  uint32_t CurrentClockSpeed;
  uint32_t MaxClockSpeed;
  uint32_t ExternalBusClockSpeed;
  uint16_t CPUStatus;
  uint16_t EnabledState;
  uint16_t RequestedState;
  uint16_t HealthState;
  int32_t OperationalStatus[32];
  char ElementName[256];
  char OtherFamilyDescription[256];
} ProcessorRecord;

typedef struct ProcessorCapabilitiesRecord {
  char InstanceID[256];
  char ElementName[256];
  uint8_t ElementNameEditSupported;
  uint16_t MaxElementNameLen;
  uint16_t NumberOfProcessorCores;
  uint16_t NumberOfHardwareThreads;
  int32_t RequestedStatesSupported[8];
} ProcessorCapabilitiesRecord;

typedef struct PhysicalMemoryRecord {
  char Tag[256];
  char CreationClassName[256];
  uint16_t MemoryType;
  uint8_t CanBeFRUed;
  uint64_t Capacity;
  uint32_t Speed;
  uint16_t FormFactor;
  char BankLabel[64];
  char Manufacturer[256];
  char Model[256];
  char SerialNumber[256];
  char PartNumber[256];
  char SKU[256];
  char ElementName[256];
} PhysicalMemoryRecord;

typedef struct MemoryRecord {
  char SystemCreationClassName[256];
  char SystemName[256];
  char CreationClassName[256];
  char DeviceID[256];
  uint8_t Volatile;
  uint16_t Access;
  uint16_t BlockSize;
  uint64_t NumberOfBlocks;
  uint64_t ConsumableBlocks;
  uint16_t EnabledState;
  uint16_t RequestedState;
  uint16_t HealthState;
  int32_t OperationalStatus[32];
  char ElementName[256];
} MemoryRecord;

/* 0, or -1 when the record could not be completed. */
BMC_EXPORT int PH_Fill_Processor(ProcessorRecord *record, const ProcessorInfo *info);
/* 0, or -1 when the processor hook failed (the counts then stay 0). */
BMC_EXPORT int PH_Fill_ProcessorCapabilities(ProcessorCapabilitiesRecord *record);
BMC_EXPORT int PH_Fill_PhysicalMemory(PhysicalMemoryRecord *record, const MemoryModuleInfo *info);
/* 0, or -1 when the memory hook failed. */
BMC_EXPORT int PH_Fill_Memory(MemoryRecord *record);

BMC_END_C

#ifdef __cplusplus
#include "ClassModule.h"

namespace hw {

// An integer property published only when it is not 0.
template <auto M, CMPIType T>
constexpr cw::Property<cw::record_of<M>> nonzero(const char *name) {
  using R = cw::record_of<M>;
  return {name, [](const CMPIBroker *, const CMPIInstance *inst, const char *n, const void *r) {
            const auto value = static_cast<const R *>(r)->*M;
            return value == 0 || cw::set_value(inst, n, cw::value_of<T>(value), T);
          }};
}

}  // namespace hw
#endif

#endif /* HARDWARE_HOSTRECORDS_H */
