// The agent-facing side of the sensor module: the registrations of the
// three scalars and of sensorTable, their handlers and the table's
// iterator.  Where the values come from lives in SensorTable.cpp and
// FwInfo.cpp.
//
// Every registration is read only, so the agent itself refuses a SET.  Each
// request of a list is answered on its own: a missing row answers that
// request noSuchInstance and the others are still answered.

#include <cstdio>
#include <cstring>

#include "SensorTable.h"

#ifndef ZOQ_ENTERPRISE_NUMBER
#error "ZOQ_ENTERPRISE_NUMBER (the private enterprise number) must be set by the build"
#endif

namespace {

// Net-SNMP calls back into this code for the firmware texts, the sensor count and the table's
// cells. A scalar handler fetches its value once and gives it to every request of the list, while
// the table handler answers each request from the row that the iterator attached to it. Rows
// travel through the iterator's contexts as bare pointers into the list owned by SensorTable.cpp,
// so nothing here frees them. The set of rows may change at initialization and when a walk starts;
// the handler only refreshes values within an existing row.
constexpr size_t kOidLength = 12;
constexpr oid kE = ZOQ_ENTERPRISE_NUMBER;
constexpr oid zoqGetFwVersion_oid[kOidLength] = {1, 3, 6, 1, 4, 1, kE, 1, 1, 1, 1, 1};
constexpr oid zoqGetBuildDateTime_oid[kOidLength] = {1, 3, 6, 1, 4, 1, kE, 1, 1, 1, 1, 2};
constexpr oid zoqGetSensorCount_oid[kOidLength] = {1, 3, 6, 1, 4, 1, kE, 1, 1, 1, 2, 1};
constexpr oid zoqGetSensorTable_oid[kOidLength] = {1, 3, 6, 1, 4, 1, kE, 1, 1, 1, 2, 2};

// The id carries no length of its own: the registration loop passes kOidLength for each entry, so
// an OID added here must have exactly that many elements.
struct ScalarReg {
  const char *name;
  Netsnmp_Node_Handler *handler;
  const oid *id;
};

constexpr ScalarReg SnmpScalarRegs[] = {
    {"zoqGetFwVersion", handle_zoqGetFwVersion, zoqGetFwVersion_oid},
    {"zoqGetBuildDateTime", handle_zoqGetBuildDateTime, zoqGetBuildDateTime_oid},
    {"zoqGetSensorCount", handle_zoqGetSensorCount, zoqGetSensorCount_oid},
};

// These bounds go to the table helper and must stay in step with the switch in
// sensorTable_handler.
constexpr int kFirstColumn = 1;
constexpr int kLastColumn = 9;

// The registration API takes non-const OIDs it only copies.
oid *oid_of(const oid *id) { return const_cast<oid *>(id); }

// Answers every request of a scalar with one text.
int answer_firmware_text(int which, const char *failure, netsnmp_agent_request_info *reqinfo,
                         netsnmp_request_info *requests) {
  // Net-SNMP's scalar helper turns a GETNEXT into a GET before calling down, so walks pass this
  // check too.
  if (reqinfo->mode != MODE_GET) return SNMP_ERR_GENERR;
  char text[ZOQ_TEXT_SIZE] = {};
  // An empty value counts as a failure, so a client sees genErr rather than an empty string.
  // Longer text is cut to fit and terminated, which keeps the strlen below inside the array.
  if (get_fw_info(which, text, sizeof text) != 0) {
    std::puts(failure);
    return SNMP_ERR_GENERR;
  }
  // Net-SNMP copies the bytes into each varbind, so the local array may go away on return.
  for (netsnmp_request_info *request = requests; request; request = request->next)
    snmp_set_var_typed_value(request->requestvb, ASN_OCTET_STR, text, std::strlen(text));
  return SNMP_ERR_NOERROR;
}

// The length must not be negative, since the cast would turn it into a huge size. The row's stored
// lengths meet this: they are clamped to 0..ZOQ_TEXT_MAX when filled.
void answer_text(netsnmp_request_info *request, const char *text, int32_t length) {
  snmp_set_var_typed_value(request->requestvb, ASN_OCTET_STR, text, static_cast<size_t>(length));
}

void answer_integer(netsnmp_request_info *request, int32_t value) {
  snmp_set_var_typed_integer(request->requestvb, ASN_INTEGER, value);
}

}  // namespace

