/*
 * Text, KVM and media redirection: the serial-over-LAN console, the KVM
 * access point, the redirection services and their capabilities, and the
 * media redirection access points, devices and capabilities, all scoped to
 * the BMC.
 *
 * Where their state lives: the console's in the store (textSAP, trs) and in
 * whether a console session runs (its marker file /tmp/solsessionactive1);
 * the KVM service's in the BMC's service configuration (service mask 2) and
 * in whether the KVM server kvmhostd runs; the media redirection's in the
 * virtual-media configuration.  The last state a RequestStateChange asked
 * of the KVM and media classes is kept in the store's req_state_change
 * rows; a class or instance without a row has asked for nothing, which
 * reads as RequestedState 0.
 *
 * The sibling daemons are reached only through the command runner, so
 * under a system root ps and killall see only that root's own daemons.
 */
#ifndef ACCESS_REDIRECTION_H
#define ACCESS_REDIRECTION_H

#include <cmpimacs.h>
#include <stdint.h>

#include "bmc/export.h"
#include "smashstore.h"

BMC_BEGIN_C

/* ---- serial-over-LAN console -------------------------------------------- */

typedef struct TextRedirectionSAPRecord {
  char SystemCreationClassName[256];
  char SystemName[256];
  char CreationClassName[256];
  char Name[256];
  char ElementName[64];
  char SessionTerminateSequence[64];
  uint16_t TextFlowType;
  uint16_t EnabledState;
  uint16_t RequestedState;
} TextRedirectionSAPRecord;

typedef struct TextRedirectionServiceRecord {
  char SystemCreationClassName[256];
  char SystemName[256];
  char CreationClassName[256];
  char Name[256];
  char ElementName[64];
  uint16_t MaxCurrentEnabledSAPs;
  uint16_t EnabledState;
  uint16_t RequestedState;
  uint16_t SharingMode;
  uint16_t RedirectionServiceType;
} TextRedirectionServiceRecord;

/* The method RequestStateChange of the access point (6 ends the console
   session) and of the service (2 enables, 3 disables and ends the session),
   run under a job: ReturnValue (and "Job") through the result, *status
   set.  0 when the change was made, -1 otherwise. */
BMC_EXPORT int PH_TextSAPRequestStateChange(const CMPIBroker *broker, const CMPIResult *result,
                                            const CMPIObjectPath *path, const CMPIArgs *in,
                                            CMPIArgs *out, CMPIStatus *status);
BMC_EXPORT int PH_TextRedirServiceRequestStateChange(const CMPIBroker *broker,
                                                     const CMPIResult *result,
                                                     const CMPIObjectPath *path, const CMPIArgs *in,
                                                     CMPIArgs *out, CMPIStatus *status);

/* Records the access point's requested state and, for 6, ends the console
   session.  0; -1 when the store cannot be opened, read or written, the
   access point is disabled, the session could not be ended or the store
   not closed. */
BMC_EXPORT int PH_HandleRequestStateChange(int state);
/* Records the service's requested state (and EnabledState 3 for 3, else 6)
   and, for 3, ends the console session.  0 or -1 as above. */
BMC_EXPORT int PH_HandleTRSRequestStateChange(int state);

/* Writes the access point's row whole; -1 for no row or a failed write. */
BMC_EXPORT int PH_ModifyInstance(const textSAP *row);
/* 0 for the one state the access point accepts (6), else -1. */
BMC_EXPORT int PH_CheckRequestedStates(int state);
/* 0 when the console process conterm runs, else -1. */
BMC_EXPORT int PH_GetProcessState(void);
/* When a console session (solbridge) runs: *state = 2 and 0; else -1 and
 *state untouched. */
BMC_EXPORT int PH_SetEnabledState(int *state);

/* ---- KVM redirection ------------------------------------------------------ */

typedef struct KVMRedirectionSAPRecord {
  char SystemCreationClassName[256];
  char SystemName[256];
  char CreationClassName[256];
  char Name[256];
  char ElementName[64];
  uint16_t EnabledState;
  uint16_t RequestedState;
  uint16_t KVMProtocol;
  char OtherKVMProtocol[64];
} KVMRedirectionSAPRecord;

typedef struct RedirectionServiceRecord {
  char SystemCreationClassName[256];
  char SystemName[256];
  char CreationClassName[256];
  char Name[256];
  char ElementName[64];
  uint16_t EnabledState;
  uint16_t RequestedState;
  uint16_t RedirectionServiceType;
  uint16_t SharingMode;
  uint16_t MaxCurrentEnabledSAPs;
} RedirectionServiceRecord;

typedef struct RedirectionServiceCapabilitiesRecord {
  char InstanceID[256];
  char ElementName[256];
  int32_t RequestedStatesSupported[8]; /* ended by -1 */
  uint8_t ElementNameEditSupported;
  uint16_t MaxElementNameLen;
  uint16_t SharingModeSupported;
} RedirectionServiceCapabilitiesRecord;

