// CIM_ListenerDestinationSMTP: the e-mail destinations of the LAN channels'
// alert destination tables (type 6), each naming the BMC user whose address
// receives the alert (Destination "UID:<user id>").  The entries, the
// users and the mail texts live in the BMC; see LanDestinations.h for what
// this class shares with CIM_ListenerDestinationSNMP.  There is no method,
// so the class exports no invoke function.

#include <string>

#include "LanDestinations.h"

namespace {

using R = ind::lan::R;
namespace lan = ind::lan;

int get_destination(R **out, CMPIString **keys);

constexpr lan::LanClass kLan{lan::Type::kSmtp, "CIM_ListenerDestinationSMTP", "SMTP",
                             "Invalid protocol mentioned in  'Name' property \n", get_destination};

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

constexpr cw::ClassSpec<R> kListenerDestinationSMTP{
    .cim_class = kLan.cim_class,
    .keys = ind::kScopedKeys<R>,
    .properties = lan::kProperties,
    .records = {.enumerate_all = enumerate_destinations},
    .overrides = {.create = create_destination,
                  .modify = modify_destination,
                  .remove = delete_destination},
};

int get_destination(R **out, CMPIString **keys) { return cw::Family<kListenerDestinationSMTP>::get(out, keys); }

CMPIStatus create_destination(const CMPIBroker *b, CMPIInstanceMI *, const CMPIContext *,
                              const CMPIObjectPath *op, const CMPIInstance *inst,
                              const CMPIResult *result) {
  std::string created;
  CMPIStatus st = lan::create(kLan, b, op, inst, &created);
  if (st.rc == CMPI_RC_OK) ind::return_created<kListenerDestinationSMTP>(b, op, result, created);
  return st;
}

}  // namespace

CW_EXPORT_CI(ListenerDestinationSMTP, kListenerDestinationSMTP)
CW_EXPORT_MI(ListenerDestinationSMTP, kListenerDestinationSMTP)
CW_EXPORT_DI(ListenerDestinationSMTP, kListenerDestinationSMTP)
CW_EXPORT_GI(ListenerDestinationSMTP, kListenerDestinationSMTP)
CW_EXPORT_EI(ListenerDestinationSMTP, kListenerDestinationSMTP)
CW_EXPORT_EIN(ListenerDestinationSMTP, kListenerDestinationSMTP)
CW_EXPORT_MAKEPATH(ListenerDestinationSMTP, kListenerDestinationSMTP)
CW_EXPORT_MAKEINST(ListenerDestinationSMTP, kListenerDestinationSMTP)
CW_EXPORT_ENUMALL(ListenerDestinationSMTP, kListenerDestinationSMTP)
CW_EXPORT_CLEAN(ListenerDestinationSMTP, kListenerDestinationSMTP)
CW_EXPORT_GET(ListenerDestinationSMTP, kListenerDestinationSMTP)
CW_EXPORT_INSTARRAY(ListenerDestinationSMTP, kListenerDestinationSMTP)

void PH_Fill_ListenerDestinationSMTP(R *record, const char *destination, const char *word) {
  cw::guarded([&] { lan::fill(record, destination, word); }, [] {});
}

int PH_Create_ListenerDestinationSMTPInstance(R **array, int *count, const char *system_name,
                                         const char *destination, const char *name,
                                         const char *word, int keys_only) {
  return cw::guarded(
      [&] {
        return lan::append(kLan, array, count, system_name, destination, name, word, keys_only);
      },
      [] { return -1; });
}

int ValidateConstantKeyPropertiesLD(const CMPIObjectPath *path) {
  return cw::guarded([&] { return ind::constant_keys_valid(path, kLan.cim_class) ? 0 : -1; },
                     [] { return -1; });
}
