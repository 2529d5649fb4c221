// CIM_ListenerDestinationSNMP: the PET trap destinations of the LAN channels'
// alert destination tables (type 0), each with the IPv4 or IPv6 address of
// the trap receiver as its Destination.  The entries live in the BMC; see
// LanDestinations.h for what this class shares with
// CIM_ListenerDestinationSMTP.  There is no method, so the class exports no
// invoke function.

#include <string>

#include "LanDestinations.h"

namespace {

using R = ind::lan::R;
namespace lan = ind::lan;

int get_destination(R **out, CMPIString **keys);

constexpr lan::LanClass kLan{lan::Type::kSnmp, "CIM_ListenerDestinationSNMP", "SNMP",
                             "Invalid protocol mentioned in Name property \n", get_destination};

int enumerate_destinations(R **array, int *count, int keys_only) {
  return lan::enumerate(kLan, array, count, keys_only);
}

CMPIStatus create_destination(const CMPIBroker *, CMPIInstanceMI *, const CMPIContext *,
                              const CMPIObjectPath *, const CMPIInstance *, const CMPIResult *);

CMPIStatus modify_destination(const CMPIBroker *b, CMPIInstanceMI *, const CMPIContext *,
                              const CMPIObjectPath *op, const CMPIInstance *inst, const char **,
                              const CMPIResult *) {
  return lan::modify(kLan, b, op, inst);
}

CMPIStatus delete_destination(const CMPIBroker *b, CMPIInstanceMI *, const CMPIContext *,
                              const CMPIObjectPath *op, const CMPIResult *) {
  return lan::remove(kLan, b, op);
}

constexpr cw::ClassSpec<R> kListenerDestinationSNMP{
    .cim_class = kLan.cim_class,
    .keys = ind::kScopedKeys<R>,
    .properties = lan::kProperties,
    .records = {.enumerate_all = enumerate_destinations},
    .overrides = {.create = create_destination,
                  .modify = modify_destination,
                  .remove = delete_destination},
};

int get_destination(R **out, CMPIString **keys) { return cw::Family<kListenerDestinationSNMP>::get(out, keys); }

CMPIStatus create_destination(const CMPIBroker *b, CMPIInstanceMI *, const CMPIContext *,
                              const CMPIObjectPath *op, const CMPIInstance *inst,
                              const CMPIResult *result) {
  std::string created;
  CMPIStatus st = lan::create(kLan, b, op, inst, &created);
  if (st.rc == CMPI_RC_OK) ind::return_created<kListenerDestinationSNMP>(b, op, result, created);
  return st;
}

}  // namespace

CW_EXPORT_CI(ListenerDestinationSNMP, kListenerDestinationSNMP)
CW_EXPORT_MI(ListenerDestinationSNMP, kListenerDestinationSNMP)
CW_EXPORT_DI(ListenerDestinationSNMP, kListenerDestinationSNMP)
CW_EXPORT_GI(ListenerDestinationSNMP, kListenerDestinationSNMP)
CW_EXPORT_EI(ListenerDestinationSNMP, kListenerDestinationSNMP)
CW_EXPORT_EIN(ListenerDestinationSNMP, kListenerDestinationSNMP)
CW_EXPORT_MAKEPATH(ListenerDestinationSNMP, kListenerDestinationSNMP)
CW_EXPORT_MAKEINST(ListenerDestinationSNMP, kListenerDestinationSNMP)
CW_EXPORT_ENUMALL(ListenerDestinationSNMP, kListenerDestinationSNMP)
CW_EXPORT_CLEAN(ListenerDestinationSNMP, kListenerDestinationSNMP)
CW_EXPORT_GET(ListenerDestinationSNMP, kListenerDestinationSNMP)
CW_EXPORT_INSTARRAY(ListenerDestinationSNMP, kListenerDestinationSNMP)

void PH_Fill_ListenerDestinationSNMP(R *record, const char *destination, const char *word) {
  cw::guarded([&] { lan::fill(record, destination, word); }, [] {});
}

int PH_Create_ListenerDestinationSNMPInstance(R **array, int *count, const char *system_name,
                                         const char *destination, const char *name,
                                         const char *word, int keys_only) {
  return cw::guarded(
      [&] {
        return lan::append(kLan, array, count, system_name, destination, name, word, keys_only);
      },
      [] { return -1; });
}

int ValidateConstantKeyPropertiesLDSNMP(const CMPIObjectPath *path) {
  return cw::guarded([&] { return ind::constant_keys_valid(path, kLan.cim_class) ? 0 : -1; },
                     [] { return -1; });
}
