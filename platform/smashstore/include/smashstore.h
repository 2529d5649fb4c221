/*
 * libsmashstore, the SMASH data store: the record layouts the providers share
 * with it and the db_* operations on each record kind.  Usable from C and
 * C++.  Records that the store hands out are allocated with malloc and freed
 * by the caller with free(); every operation answers 0 on success and a
 * non-zero value on failure.
 */
#ifndef SMASHSTORE_H
#define SMASHSTORE_H

#include "smashstore/RBMcapabilities.h"
#include "smashstore/accountmgt_service.h"
#include "smashstore/assign_role.h"
#include "smashstore/boot_config_setting.h"
#include "smashstore/boot_order.h"
#include "smashstore/boot_service.h"
#include "smashstore/boot_service_capabilities.h"
#include "smashstore/boot_source_setting.h"
#include "smashstore/concrete_collection.h"
#include "smashstore/concretejob.h"
#include "smashstore/device.h"
#include "smashstore/elec.h"
#include "smashstore/error_info.h"
#include "smashstore/fru_info.h"
#include "smashstore/indication_filter_cimxml.h"
#include "smashstore/indication_service.h"
#include "smashstore/ip_assignment.h"
#include "smashstore/ipmi_session_info.h"
#include "smashstore/listener_destination.h"
#include "smashstore/memory.h"
#include "smashstore/message_id.h"
#include "smashstore/physical_asset.h"
#include "smashstore/power_mgt_capabilities.h"
#include "smashstore/power_mgt_service.h"
#include "smashstore/privilege.h"
#include "smashstore/protocol_service.h"
#include "smashstore/regprofile.h"
#include "smashstore/req_state_change.h"
#include "smashstore/role.h"
#include "smashstore/sel_record.h"
#include "smashstore/sensor_devices.h"
#include "smashstore/sensor_sdr.h"
#include "smashstore/sshcapabilities.h"
#include "smashstore/store.h"
#include "smashstore/text_redirection.h"

#endif /* SMASHSTORE_H */
