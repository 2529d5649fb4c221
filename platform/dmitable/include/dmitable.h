/*
 * libdmitable: the host's processors and memory as its SMBIOS tables
 * describe them, in the records the processor and memory hooks hand out.
 *
 * The BMC keeps the tables the host's firmware sent it as
 * /conf/smbios.json under the system root (see fixtures/default/smbios.json
 * for the form).  Processors and memory modules are numbered as IPMI
 * entities: entity 3 (processor) or 32 (memory device), the instance from
 * 1, and a third number that tells modules of one entity instance apart.
 * Records are little endian; functions answer 0 on success and -1 on
 * failure.
 */
#ifndef DMITABLE_H
#define DMITABLE_H

#include <stddef.h>
#include <stdint.h>

#include "bmc/export.h"

#define DMITABLE_PACKED __attribute__((packed))

#define DMI_ENTITY_PROCESSOR 3
#define DMI_ENTITY_MEMORY_DEVICE 32

/* One processor socket (304 bytes).  Codes follow the CIM_Processor value
   maps: Family the SMBIOS processor family, CPUStatus 0 unknown, 1 enabled,
   2 disabled by user, 3 disabled by firmware, 4 idle; EnabledState 2
   enabled, 3 disabled. */
typedef struct DMITABLE_PACKED ProcessorInfo {
  uint16_t Handle;            /*   0: SMBIOS structure handle */
  uint16_t EntityID;          /*   2: DMI_ENTITY_PROCESSOR */
  uint16_t EntityInstance;    /*   4: socket number, from 1 */
  uint16_t Index;             /*   6: 0 */
  uint16_t Family;            /*   8 */
  char SocketDesignation[64]; /*  10 */
  char Manufacturer[64];      /*  74 */
  char Version[64];           /* 138 */
  uint8_t ProcessorID[8];     /* 202 */
  uint16_t VoltageDeciVolts;  /* 210 */
  char SerialNumber[32];      /* 212 */
  char PartNumber[28];        /* 244 */
  int32_t ExternalClockMHz;   /* 272 */
  uint32_t L2CacheKB;         /* 276 */
  int32_t MaxSpeedMHz;        /* 280 */
  uint32_t L3CacheKB;         /* 284 */
  int32_t CurrentSpeedMHz;    /* 288 */
  uint8_t ProcessorType;      /* 292: 3 central processor */
  uint8_t Upgrade;            /* 293: SMBIOS socket type */
  uint8_t Populated;          /* 294: 1 when the socket holds a processor */
  uint8_t Reserved;           /* 295 */
  uint16_t CoreCount;         /* 296 */
  uint16_t ThreadCount;       /* 298 */
  uint16_t CPUStatus;         /* 300 */
  uint16_t EnabledState;      /* 302 */
} ProcessorInfo;

#define DMI_TEXT_SIZE 256

/* One installed memory module (1376 bytes).  MemoryType and FormFactor
   follow the CIM_PhysicalMemory value maps (26 DDR4, 8 DIMM, ...); the
   capacity is in bytes and the speed in MHz. */
typedef struct DMITABLE_PACKED MemoryModuleInfo {
  uint16_t Handle;                  /*    0 */
  uint16_t EntityID;                /*    2: DMI_ENTITY_MEMORY_DEVICE */
  uint16_t EntityInstance;          /*    4: the processor socket it hangs off, from 1 */
  uint16_t Index;                   /*    6: slot number under that socket, from 0 */
  uint64_t Capacity;                /*    8 */
  uint8_t HasFRUData;               /*   16: 1 when the texts below are filled */
  char BankLabel[64];               /*   17 */
  char Manufacturer[DMI_TEXT_SIZE]; /*   81 */
  char Model[DMI_TEXT_SIZE];        /*  337 */
  char SerialNumber[DMI_TEXT_SIZE]; /*  593 */
  char PartNumber[DMI_TEXT_SIZE];   /*  849 */
  char SKU[DMI_TEXT_SIZE];          /* 1105 */
  uint8_t Reserved[3];              /* 1361 */
  uint32_t SpeedMHz;                /* 1364 */
  uint16_t MemoryType;              /* 1368 */
  uint16_t FormFactor;              /* 1370 */
  uint16_t DataWidth;               /* 1372: bits */
  uint8_t Rank;                     /* 1374 */
  uint8_t Reserved2;                /* 1375 */
} MemoryModuleInfo;

/* The host's memory as one block device (24 bytes). */
typedef struct DMITABLE_PACKED MemoryInfo {
  uint16_t ModuleCount;      /*  0: installed modules */
  uint16_t BlockSize;        /*  2: bytes */
  uint32_t Reserved;         /*  4 */
  uint64_t NumberOfBlocks;   /*  8: blocks installed */
  uint64_t ConsumableBlocks; /* 16: blocks the operating system can use */
} MemoryInfo;

BMC_BEGIN_C

/* Every populated processor socket, in socket order, as one calloc'ed block
   of *count records that the caller frees (NULL when there is none).  With
   keys_only non-zero only the three identifying numbers are filled.
   reserved must be 0. */
BMC_EXPORT int SMB_GetProcessorInfo(ProcessorInfo **records, uint16_t *count, int keys_only,
                                    int reserved);

/* Every installed memory module (empty slots are left out), in the tables'
   order, the same way. */
BMC_EXPORT int SMB_GetAllMemoryModuleInfo(MemoryModuleInfo **records, uint16_t *count,
                                          int keys_only, int reserved);

/* The host's memory size. */
BMC_EXPORT int SMB_GetMemoryInfo(MemoryInfo *info);

BMC_END_C

#ifdef __cplusplus
static_assert(sizeof(ProcessorInfo) == 304);
static_assert(offsetof(ProcessorInfo, Family) == 8);
static_assert(offsetof(ProcessorInfo, ExternalClockMHz) == 272);
static_assert(offsetof(ProcessorInfo, MaxSpeedMHz) == 280);
static_assert(offsetof(ProcessorInfo, CurrentSpeedMHz) == 288);
static_assert(offsetof(ProcessorInfo, CoreCount) == 296);
static_assert(offsetof(ProcessorInfo, CPUStatus) == 300);
static_assert(offsetof(ProcessorInfo, EnabledState) == 302);
static_assert(sizeof(MemoryModuleInfo) == 1376);
static_assert(offsetof(MemoryModuleInfo, Capacity) == 8);
static_assert(offsetof(MemoryModuleInfo, BankLabel) == 17);
static_assert(offsetof(MemoryModuleInfo, Manufacturer) == 81);
static_assert(offsetof(MemoryModuleInfo, SKU) == 1105);
static_assert(offsetof(MemoryModuleInfo, SpeedMHz) == 1364);
static_assert(offsetof(MemoryModuleInfo, MemoryType) == 1368);
static_assert(offsetof(MemoryModuleInfo, FormFactor) == 1370);
static_assert(sizeof(MemoryInfo) == 24);
static_assert(offsetof(MemoryInfo, BlockSize) == 2);
static_assert(offsetof(MemoryInfo, NumberOfBlocks) == 8);
static_assert(offsetof(MemoryInfo, ConsumableBlocks) == 16);
#endif

#endif /* DMITABLE_H */
