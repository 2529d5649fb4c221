// CIM_StaticIPAssignmentSettingData: the one pending static IP
// configuration, the store row (identifier "1") that a client edits with
// ModifyInstance and the IP configuration service applies to a LAN channel
// and then deletes.  When the store has no row the enumeration writes one
// of default values (0.0.0.0 and ::, IPv6AddressType 2) first.
//
// ModifyInstance takes the changed settable properties in a fixed order,
// checks each and stores the whole record after each accepted value, so a
// refused value leaves the ones accepted before it written.  The store has
// no replacement in one step: each write deletes the row and inserts the
// new one, and when the insert fails the previous row is put back, so a
// failed write leaves the row as it was rather than no row at all.

#include <arpa/inet.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "Network.h"
#include "NetworkRecords.h"

namespace {

using R = StaticIPAssignmentSettingDataRecord;
using Row = static_ip_assignment_settingdata;

}  // namespace

extern "C" {
BMC_EXPORT int PH_Get_StaticIPAssignmentSettingData(R **out, CMPIString **keys);
BMC_EXPORT void PH_Clean_StaticIPAssignmentSettingData(R **array);
}

namespace {

constexpr const char *kSettable[] = {"IPv4Address",        "SubnetMask",
                                     "GatewayIPv4Address", "IPv6Address",
                                     "IPv6AddressType",    "IPv6SubnetPrefixLength",
                                     "GatewayIPv6Address"};
constexpr std::size_t kMessageSize = 512;

void fill_setting(R *r, const void *source) {
  const auto &row = *static_cast<const Row *>(source);
  r->AddressOrigin = 3;
  cw::copy_text(r->ElementName, "Static IP Configuration");
  cw::copy_text(r->IPv4Address, row.ipv4_address);
  cw::copy_text(r->SubnetMask, row.ipv4_subnet_mask);
  cw::copy_text(r->GatewayIPv4Address, row.ipv4_gateway);
  cw::copy_text(r->IPv6Address, row.ipv6_address);
  r->IPv6AddressType = row.ipv6_address_type;
  r->IPv6SubnetPrefixLength = row.ipv6_prefix_length;
  cw::copy_text(r->GatewayIPv6Address, row.ipv6_gateway);
}

// The rows, the default row written first when there is none.
int read_rows(DBHandle handle, int *n, Row **rows) {
  if (db_get_all_static_ip_assignment_settingdata(handle, n, rows) != 0) return -1;
  if (*n > 0) return 0;
  std::free(*rows);
  *rows = nullptr;
  if (InitializeStaticIPTable(handle) != 0) return -1;
  return db_get_all_static_ip_assignment_settingdata(handle, n, rows) == 0 ? 0 : -1;
}

int enumerate_settings(R **array, int *count, int keys_only) {
  return net::append_store_rows<R, Row>(array, count, read_rows, [&](R &r, const Row &row, int n) {
    std::snprintf(r.InstanceID, sizeof r.InstanceID, "StaticIPAssignmentSettingData%d", n);
    if (!keys_only) fill_setting(&r, &row);
  });
}

// ---- ModifyInstance ----------------------------------------------------------

// The text of a string value; nullptr for a null or any other value.
const char *string_value_chars(const CMPIData &d) {
  if ((d.state & CMPI_nullValue) || d.type != CMPI_string || !d.value.string) return nullptr;
  return CMGetCharPtr(d.value.string);
}

bool is_ipv6(const char *text) {
  unsigned char bytes[16];
  return text && inet_pton(AF_INET6, text, bytes) == 1;
}

bool is_uint16(const CMPIData &d) { return !(d.state & CMPI_nullValue) && d.type == CMPI_uint16; }

// Takes one checked value into the record; false when it is refused.
bool take(std::string_view name, const CMPIData &d, R &r) {
  const char *text = string_value_chars(d);
  auto take_ipv4 = [&](char(&field)[64]) {
    if (!text || IsValidIP(text) != 0) return false;
    cw::copy_text(field, text);
    return true;
  };
  auto take_ipv6 = [&](char(&field)[64]) {
    if (!is_ipv6(text)) return false;
    cw::copy_text(field, text);
    return true;
  };
  if (name == "IPv4Address") return take_ipv4(r.IPv4Address);
  if (name == "SubnetMask") return take_ipv4(r.SubnetMask);
  if (name == "GatewayIPv4Address") return take_ipv4(r.GatewayIPv4Address);
  if (name == "IPv6Address") return take_ipv6(r.IPv6Address);
  if (name == "GatewayIPv6Address") return take_ipv6(r.GatewayIPv6Address);
  if (name == "IPv6AddressType") {
    if (!is_uint16(d) || d.value.uint16 != 6) return false;
    r.IPv6AddressType = d.value.uint16;
    return true;
  }
  if (name == "IPv6SubnetPrefixLength") {
    if (!is_uint16(d) || d.value.uint16 > 128) return false;
    r.IPv6SubnetPrefixLength = d.value.uint16;
    return true;
  }
  return false;
}

// Replaces the stored row by the record's values: deletes the row, inserts
// the new one and, when the insert fails, puts the deleted row back.  false
// when the new values are not stored.
bool replace_row(DBHandle handle, const R &r) {
  Row *rows = nullptr;
  int n = 0;
  if (db_get_all_static_ip_assignment_settingdata(handle, &n, &rows) != 0) return false;
  const bool had = n > 0 && rows;
  const Row previous = had ? rows[0] : Row{};
  std::free(rows);
  if (had && db_delete_static_ip(handle) != 0) return false;
  if (UpdateStaticIPTable(handle, r.IPv4Address, r.SubnetMask, r.GatewayIPv4Address, r.IPv6Address,
                          r.IPv6AddressType, r.IPv6SubnetPrefixLength, r.GatewayIPv6Address) == 0)
    return true;
  if (had) db_set_static_ip_assignment_settingdata(handle, &previous);
  return false;
}

CMPIStatus modify(const CMPIBroker *b, CMPIInstanceMI *, const CMPIContext *ctx,
                  const CMPIObjectPath *op, const CMPIInstance *inst, const char **properties,
                  const CMPIResult *) {
  const CMPIInstance *current = nullptr;
  if (!properties) current = b->bft->getInstance(b, ctx, op, nullptr, nullptr);
  const char *key_names[] = {"InstanceID"};
  CMPIString *keys[1] = {};
  CMPIStatus st{CMPI_RC_OK, nullptr};
  R *record = nullptr;
  if (CheckForValidObjectPath(b, op, key_names, keys, 1, &st) != 0 ||
      PH_Get_StaticIPAssignmentSettingData(&record, keys) != 0 || !record)
    return cw::status(b, CMPI_RC_ERR_FAILED, "CIM_ERR_NOT_SUPPORTED");

  char message[kMessageSize] = {};
  DefaultList changed{};
  CMPIStatus answer{CMPI_RC_OK, nullptr};
  if (SIPASD_Modify_Condition(inst, current, properties, &changed, message) != 0) {
    answer =
        cw::status(b, CMPI_RC_ERR_FAILED, "Invalid parameter or Invalid Property(Not Settable)");
  } else {
    cw::Store store;
    for (const char *name : kSettable) {
      if (!net::changed_value(changed, name)) continue;
      if (!store.open() || SetProperty(store.get(), inst, name, record, message) != 0) {
        answer = cw::status(b, CMPI_RC_ERR_FAILED, message);
        break;
      }
    }
    if (answer.rc == CMPI_RC_OK && message[0] != '\0')
      answer = cw::status(b, CMPI_RC_ERR_INVALID_PARAMETER, message);
  }
  PH_Clean_StaticIPAssignmentSettingData(&record);
  return answer;
}

constexpr cw::Key<R> kKeys[] = {cw::key<&R::InstanceID>("InstanceID")};

constexpr cw::Property<R> kProperties[] = {
    cw::uint16<&R::AddressOrigin>("AddressOrigin"),
    cw::text<&R::ElementName>("ElementName"),
    cw::text<&R::IPv4Address>("IPv4Address"),
    cw::text<&R::SubnetMask>("SubnetMask"),
    cw::text<&R::GatewayIPv4Address>("GatewayIPv4Address"),
    cw::text<&R::IPv6Address>("IPv6Address"),
    cw::uint16<&R::IPv6AddressType>("IPv6AddressType"),
    cw::uint16<&R::IPv6SubnetPrefixLength>("IPv6SubnetPrefixLength"),
    cw::text<&R::GatewayIPv6Address>("GatewayIPv6Address"),
};

constexpr cw::ClassSpec<R> kStaticIPAssignmentSettingData{
    .cim_class = "CIM_StaticIPAssignmentSettingData",
    .keys = kKeys,
    .properties = kProperties,
    .records = {.enumerate_all = enumerate_settings, .fill = fill_setting},
    .overrides = {.modify = modify},
};

}  // namespace

