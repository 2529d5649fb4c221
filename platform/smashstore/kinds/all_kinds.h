// The record kinds of the store, one source file each in this folder, and
// the list of them all (the store creates their tables from it, the seeding
// finds fixture kinds in it).
//
// Adding a kind <k>:
//  1. include/smashstore/<k>.h: the C record with the byte layout its callers
//     use (fixed-width char arrays, <stdint.h> integers, explicit reserved
//     bytes where the layout has a gap) and the prototypes of the db_*
//     functions the callers name, exactly as they call them; include it from
//     include/smashstore.h.
//  2. kinds/<k>.cpp: static_asserts on the size and the offsets callers rely
//     on; the field list, one field<decltype(R::m)>("column", offsetof(R, m))
//     per stored member (the column name is also the fixture field name);
//     the kind, kind<R>("<k>", Store::k..., fields, "unique key column");
//     and the db_* functions as one-line calls of the typed operations of
//     src/ops.h (get_all, get, insert, upsert, update, remove).
//  3. Here: declare the kind and add it to kAllKinds.
//  4. exports.map: the new db_* names.  CMakeLists.txt: the new source.
//  5. fixtures: rows of the new kind where the default server has them.
// Keys are always bound as SQL parameters by the operations; a kind never
// writes SQL text of its own.

#pragma once

#include "kind.h"
#include "smashstore.h"

namespace smashstore::kinds {

extern const Kind<concretejob> kConcreteJob;
extern const Kind<device> kDevice;
extern const Kind<error_info> kErrorInfo;
extern const Kind<error_info> kClpErrorInfo;
extern const Kind<ipmi_session_info> kIpmiSessionInfo;
extern const Kind<compact_sdr> kCompactSdr;
extern const Kind<full_sdr> kFullSdr;
extern const Kind<physicalasset_element> kPhysicalAssetElement;
extern const Kind<phy_asset_capabilities> kPhyAssetCapabilities;
extern const Kind<accountmgt_service> kAccountMgtService;
extern const Kind<role> kRole;
extern const Kind<privilege> kPrivilege;
extern const Kind<RBMcapabilities> kRBMcapabilities;
extern const Kind<concrete_collection> kConcreteCollection;
extern const Kind<assign_role> kAssignRole;
extern const Kind<fru_info> kFruInfo;
extern const Kind<power_mgt_service> kPowerMgtService;
extern const Kind<power_mgt_capabilities> kPowerMgtCapabilities;
extern const Kind<regprofile> kRegProfile;
extern const Kind<elec> kElec;
extern const Kind<protocol_service> kProtocolService;
extern const Kind<sshcapabilities> kSshCapabilities;
extern const Kind<listener_destination> kListenerDestination;
extern const Kind<indication_filter_cimxml> kIndicationFilterCimxml;
extern const Kind<indication_service> kIndicationService;
extern const Kind<MessageID> kMessageId;
extern const Kind<boot_config_setting> kBootConfigSetting;
extern const Kind<boot_source_setting> kBootSourceSetting;
extern const Kind<boot_service> kBootService;
extern const Kind<boot_service_capabilities> kBootServiceCapabilities;
extern const Kind<boot_order> kBootOrder;
extern const Kind<textSAP> kTextSap;
extern const Kind<trs> kTrs;
extern const Kind<req_state_change> kReqStateChange;
extern const Kind<ip_assignment_settingdata> kIpAssignmentSettingData;
extern const Kind<static_ip_assignment_settingdata> kStaticIpAssignmentSettingData;

}  // namespace smashstore::kinds

namespace smashstore {

inline constexpr const Table* kAllKinds[] = {
    &kinds::kConcreteJob.table,                    // tmp
    &kinds::kDevice.table,                         // main
    &kinds::kErrorInfo.table,                      // tmp
    &kinds::kClpErrorInfo.table,                   // smash
    &kinds::kIpmiSessionInfo.table,                // main
    &kinds::kCompactSdr.table,                     // main
    &kinds::kFullSdr.table,                        // main
    &kinds::kPhysicalAssetElement.table,           // main
    &kinds::kPhyAssetCapabilities.table,           // main
    &kinds::kAccountMgtService.table,              // main
    &kinds::kRole.table,                           // main
    &kinds::kPrivilege.table,                      // main
    &kinds::kRBMcapabilities.table,                // main
    &kinds::kConcreteCollection.table,             // main
    &kinds::kAssignRole.table,                     // main
    &kinds::kFruInfo.table,                        // main
    &kinds::kPowerMgtService.table,                // main
    &kinds::kPowerMgtCapabilities.table,           // main
    &kinds::kRegProfile.table,                     // main
    &kinds::kElec.table,                           // main
    &kinds::kProtocolService.table,                // main
    &kinds::kSshCapabilities.table,                // main
    &kinds::kListenerDestination.table,            // main
    &kinds::kIndicationFilterCimxml.table,         // main
    &kinds::kIndicationService.table,              // main
    &kinds::kMessageId.table,                      // main
    &kinds::kBootConfigSetting.table,              // main
    &kinds::kBootSourceSetting.table,              // main
    &kinds::kBootService.table,                    // main
    &kinds::kBootServiceCapabilities.table,        // main
    &kinds::kBootOrder.table,                      // main
    &kinds::kTextSap.table,                        // main
    &kinds::kTrs.table,                            // main
    &kinds::kReqStateChange.table,                 // main
    &kinds::kIpAssignmentSettingData.table,        // main
    &kinds::kStaticIpAssignmentSettingData.table,  // main
};

}  // namespace smashstore
