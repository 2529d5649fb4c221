// CIM_CLPCapabilities: the one capabilities instance "CLPCapabilities1" of
// the CLP service, built from the configuration the CLP server daemon
// reports (its connection limit, CLP version and SMME address version).
//
// Without a reachable daemon there is no instance: enumerations answer
// none, and a get fails as for any missing instance.  A missing packet
// library, or a failed exchange, fails both.  The two version lists each
// own one text, freed with the records.

#include <cstdlib>
#include <cstring>
#include <utility>

#include "AccessCommon.h"
#include "ClpService.h"

namespace {

struct CLPCapabilitiesRecord {
  char InstanceID[64];
  char ElementName[64];
  uint8_t ElementNameEditSupported;
  uint16_t MaxElementNameLen;
  uint16_t MaxConnections;
  char *CLPVersions[64];          // NULL-ended; owned
  char *SMMEAddressVersions[64];  // NULL-ended; owned
  int32_t RequestedStatesSupported[8];
};
using R = CLPCapabilitiesRecord;

// A list of one text of at most 63 characters; none when it cannot be
// allocated.
void set_one_text(char *(&list)[64], const char *text, std::size_t width) {
  list[0] = static_cast<char *>(std::calloc(1, 64));
  if (list[0]) std::memcpy(list[0], text, ::strnlen(text, width < 64 ? width : 63));
  list[1] = nullptr;
}

void fill(R *r, const void *source) {
  const auto *config = static_cast<const ClpConfig *>(source);
  cw::copy_text(r->ElementName, "Capabilities of Command Line Protocol Service");
  r->ElementNameEditSupported = 0;
  r->MaxElementNameLen = 64;
  cw::set_list(r->RequestedStatesSupported, "2,3");
  if (!config) return;
  r->MaxConnections = config->MaxConnections;
  set_one_text(r->CLPVersions, config->CLPVersion, sizeof config->CLPVersion);
  set_one_text(r->SMMEAddressVersions, config->SMMEAddressVersion,
               sizeof config->SMMEAddressVersion);
}

void release(R **array, int count) {
  if (!array || !*array) return;
  for (int i = 0; i < count; ++i) {
    for (char *&text : (*array)[i].CLPVersions) std::free(std::exchange(text, nullptr));
    for (char *&text : (*array)[i].SMMEAddressVersions) std::free(std::exchange(text, nullptr));
  }
  cw::free_records(array, count);
}

int get_configuration(SmpPacket **reply) {
  *reply = nullptr;
  cw::clp::Exchange exchange;
  auto o = exchange.request<decltype(&SMP_Frame_CLPConfig_Req)>("SMP_Frame_CLPConfig_Req",
                                                                SMP_CONFIG_REPLY, "Key");
  if (o == cw::clp::Outcome::kNotConnected) return -2;
  if (o != cw::clp::Outcome::kReplied) return -1;
  if (!exchange.reply()->data) return -2;
  *reply = exchange.take_reply();
  return 0;
}

int enumerate_all(R **array, int *count, int keys_only) {
  SmpPacket *reply = nullptr;
  int rc = PH_Get_SMCLPData(&reply);
  if (rc == -2) return 0;
  if (rc != 0) return -1;
  R *r = cw::append_records(array, count, 1);
  if (r) {
    cw::copy_text(r->InstanceID, "CLPCapabilities1");
    if (!keys_only) fill(r, reply->data);
  }
  cw::clp::free_reply(reply);
  return r ? 0 : -1;
}

constexpr cw::Key<R> kKeys[] = {cw::key<&R::InstanceID>("InstanceID")};

constexpr cw::Property<R> kProperties[] = {
    cw::text<&R::ElementName>("ElementName"),
    cw::boolean<&R::ElementNameEditSupported>("ElementNameEditSupported"),
    cw::uint16_list<&R::RequestedStatesSupported>("RequestedStatesSupported"),
    cw::uint16<&R::MaxConnections>("MaxConnections"),
    cw::custom<R, mgmt::publish_max_element_name_len<R>>("MaxElementNameLen"),
    mgmt::string_list<&R::CLPVersions>("CLPVersions"),
    mgmt::string_list<&R::SMMEAddressVersions>("SMMEAddressVersions"),
};

constexpr cw::ClassSpec<R> kClpCapabilities{
    .cim_class = "CIM_CLPCapabilities",
    .keys = kKeys,
    .properties = kProperties,
    .records = {.enumerate_all = enumerate_all, .fill = fill, .release = release},
};

}  // namespace

CLASS_MODULE(CLPCapabilities, kClpCapabilities)

int PH_Get_SMCLPData(SmpPacket **reply) {
  if (!reply) return -1;
  return cw::guarded([&] { return get_configuration(reply); }, [] { return -1; });
}