CLASS_MODULE(StaticIPAssignmentSettingData, kStaticIPAssignmentSettingData)

int InitializeStaticIPTable(DBHandle handle) {
  Row row{};
  cw::copy_text(row.identifier, "1");
  cw::copy_text(row.ipv4_address, "0.0.0.0");
  cw::copy_text(row.ipv4_gateway, "0.0.0.0");
  cw::copy_text(row.ipv4_subnet_mask, "0.0.0.0");
  cw::copy_text(row.ipv6_address, "::");
  row.ipv6_address_type = 2;
  row.ipv6_prefix_length = 0;
  cw::copy_text(row.ipv6_gateway, "::");
  return db_init_static_ip_assignment_settingdata(handle, &row) == 0 ? 0 : -1;
}

int UpdateStaticIPTable(DBHandle handle, const char *ipv4_address, const char *mask,
                        const char *gateway, const char *ipv6_address, int ipv6_address_type,
                        int prefix_length, const char *ipv6_gateway) {
  if (!ipv4_address || !mask || !gateway || !ipv6_address || !ipv6_gateway) return -1;
  Row row{};
  cw::copy_text(row.identifier, "1");
  cw::copy_text(row.ipv4_address, ipv4_address);
  cw::copy_text(row.ipv4_gateway, gateway);
  cw::copy_text(row.ipv4_subnet_mask, mask);
  cw::copy_text(row.ipv6_address, ipv6_address);
  row.ipv6_address_type = ipv6_address_type;
  row.ipv6_prefix_length = prefix_length;
  cw::copy_text(row.ipv6_gateway, ipv6_gateway);
  return db_set_static_ip_assignment_settingdata(handle, &row) == 0 ? 0 : -1;
}

