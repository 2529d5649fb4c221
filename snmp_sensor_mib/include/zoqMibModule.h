/*
 * libsnmp_sensor_mib: the SNMP agent's sensor module.
 *
 * Loaded into net-snmp's snmpd by name (dlmod), it publishes read only,
 * below 1.3.6.1.4.1.E.1.1.1 (E the enterprise number of the build):
 *
 *   .1.1  zoqGetFwVersion       OCTET STRING  firmware version (FwInfo)
 *   .1.2  zoqGetBuildDateTime   OCTET STRING  firmware build date and time
 *   .2.1  zoqGetSensorCount     INTEGER       number of sensors
 *   .2.2  sensorTable           one row per sensor, indexed by sensor number:
 *         .1 number  .2 name  .3 type ("0x%x")  .4 reading x1000 ("0x%x")
 *         .5 state ("0x%x")  .6 upper critical  .7 upper non-critical
 *         .8 lower non-critical  .9 lower critical (INTEGER, units x1000)
 *
 * The table's readings come from the IPMI command library's all-sensor
 * reading, taken at most once every ten seconds and shared by every row;
 * the firmware scalars come from /proc/hexaloom/Helper/FwInfo under the
 * system root, read afresh at every request.
 */
#ifndef ZOQ_MIB_MODULE_H
#define ZOQ_MIB_MODULE_H

#include <stdint.h>

// net-snmp's headers in the order it requires: its configuration first,
// then the library's, then the agent's.
// clang-format off
#include <net-snmp/net-snmp-config.h>
#include <net-snmp/net-snmp-includes.h>
#include <net-snmp/agent/net-snmp-agent-includes.h>
// clang-format on

#include "bmc/export.h"
#include "libbmccmd.h"

/* Longest text a column or scalar holds, and its buffer. */
#define ZOQ_TEXT_MAX 255
#define ZOQ_TEXT_SIZE 256

/* One row of sensorTable. */
typedef struct SensorTableRow {
  int32_t sensorNumber; /* the index, column 1 */
  char sensorName[ZOQ_TEXT_SIZE];
  int32_t sensorName_len;
  char sensorType[ZOQ_TEXT_SIZE];
  int32_t sensorType_len;
  char sensorReading[ZOQ_TEXT_SIZE];
  int32_t sensorReading_len;
  char sensorState[ZOQ_TEXT_SIZE];
  int32_t sensorState_len;
  int32_t sensorUpperCritical;    /* column 6 */
  int32_t sensorUpperNonCritical; /* column 7 */
  int32_t sensorLowerNonCritical; /* column 8 */
  int32_t sensorLowerCritical;    /* column 9 */
  struct SensorTableRow *next;
} SensorTableRow;

/* Which firmware text get_fw_info reads. */
#define ZOQ_FW_VERSION 0
#define ZOQ_FW_BUILD_DATE_TIME 1

BMC_BEGIN_C

/* Called by the agent when it loads the module: registers the scalars and
   the table. */
BMC_EXPORT void init_libsnmp_sensor_mib(void);
/* Registers sensorTable and builds its rows from a first reading. */
BMC_EXPORT void initialize_table_sensorTable(void);

/* Scalar handlers: answer GET; genErr (5) when the value cannot be read or
   for any other mode. */
BMC_EXPORT int handle_zoqGetFwVersion(netsnmp_mib_handler *handler,
                                      netsnmp_handler_registration *reginfo,
                                      netsnmp_agent_request_info *reqinfo,
                                      netsnmp_request_info *requests);
BMC_EXPORT int handle_zoqGetBuildDateTime(netsnmp_mib_handler *handler,
                                          netsnmp_handler_registration *reginfo,
                                          netsnmp_agent_request_info *reqinfo,
                                          netsnmp_request_info *requests);
BMC_EXPORT int handle_zoqGetSensorCount(netsnmp_mib_handler *handler,
                                        netsnmp_handler_registration *reginfo,
                                        netsnmp_agent_request_info *reqinfo,
                                        netsnmp_request_info *requests);

/* The table's handler: answers each GET request of the list from the row
   the iterator chose (GETNEXT arrives here as GET). */
BMC_EXPORT int sensorTable_handler(netsnmp_mib_handler *handler,
                                   netsnmp_handler_registration *reginfo,
                                   netsnmp_agent_request_info *reqinfo,
                                   netsnmp_request_info *requests);

/* The iterator over the rows.  The first data point also brings the rows
   into line with the latest reading. */
BMC_EXPORT netsnmp_variable_list *sensorTable_get_first_data_point(
    void **loop_context, void **data_context, netsnmp_variable_list *put_index_data,
    netsnmp_iterator_info *mydata);
BMC_EXPORT netsnmp_variable_list *sensorTable_get_next_data_point(
    void **loop_context, void **data_context, netsnmp_variable_list *put_index_data,
    netsnmp_iterator_info *mydata);

/* A new zeroed row with the index, at the head of the list; NULL when out of
   memory. */
BMC_EXPORT SensorTableRow *sensorTable_createEntry(int32_t index);
/* Unlinks the row and frees it. */
BMC_EXPORT void sensorTable_removeEntry(SensorTableRow *row);

/* With no row: refreshes the reading and makes the rows mirror it (one per
   sensor read, every column filled).  With a row: refreshes the reading and
   recomputes the row's live columns (4 to 9) from its sensor's record.
   0, or -1 when there is no reading. */
BMC_EXPORT int update_sensor_table_content(SensorTableRow *row, int column);

/* Refreshes the reading buffer when the last attempt is ten or more seconds
   old: 0 when the buffer is fresh or was refreshed, else 5. */
BMC_EXPORT int read_sdr(void);

/* Reads the firmware version (which 0) or "date time" (which 1) from the
   firmware information file into buffer (size bytes, always terminated):
   0, or -1. */
BMC_EXPORT int get_fw_info(int which, char *buffer, int size);

/* Opens the local IPMI session the module reads with: 0, or -1. */
BMC_EXPORT int CreateIPMILocalSession(IPMISession *session);

/* Releases the reading buffer and every row. */
BMC_EXPORT void sensorTableDestructor(void);

BMC_END_C

#endif /* ZOQ_MIB_MODULE_H */