void init_libsnmp_sensor_mib(void) {
  std::puts("init_libsnmp_sensor_mib");
  // The OIDs are given without an instance; the scalar helper serves the value at instance 0, so
  // clients ask for the registered OID followed by .0.
  for (const ScalarReg &reg : SnmpScalarRegs)
    netsnmp_register_scalar(netsnmp_create_handler_registration(
        reg.name, reg.handler, oid_of(reg.id), kOidLength, HANDLER_CAN_RONLY));
  initialize_table_sensorTable();
}

void initialize_table_sensorTable(void) {
  if (snmp_get_do_debugging()) {
    debugmsgtoken("trace", "%s(): %s, %d:\n", __func__, "zoqMibModule", __LINE__);
    debugmsg("trace", "%s(): %s, %d:\n", __func__, "zoqMibModule", __LINE__);
    debugmsgtoken("sensorTable:init", "initializing table sensorTable\n");
    debugmsg("sensorTable:init", "initializing table sensorTable\n");
  }
  netsnmp_handler_registration *reg = netsnmp_create_handler_registration(
      "sensorTable", sensorTable_handler, oid_of(zoqGetSensorTable_oid), kOidLength,
      HANDLER_CAN_RONLY);
  // Both structures come zeroed, so the iterator hooks not set below stay null and Net-SNMP frees
  // no row or context by itself.
  auto *table_info = SNMP_MALLOC_TYPEDEF(netsnmp_table_registration_info);
  auto *iterator_info = SNMP_MALLOC_TYPEDEF(netsnmp_iterator_info);
  // SNMP_FREE skips null pointers, so whichever allocation failed, the others are released. The
  // scalars registered earlier stay in service without the table.
  if (!reg || !table_info || !iterator_info) {
    std::puts("initialize_table_sensorTable(): out of memory");
    SNMP_FREE(table_info);
    SNMP_FREE(iterator_info);
    if (reg) netsnmp_handler_registration_free(reg);
    return;
  }
  // The list of index types ends with 0. The single integer index is the sensor number, so column
  // 4 of sensor 3 is the table's OID followed by .1.4.3.
  netsnmp_table_helper_add_indexes(table_info, ASN_INTEGER, 0);
  table_info->min_column = kFirstColumn;
  table_info->max_column = kLastColumn;
  iterator_info->get_first_data_point = sensorTable_get_first_data_point;
  iterator_info->get_next_data_point = sensorTable_get_next_data_point;
  iterator_info->table_reginfo = table_info;
  // The registered handler keeps using reg and both info structures, so they must not be freed
  // after this call.
  netsnmp_register_table_iterator(reg, iterator_info);
  // The result is ignored on purpose: with a BMC that does not answer yet the table starts empty,
  // and a later walk fills it.
  update_sensor_table_content(nullptr, 0);
}

int handle_zoqGetFwVersion(netsnmp_mib_handler *, netsnmp_handler_registration *,
                           netsnmp_agent_request_info *reqinfo, netsnmp_request_info *requests) {
  return answer_firmware_text(ZOQ_FW_VERSION,
                              "handle_zoqGetFwVersion(): failed to get firmware version!", reqinfo,
                              requests);
}

int handle_zoqGetBuildDateTime(netsnmp_mib_handler *, netsnmp_handler_registration *,
                               netsnmp_agent_request_info *reqinfo,
                               netsnmp_request_info *requests) {
  // One missing part still gives an answer, with the separating space kept: a lone build time of
  // 12:00 is served as " 12:00". Only when both are missing does the request fail.
  return answer_firmware_text(
      ZOQ_FW_BUILD_DATE_TIME,
      "handle_zoqGetBuildDateTime(): failed to get firmware build date/time!", reqinfo, requests);
}