int SIPASD_Modify_Condition(const CMPIInstance *new_instance, const CMPIInstance *current,
                            const char **properties, DefaultList *changed, char *message) {
  if (!changed || !message) return -1;
  DefaultList settable{};
  int n = 0;
  for (const char *name : kSettable) AddTo_DefaultList(&settable, name, n++);
  settable.count = n;
  char refused[REFUSED_PROPERTIES_SIZE] = {};
  if (getModifiableProperties(new_instance, current, properties, &settable, changed, refused) != 0)
    return -1;
  if (refused[0] != '\0')
    std::snprintf(message, kMessageSize, "Invalid Property(s): %.490s", refused);
  return 0;
}

int SetProperty(DBHandle handle, const CMPIInstance *new_instance, const char *name, R *record,
                char *message) {
  if (!new_instance || !name || !record || !message) return -1;
  CMPIStatus rc{CMPI_RC_OK, nullptr};
  CMPIData d = CMGetProperty(new_instance, name, &rc);
  if (rc.rc != CMPI_RC_OK || (d.state & CMPI_nullValue)) return -1;
  R updated = *record;
  if (!take(name, d, updated)) {
    std::snprintf(message, kMessageSize, "%s Parameter is Invalid", name);
    return -1;
  }
  if (!replace_row(handle, updated)) {
    std::snprintf(message, kMessageSize, "Unable to store the %s of StaticIPAssignmentSettingData",
                  name);
    return -1;
  }
  *record = updated;
  return 0;
}
