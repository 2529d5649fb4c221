// CIM_DNSGeneralSettingData: the DNS suffix of the BMC, one instance whose
// only suffix is the DNS client's domain name, read live through the DNS
// hooks (nothing is kept in the data store).  Without an explicit domain
// name (its length below 2) the instance has no suffix.
//
// ModifyInstance sets the domain name from the first suffix given; further
// suffixes are ignored, as the BMC has one domain name.  An empty first
// suffix hands the domain name to DHCP.  A change ends with a restart of
// the DNS client.  Unsettable properties a client changed are reported
// after the change has been applied.  Two departures: an InstanceID that
// names no instance is "not found" rather than a success that changed
// nothing, and a first suffix longer than the 63 characters the DNS classes
// show back is refused before anything is written (the BMC keeps the
// name's length in one byte and its text in 256).

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "DnsClient.h"
#include "NetworkRecords.h"
#include "hookgate.h"

struct DNSGeneralSettingDataRecord {
  char InstanceID[64];
  uint16_t AddressOrigin;
  char ElementName[64];
  char *DNSSuffixesToAppend[5];  // owned texts, NULL-ended; only the first is set
};

namespace {

using R = DNSGeneralSettingDataRecord;
namespace dns = net::dns;

constexpr const char *kSuffixes = "DNSSuffixesToAppend";
constexpr const char *kSettable[] = {kSuffixes};
constexpr const char *kFailed = "SetInstance Failed";

// The fill's source is the domain name, or nullptr when the BMC has none
// (no suffix).
void fill_settings(R *r, const void *domain) {
  r->AddressOrigin = 2;
  cw::copy_text(r->ElementName, "Domain Name Server General Settings");
  cw::free_texts(r->DNSSuffixesToAppend);
  if (domain) r->DNSSuffixesToAppend[0] = dns::owned_text(static_cast<const char *>(domain));
}

int enumerate_settings(R **array, int *count, int keys_only) {
  cw::Session session;
  if (!session.open()) return -1;
  DNSDomainSetting_T setting{};
  char domain[64];
  if (CIM_GetDNSDomainSetting(session.get(), &setting) != 0 ||
      !dns::read_domain_name(session.get(), setting, domain))
    return -1;
  R *r = cw::append_records(array, count);
  if (!r) return -1;
  std::snprintf(r->InstanceID, sizeof r->InstanceID, "%s%d", "DNSGeneralSettingData", 1);
  if (keys_only) return 0;
  const char *suffix = setting.DomainNameLen >= 2 ? domain : nullptr;
  fill_settings(r, suffix);
  return suffix && !r->DNSSuffixesToAppend[0] ? -1 : 0;
}

void release_settings(R **array, int count) {
  if (!array) return;
  for (int i = 0; *array && i < count; ++i) cw::free_texts((*array)[i].DNSSuffixesToAppend);
  cw::free_records(array, count);
}

// Whether the enumeration holds the InstanceID: 1, 0, or -1 when it fails.
int holds(const char *id) {
  R *records = nullptr;
  int count = 0;
  int rc = enumerate_settings(&records, &count, 1);
  bool found = false;
  for (int i = 0; rc == 0 && i < count; ++i)
    found = found || std::strcmp(records[i].InstanceID, id) == 0;
  release_settings(&records, count);
  return rc != 0 ? -1 : found ? 1 : 0;
}

CMPIStatus modify(const CMPIBroker *b, CMPIInstanceMI *, const CMPIContext *ctx,
                  const CMPIObjectPath *op, const CMPIInstance *inst, const char **properties,
                  const CMPIResult *) {
  const CMPIInstance *current = dns::current_instance(b, ctx, op, properties);
  const char *id = dns::instance_id(b, op);
  int held = id ? holds(id) : -1;
  if (held < 0) return cw::status(b, CMPI_RC_ERR_FAILED, kFailed);
  if (held == 0) return cw::status(b, CMPI_RC_ERR_NOT_FOUND, "No such DNSGeneralSettingData");

  cw::Session session;
  DNSDomainSetting_T setting{};
  if (!session.open() || CIM_GetDNSDomainSetting(session.get(), &setting) != 0)
    return cw::status(b, CMPI_RC_ERR_FAILED, kFailed);
  DefaultList changed{};
  char message[DNS_MODIFY_MESSAGE_SIZE] = {};
  if (PH_Modify_DNSGeneralSettingData_Condition(inst, current, properties, &changed, message) != 0)
    return cw::status(b, CMPI_RC_ERR_INVALID_PARAMETER, message);

  if (const CMPIData *value = net::changed_value(changed, kSuffixes)) {
    dns::TextList suffixes = dns::text_list(*value);
    if (!suffixes.is_list)
      return cw::status(b, CMPI_RC_ERR_INVALID_PARAMETER,
                        "DNSSuffixesToAppend Parameter is Invalid");
    if (suffixes.items.empty())
      return cw::status(b, CMPI_RC_ERR_INVALID_PARAMETER, "DNSSuffixesToAppend Parameter is NULL");
    std::string domain = suffixes.items[0].value_or("");
    if (domain.size() > dns::kNameMax)
      return cw::status(b, CMPI_RC_ERR_INVALID_PARAMETER,
                        "DNSSuffixesToAppend Parameter is Invalid");
    if (!dns::write_domain(session.get(), setting, domain, true) ||
        CIM_SetDNSRestart(session.get()) != 0)
      return cw::status(b, CMPI_RC_ERR_FAILED, kFailed);
  }
  if (message[0] != '\0') return cw::status(b, CMPI_RC_ERR_INVALID_PARAMETER, message);
  return cw::status(b, CMPI_RC_OK, nullptr);
}

constexpr cw::Key<R> kKeys[] = {cw::key<&R::InstanceID>("InstanceID")};

constexpr cw::Property<R> kProperties[] = {
    cw::uint16<&R::AddressOrigin>("AddressOrigin"),
    cw::text<&R::ElementName>("ElementName"),
    cw::text_list<&R::DNSSuffixesToAppend>(kSuffixes),
};

constexpr cw::ClassSpec<R> kDNSGeneralSettingData{
    .cim_class = "CIM_DNSGeneralSettingData",
    .keys = kKeys,
    .properties = kProperties,
    .records = {.enumerate_all = enumerate_settings,
                .fill = fill_settings,
                .release = release_settings},
    .overrides = {.modify = modify},
};

}  // namespace

CLASS_MODULE(DNSGeneralSettingData, kDNSGeneralSettingData)

int PH_Modify_DNSGeneralSettingData_Condition(const CMPIInstance *new_instance,
                                              const CMPIInstance *current, const char **properties,
                                              DefaultList *changed, char *message) {
  return cw::guarded(
      [&] {
        return dns::modify_condition(new_instance, current, properties, kSettable,
                                     "Invalid property: %s", changed, message);
      },
      [] { return -1; });
}