/* A row of the built-in table of redirection services. */
typedef struct RedirectionServiceRow {
  const char *Name;
  const char *ElementName;
  uint16_t RedirectionServiceType;
  uint16_t MaxCurrentEnabledSAPs;
  uint16_t SharingMode;
  const char *Feature; /* the build feature without which it does not exist */
} RedirectionServiceRow;

/* Completes the access point (keys set) from the KVM service's
   configuration and its stored requested state.  0, or -1 when either
   cannot be read. */
BMC_EXPORT int PH_Fill_KVMRedirectionSAP(KVMRedirectionSAPRecord *record);
/* Completes a service's record (keys set) from its table row.  0, or -1
   when the KVM service's requested state cannot be read. */
BMC_EXPORT int PH_Fill_RedirectionService(RedirectionServiceRecord *record,
                                          const RedirectionServiceRow *row, int enabled_state);

/* The method RequestStateChange of the access point (2 starts the KVM
   server, 6 restarts it) and of the service of that Name (2 enables, 3
   disables the KVM service).  As the text methods. */
BMC_EXPORT int PH_KVMRDRequestStateChange(const CMPIBroker *broker, const CMPIResult *result,
                                          const CMPIObjectPath *path, const CMPIArgs *in,
                                          CMPIArgs *out, CMPIStatus *status);
BMC_EXPORT int PH_RDServiceRequestStateChange(const CMPIBroker *broker, const CMPIResult *result,
                                              const char *name, const CMPIObjectPath *path,
                                              const CMPIArgs *in, CMPIArgs *out,
                                              CMPIStatus *status);

/* *running = 1 when this root's kvmhostd runs, else 0; 0, or -1 when the
   process list cannot be read. */
BMC_EXPORT int PH_IsKVMServiceRunning(unsigned char *running);
/* The last requested state of the access point (of the service of that
   Name) into *value: 0 for a state it accepts (0, 2, 3 or 6; for the
   service 0, 2 or 3), -1 for another (still stored) or when the store
   cannot be read.  No row reads as 0. */
BMC_EXPORT int KVMSAP_GetReqStateValue(int *value);
BMC_EXPORT int RDSVC_GetReqStateValue(const char *name, int *value);

/* Appends one service record for a table row (filled unless keys_only).
   0; or -1 with the whole array freed and *array NULL, *count 0. */
BMC_EXPORT int PH_Create_RedirectionServiceInstance(RedirectionServiceRecord **array, int *count,
                                                    const RedirectionServiceRow *row,
                                                    const char *system_name, int enabled_state,
                                                    int keys_only);

/* ---- media redirection ---------------------------------------------------- */

typedef struct MediaRedirectionSAPRecord {
  char Name[256];
  char ElementName[64];
  char CreationClassName[256];
  char SystemCreationClassName[256];
  char SystemName[256];
  int32_t EnabledState;
  int32_t RequestedState;
  int32_t ConnectionMode;
  char CommandTimeout[128]; /* DMTF interval texts */
  char ResetTimeout[128];
  char SessionTimeout[128];
} MediaRedirectionSAPRecord;

typedef struct MediaAccessDeviceRecord {
  char DeviceID[64];
  char CreationClassName[256];
  char SystemCreationClassName[256];
  char SystemName[256];
  char ElementName[256];
  int32_t HealthState;
  int32_t Availability;
  int32_t DefaultBlockSize;
  int32_t MaxBlockSize;
  int32_t MinBlockSize;
  uint64_t MaxMediaSize; /* bytes: images of 2 GiB and more are common */
  uint8_t MediaIsLocked;
  int32_t OperationalStatus[4]; /* ended by the first negative element */
} MediaAccessDeviceRecord;

typedef struct MediaRedirectionCapabilitiesRecord {
  char InstanceID[256];
  char ElementName[256];
  uint8_t ElementNameEditSupported;
  int32_t RequestedStatesSupported[4]; /* each ended by the first negative element */
  int32_t DevicesSupported[4];
  int32_t MaxDevicesSupported[4];
  int32_t SAPCapabilitiesSupported[4];
  int32_t MaxDevicesPerSAP[4];
  int32_t ConnectionModesSupported[4];
  int32_t InfoFormatsSupported[4];
} MediaRedirectionCapabilitiesRecord;

/* Enables (2), disables (3) or resets (6) the access point of that Name
   ("LocalMediaRedirection", "RemoteMediaRedirection") and records the
   request.  0 when applied, -1 when not. */
BMC_EXPORT int PH_MediaRedirectionSAP_RequestStateChange(const char *name, unsigned int state);

/* Append one record (filled unless keys_only) to an array of count records
   (none: an empty array and a count of 0).  0; or -1 with the whole array
   freed and *array NULL, *count 0. */
BMC_EXPORT int PH_CreateMediaRedirectionSAPInstance(MediaRedirectionSAPRecord **array, int *count,
                                                    const char *name, const char *system_name,
                                                    const char *element_name, int enabled_state,
                                                    int requested_state, int connection_mode,
                                                    int keys_only);
