/*
 * The two computer systems of the model, CIM_HostComputerSystem (the
 * managed server) and CIM_SPComputerSystem (the BMC): their class records
 * and the functions beyond the class family that the two modules export.
 * The first argument of the state-change functions, the Name of the
 * request's path, is passed by the callers and not used.
 */
#ifndef SYSTEM_COMPUTERSYSTEM_H
#define SYSTEM_COMPUTERSYSTEM_H

#include <cmpift.h>
#include <stdint.h>

#include "bmc/export.h"
#include "smashstore.h"

BMC_BEGIN_C

typedef struct HostComputerSystemRecord {
  int32_t Dedicated[4];             /* -1 ended */
  char Name[256];                   /* key */
  char CreationClassName[256];      /* key */
  char *OtherIdentifyingInfo[4];    /* NULL ended; the texts belong to the record */
  char *IdentifyingDescriptions[4]; /* NULL ended; the texts belong to the record */
  uint16_t EnabledState;
  uint16_t RequestedState;
  int32_t OperationalStatus[4]; /* -1 ended */
  uint16_t HealthState;
  char ElementName[128];
} HostComputerSystemRecord;

typedef struct SPComputerSystemRecord {
  int32_t Dedicated[4];              /* -1 ended */
  char Name[256];                    /* key */
  char CreationClassName[256];       /* key */
  char *OtherIdentifyingInfo[256];   /* NULL ended; the texts belong to the record */
  char IdentifyingDescriptions[256]; /* one description, published when not empty */
  uint16_t EnabledState;
  uint16_t RequestedState;
  int32_t OperationalStatus[4]; /* -1 ended */
  uint16_t HealthState;
  char ElementName[512];
} SPComputerSystemRecord;

/* The host's key names: "Name", then "CreationClassName". */
BMC_EXPORT extern const char *g_HostComputerSystemKeyList[2];

/* Fills a host record from the type-2 device record and the first FRU
   record (none: empty model and serial number); -1 when memory runs out. */
BMC_EXPORT int PH_Fill_HostComputerSystem(const device *device_record,
                                          HostComputerSystemRecord *record, const fru_info *fru);
/* Fills a BMC record (its Name set) from the type-1 device record and the
   manufacturer and product text; -1 when memory runs out. */
BMC_EXPORT int PH_Fill_SPComputerSystem(SPComputerSystemRecord *record, const device *device_record,
                                        const char *manufacturer_product);

/* Host chassis power: 3 soft off, 11 power cycle, 2 power up.  The hook's
   answer (0 when done); 7 for another state, without a hook call; -1 when
   no session could be opened. */
BMC_EXPORT int SetHostPowerState(const char *key, int state);
/* Stores the host's last requested state in its device record; 0 or -1. */
BMC_EXPORT int RequestStateChangeforHost(const char *key, int state);
/* The body of the host's RequestStateChange; 0, or -1 with *status set. */
BMC_EXPORT int PH_HostRequestStateChange(const CMPIBroker *broker, const CMPIResult *result,
                                         const CMPIObjectPath *path, const CMPIArgs *in,
                                         CMPIArgs *out, CMPIString **keys, CMPIStatus *status);

/* The live part of a BMC record (of a record whose first Dedicated value is
   not 0): enabled, in service, healthy.  Always 0. */
BMC_EXPORT int GetLiveState(SPComputerSystemRecord *record);
/* Resets the BMC: stores the requested state 11, marks the reset pending
   and runs reboot; 0 when the reboot command succeeded, else -1. */
BMC_EXPORT int RequstStateChangeforSP(const char *key);
/* The body of the BMC's RequestStateChange; 0, or -1 with *status set. */
BMC_EXPORT int PH_SPRequestStateChange(const CMPIBroker *broker, const CMPIResult *result,
                                       const CMPIObjectPath *path, const CMPIArgs *in,
                                       CMPIArgs *out, CMPIString **keys, CMPIStatus *status);

BMC_END_C

#ifdef __cplusplus
#include <type_traits>

#include "ClassModule.h"

namespace sys {

// IdentifyingDescriptions: the host's list of texts, or the BMC's one text
// published as an array of one entry when not empty.
template <class R>
bool publish_one_description(const CMPIBroker *b, const CMPIInstance *inst, const char *name,
                             const R &r) {
  if (r.IdentifyingDescriptions[0] == '\0') return true;
  CMPIArray *array = Dup_const_string_Array(b, 1, r.IdentifyingDescriptions, 1);
  if (!array) return false;
  CMPIValue v;
  v.array = array;
  return cw::set_value(inst, name, v, CMPI_stringA);
}

template <class R>
constexpr cw::Property<R> identifying_descriptions() {
  if constexpr (std::is_pointer_v<std::remove_extent_t<decltype(R::IdentifyingDescriptions)>>)
    return cw::text_list<&R::IdentifyingDescriptions>("IdentifyingDescriptions");
  else
    return cw::custom<R, publish_one_description<R>>("IdentifyingDescriptions");
}

// What both computer systems publish, in publishing order.
template <class R>
constexpr cw::Property<R> kComputerSystemProperties[] = {
    cw::text<&R::ElementName>("ElementName"),
    identifying_descriptions<R>(),
    cw::text_list<&R::OtherIdentifyingInfo>("OtherIdentifyingInfo"),
    cw::uint16_list<&R::OperationalStatus>("OperationalStatus"),
    cw::uint16<&R::EnabledState>("EnabledState"),
    cw::uint16<&R::RequestedState>("RequestedState"),
    cw::uint16<&R::HealthState>("HealthState"),
    cw::uint16_list<&R::Dedicated>("Dedicated"),
};

// The keys of both computer systems.
template <class R>
constexpr cw::Key<R> kComputerSystemKeys[] = {
    cw::key<&R::Name>("Name"),
    cw::key<&R::CreationClassName>("CreationClassName"),
};

}  // namespace sys
#endif

#endif /* SYSTEM_COMPUTERSYSTEM_H */