int handle_zoqGetSensorCount(netsnmp_mib_handler *, netsnmp_handler_registration *,
                             netsnmp_agent_request_info *reqinfo, netsnmp_request_info *requests) {
  if (reqinfo->mode != MODE_GET) return SNMP_ERR_GENERR;
  // The count is asked from the BMC on each call, not taken from the shared reading, so it can
  // briefly differ from the number of rows. The destructor closes the session on every return
  // path.
  zoqmib::LocalSession session;
  if (!session.open()) return SNMP_ERR_GENERR;
  int count = 0;
  if (LIBIPMI_HL_GetSensorCount(session.get(), &count, zoqmib::kTimeout) != 0) {
    std::puts("handle_zoqGetSensorCount(): failed to get number of sensors");
    return SNMP_ERR_GENERR;
  }
  for (netsnmp_request_info *request = requests; request; request = request->next)
    answer_integer(request, count);
  return SNMP_ERR_NOERROR;
}

int sensorTable_handler(netsnmp_mib_handler *, netsnmp_handler_registration *,
                        netsnmp_agent_request_info *reqinfo, netsnmp_request_info *requests) {
  if (reqinfo->mode != MODE_GET) return SNMP_ERR_NOERROR;
  for (netsnmp_request_info *request = requests; request; request = request->next) {
    if (request->processed) continue;
    // This is the data_context set by sensorTable_get_next_data_point, null when no row has the
    // requested index.
    auto *row = static_cast<SensorTableRow *>(netsnmp_extract_iterator_context(request));
    netsnmp_table_request_info *info = netsnmp_extract_table_info(request);
    if (!row || !info) {
      netsnmp_set_request_error(reqinfo, request, SNMP_NOSUCHINSTANCE);
      continue;
    }
    // The row must be non-null here: a null one may rebuild the list and free rows that later
    // requests still point to. A failed refresh is ignored, and the row answers with the values it
    // already holds.
    update_sensor_table_content(row, static_cast<int>(info->colnum));
    switch (info->colnum) {
      case 1:
        answer_integer(request, row->sensorNumber);
        break;
      case 2:
        answer_text(request, row->sensorName, row->sensorName_len);
        break;
      case 3:
        answer_text(request, row->sensorType, row->sensorType_len);
        break;
      case 4:
        // The text is the 32-bit pattern of the reading in thousandths: 10 gives 0x2710 and -1.5
        // gives 0xfffffa24.
        answer_text(request, row->sensorReading, row->sensorReading_len);
        break;
      case 5:
        answer_text(request, row->sensorState, row->sensorState_len);
        break;
      case 6:
        answer_integer(request, row->sensorUpperCritical);
        break;
      case 7:
        answer_integer(request, row->sensorUpperNonCritical);
        break;
      case 8:
        answer_integer(request, row->sensorLowerNonCritical);
        break;
      case 9:
        answer_integer(request, row->sensorLowerCritical);
        break;
      default:
        netsnmp_set_request_error(reqinfo, request, SNMP_NOSUCHOBJECT);
        break;
    }
  }
  return SNMP_ERR_NOERROR;
}

// Rebuilding the rows is confined to the start of the walk because the loop context holds a row
// pointer between steps, and removing that row midway would leave it dangling.
netsnmp_variable_list *sensorTable_get_first_data_point(void **loop_context, void **data_context,
                                                        netsnmp_variable_list *put_index_data,
                                                        netsnmp_iterator_info *mydata) {
  // Each walk of the table starts from rows that mirror the latest reading.
  update_sensor_table_content(nullptr, 0);
  *loop_context = zoqmib::first_row();
  return sensorTable_get_next_data_point(loop_context, data_context, put_index_data, mydata);
}

// The current row goes out as data while the loop context already moves to its successor; null
// ends the walk, at once for an empty table. New rows are put at the head, so sensors first read
// as 1, 2, 5 come out as 5, 2, 1.
netsnmp_variable_list *sensorTable_get_next_data_point(void **loop_context, void **data_context,
                                                       netsnmp_variable_list *put_index_data,
                                                       netsnmp_iterator_info *) {
  auto *row = static_cast<SensorTableRow *>(*loop_context);
  if (!row) return nullptr;
  snmp_set_var_typed_integer(put_index_data, ASN_INTEGER, row->sensorNumber);
  *data_context = row;
  *loop_context = row->next;
  return put_index_data;
}
