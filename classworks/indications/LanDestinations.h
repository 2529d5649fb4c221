// The LAN alert destinations behind CIM_ListenerDestinationSMTP (e-mail to
// a BMC user, destination type 6) and CIM_ListenerDestinationSNMP (PET
// trap to an IPv4 or IPv6 address, type 0).  Each LAN channel has one
// table of destinations shared by both classes; an entry belongs to the
// class its type names.  Nothing is kept in the store: every request reads
// the live tables over IPMI.
//
// Names are "<SMTP|SNMP>:<channel, two hex digits>:<index 1-15>".

#ifndef INDICATIONS_LANDESTINATIONS_H
#define INDICATIONS_LANDESTINATIONS_H

#include <optional>
#include <string>

#include "Indications.h"

namespace ind::lan {

using R = ListenerDestinationLanRecord;

enum class Type { kSmtp, kSnmp };

// What tells the two classes apart.
struct LanClass {
  Type type;
  const char *cim_class;
  const char *word;              // "SMTP" or "SNMP"
  const char *invalid_protocol;  // the refusal of a Name with another word
};

// The channel and index of a destination's Name.
struct Place {
  std::string word;
  int channel = 0;
  int index = 0;
};
std::optional<Place> place_of(std::string_view name);
std::string name_of(const char *word, int channel, int index);

// Writes the non-key fields of a record.
void fill(R *r, const char *destination, const char *word);

// Appends the class's destinations of every LAN channel.
int enumerate(const LanClass &c, R **array, int *count, int keys_only);

// Appends one record (see IndicationRecords.h).
int append(const LanClass &c, R **array, int *count, const char *system_name,
           const char *destination, const char *name, const char *word, int keys_only);

// The create, modify and delete handlers.  A create hands the Name of the
// destination it made to *created; modify and delete find the destination
// with the class's get.
using GetFn = int (*)(R **, CMPIString **);
CMPIStatus create(const LanClass &c, const CMPIBroker *b, const CMPIObjectPath *op,
                  const CMPIInstance *inst, std::string *created);
CMPIStatus modify(const LanClass &c, GetFn get, const CMPIBroker *b, const CMPIObjectPath *op,
                  const CMPIInstance *inst);
CMPIStatus remove(const LanClass &c, GetFn get, const CMPIBroker *b, const CMPIObjectPath *op);

// The properties both classes publish.
constexpr cw::Property<R> kProperties[] = {
    cw::uint16<&R::PersistenceType>("PersistenceType"),
    cw::uint16<&R::Protocol>("Protocol"),
    cw::text<&R::ElementName>("ElementName"),
    cw::text<&R::Destination>("Destination"),
};

// The class module of one of the two classes: its descriptor and
// handlers, made from its LanClass.
template <const LanClass &C>
struct Module {
  static int enumerate_all(R **array, int *count, int keys_only) {
    return enumerate(C, array, count, keys_only);
  }
  static CMPIStatus create_instance(const CMPIBroker *b, CMPIInstanceMI *, const CMPIContext *,
                                    const CMPIObjectPath *op, const CMPIInstance *inst,
                                    const CMPIResult *result);
  static CMPIStatus modify_instance(const CMPIBroker *b, CMPIInstanceMI *, const CMPIContext *,
                                    const CMPIObjectPath *op, const CMPIInstance *inst,
                                    const char **, const CMPIResult *);
  static CMPIStatus delete_instance(const CMPIBroker *b, CMPIInstanceMI *, const CMPIContext *,
                                    const CMPIObjectPath *op, const CMPIResult *);

  static constexpr cw::ClassSpec<R> kSpec{
      .cim_class = C.cim_class,
      .keys = cw::scoped_keys<R>,
      .properties = kProperties,
      .records = {.enumerate_all = enumerate_all},
      .overrides = {.create = create_instance,
                    .modify = modify_instance,
                    .remove = delete_instance},
  };
};

template <const LanClass &C>
CMPIStatus Module<C>::create_instance(const CMPIBroker *b, CMPIInstanceMI *, const CMPIContext *,
                                      const CMPIObjectPath *op, const CMPIInstance *inst,
                                      const CMPIResult *result) {
  std::string created;
  CMPIStatus st = create(C, b, op, inst, &created);
  if (st.rc == CMPI_RC_OK) return_created<kSpec>(b, op, result, created);
  return st;
}

template <const LanClass &C>
CMPIStatus Module<C>::modify_instance(const CMPIBroker *b, CMPIInstanceMI *, const CMPIContext *,
                                      const CMPIObjectPath *op, const CMPIInstance *inst,
                                      const char **, const CMPIResult *) {
  return modify(C, cw::Family<kSpec>::get, b, op, inst);
}

template <const LanClass &C>
CMPIStatus Module<C>::delete_instance(const CMPIBroker *b, CMPIInstanceMI *, const CMPIContext *,
                                      const CMPIObjectPath *op, const CMPIResult *) {
  return remove(C, cw::Family<kSpec>::get, b, op);
}

}  // namespace ind::lan

// Exports the family of one of the two classes (without invoke, and with
// the class's own fill and record builder) and its constant-key check.
#define LAN_DESTINATION_MODULE(X, C, KEY_CHECK)                                              \
  CW_EXPORT_CI(X, ind::lan::Module<C>::kSpec)                                                \
  CW_EXPORT_MI(X, ind::lan::Module<C>::kSpec)                                                \
  CW_EXPORT_DI(X, ind::lan::Module<C>::kSpec)                                                \
  CW_EXPORT_GI(X, ind::lan::Module<C>::kSpec)                                                \
  CW_EXPORT_EI(X, ind::lan::Module<C>::kSpec)                                                \
  CW_EXPORT_EIN(X, ind::lan::Module<C>::kSpec)                                               \
  CW_EXPORT_MAKEPATH(X, ind::lan::Module<C>::kSpec)                                          \
  CW_EXPORT_MAKEINST(X, ind::lan::Module<C>::kSpec)                                          \
  CW_EXPORT_ENUMALL(X, ind::lan::Module<C>::kSpec)                                           \
  CW_EXPORT_CLEAN(X, ind::lan::Module<C>::kSpec)                                             \
  CW_EXPORT_GET(X, ind::lan::Module<C>::kSpec)                                               \
  CW_EXPORT_INSTARRAY(X, ind::lan::Module<C>::kSpec)                                         \
  extern "C" BMC_EXPORT void PH_Fill_##X(ind::lan::R *record, const char *destination,       \
                                         const char *word) {                                 \
    cw::guarded([&] { ind::lan::fill(record, destination, word); }, [] {});                  \
  }                                                                                          \
  extern "C" BMC_EXPORT int PH_Create_##X##Instance(                                         \
      ind::lan::R **array, int *count, const char *system_name, const char *destination,     \
      const char *name, const char *word, int keys_only) {                                   \
    return cw::guarded(                                                                      \
        [&] {                                                                                \
          return ind::lan::append(C, array, count, system_name, destination, name, word,     \
                                  keys_only);                                                \
        },                                                                                   \
        [] { return -1; });                                                                  \
  }                                                                                          \
  extern "C" BMC_EXPORT int KEY_CHECK(const CMPIObjectPath *path) {                          \
    return cw::guarded([&] { return ind::constant_keys_valid(path, C.cim_class) ? 0 : -1; }, \
                       [] { return -1; });                                                   \
  }

#endif  // INDICATIONS_LANDESTINATIONS_H
