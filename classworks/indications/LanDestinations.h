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
  const char *word;             // "SMTP" or "SNMP"
  const char *invalid_protocol;  // the refusal of a Name with another word
  int (*get)(R **, CMPIString **);  // the class's get, by its four keys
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

// The create, modify and delete handlers; a create answers the created
// destination's path through the result.
CMPIStatus create(const LanClass &c, const CMPIBroker *b, const CMPIObjectPath *op,
                  const CMPIInstance *inst, std::string *created);
CMPIStatus modify(const LanClass &c, const CMPIBroker *b, const CMPIObjectPath *op,
                  const CMPIInstance *inst);
CMPIStatus remove(const LanClass &c, const CMPIBroker *b, const CMPIObjectPath *op);

// The properties both classes publish.
constexpr cw::Property<R> kProperties[] = {
    cw::uint16<&R::PersistenceType>("PersistenceType"),
    cw::uint16<&R::Protocol>("Protocol"),
    cw::text<&R::ElementName>("ElementName"),
    cw::text<&R::Destination>("Destination"),
};

}  // namespace ind::lan

#endif  // INDICATIONS_LANDESTINATIONS_H