BMC_EXPORT int PH_CreateMediaAccessDeviceInstance(MediaAccessDeviceRecord **array, int *count,
                                                  const char *system_name, const char *device_id,
                                                  int block_size, const char *image_path,
                                                  const char *element_name, int keys_only);

BMC_EXPORT void PH_Fill_MediaRedirectionSAP(MediaRedirectionSAPRecord *record,
                                            const char *element_name, int enabled_state,
                                            int requested_state, int connection_mode);
/* MaxMediaSize is the size of the image at that BMC path (under the system
   root); 0 when there is no such file, or when the path is not absolute or
   has a ".." component. */
BMC_EXPORT void PH_Fill_MediaAccessDevice(MediaAccessDeviceRecord *record, int block_size,
                                          const char *image_path, const char *element_name);
BMC_EXPORT void PH_Fill_MediaRedirectionCapabilities(MediaRedirectionCapabilitiesRecord *record);

BMC_END_C

#ifdef __cplusplus
#include <cstdlib>
#include <functional>

#include "AccessCommon.h"
#include "ClassModule.h"
#include "JobService.h"

struct RMediaCfg;

namespace redir {

// Frees a record array: *array nullptr and *count 0 afterwards.
template <class R>
void discard(R **array, int *count) {
  if (array) {
    std::free(*array);
    *array = nullptr;
  }
  if (count) *count = 0;
}

// Adds one zeroed record to an array of count records (none: no array and
// a count of 0) and returns it; any other combination, or no memory,
// discards the array and answers nullptr.
template <class R>
R *append(R **array, int *count) {
  const bool empty = array && count && !*array && *count == 0;
  const bool grown = array && count && *array && *count > 0;
  R *record = empty || grown ? cw::append_records(array, count, 1) : nullptr;
  if (!record) discard(array, count);
  return record;
}

// The in-argument RequestedState as a uint16 (a text is converted): {0},
// or {4, "RequestedState Parameter is Invalid"} when missing or refused.
CMPIStatus requested_state(const CMPIBroker *b, const CMPIArgs *in, uint16_t *state);

// ReturnValue 2 through the result (closed), for a method that fails
// before its job exists.
void answer_failed(const CMPIResult *result);

// cw::run_under_job for a method whose work may leave a status of its
// own in *note (a refusal, or a remark on a change that was made): that
// status is the method's answer after the ReturnValue and the job, whether
// the work succeeded or not.
CMPIStatus run_with_note(const CMPIBroker *b, const CMPIObjectPath *request,
                         const CMPIResult *result, CMPIArgs *out, const cw::JobMethod &method,
                         const std::function<CMPIStatus()> &check,
                         const std::function<bool(CMPIStatus *note)> &work);

// Whether the method is RequestStateChange, in any letter case.
bool is_request_state_change(const char *method);

// The key values of a path of a redirection class, whose key list is
// cw::name_first_scoped_keys, checked as every class checks them: 0, or -1
// with *status set.
int scoped_key_values(const CMPIBroker *b, const CMPIObjectPath *path, CMPIString **values,
                      CMPIStatus *status);

using mgmt::set_scope;

// The last state RequestStateChange asked of a class (key_name nullptr) or
// of its instance, read through a store handle: 0 when nothing was asked.
int stored_request(DBHandle handle, const char *cim_class, const char *key_name,
                   const char *key_value);
// The same through a handle of its own: 0 with *state set, -1 when the
// store cannot be opened.
int stored_request(const char *cim_class, const char *key_name, const char *key_value, int *state);

// Records the state a RequestStateChange asked; 0, or the store's failure.
int store_request(DBHandle handle, const char *cim_class, const char *key_name,
                  const char *key_value, int state);

// The kinds of media this firmware is built with (read afresh each time).
struct MediaFeatures {
  int local = IsFeatureEnabled("CONFIG_WVX_FEATURE_LMEDIA_SUPPORT");
  int remote = IsFeatureEnabled("CONFIG_WVX_FEATURE_RMEDIA_SUPPORT");
};

// The remote-media configuration; when it cannot be read, one with
// nothing set up and nothing in use.
void read_remote_media(RMediaCfg *cfg);

// A property published as a one-element uint16 array.
template <auto M>
constexpr cw::Property<cw::record_of<M>> uint16_as_array(const char *name) {
  using R = cw::record_of<M>;
  return {name, [](const CMPIBroker *b, const CMPIInstance *inst, const char *n, const void *r) {
            const uint16_t value = static_cast<const R *>(r)->*M;
            CMPIArray *array = Dup_uint16_Array(b, 1, &value);
            if (!array) return false;
            CMPIValue v;
            v.array = array;
            return cw::set_value(inst, n, v, CMPI_uint16A);
          }};
}

}  // namespace redir
#endif

#endif /* ACCESS_REDIRECTION_H */
