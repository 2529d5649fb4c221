// The LAN alert destinations of the SMTP and SNMP listener classes (see
// LanDestinations.h).
//
// Where these classes are stricter than the family's plain form: the LAN
// list must be readable (a failed read is no empty list); a create refuses
// a path that names another destination than its instance; an e-mail
// destination names a user 1-255 ("UID:0" and a missing or wider number
// are refused, never taken as "nothing to do"); a trap address of all
// zeros is refused in any spelling; a create writes the destination's data
// before its type, so a refused write leaves the entry as it was; a trap
// address written in one family clears the other, so the address shown is
// always the one in use; and a trap receiver where the BMC may not send
// alerts (alertdest.h) is refused with a message that gives the reason.

#include "LanDestinations.h"

#include <arpa/inet.h>

#include <cctype>
#include <charconv>
#include <cstdio>
#include <cstring>

#include "ScopedAccess.h"
#include "hookgate.h"

namespace ind::lan {
namespace {

constexpr int kTimeout = 30;
constexpr int kTypeTrap = 0;
constexpr int kTypeEmail = 6;
constexpr int kMaxIndex = LIBIPMI_MAX_LAN_DESTINATIONS;
constexpr const char *kSubject = "Alert Event Occurred";
constexpr const char *kMessage = "Following event occurred in the BMC";

constexpr const char *kKeysMissing = "Key Properties missing";
constexpr const char *kNameFormat =
    "Name Format Error / Index threshold error - Check the requested Name \n";
constexpr const char *kActive = "Requested Destination Index already active\n";
constexpr const char *kEmailFormat = "Invalid Destination format for SMTP \n";
constexpr const char *kInvalidAddress = "Invalid Destination Address\n";
constexpr const char *kCreateFailed = "Create Instance Failed";
constexpr const char *kSetFailed = "SetInstance Failed";
constexpr const char *kDeleteFailed = "Delete Instance Failed";

// Both tables of one channel.
struct Tables {
  LanDestType_T types[kMaxIndex] = {};
  LanDestAddr_T addresses[kMaxIndex] = {};
  uint8_t count = 0;
  bool read(IPMISession *s, int channel) {
    return CIM_GetLANDestinationType_AddrTable(s, types, addresses, &count, channel, kTimeout) == 0;
  }
  int entries() const { return count < kMaxIndex ? count : kMaxIndex; }
};

int type_of(const LanDestType_T &t) { return t.DestType & 0x07; }

bool all_zero(const uint8_t *bytes, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i)
    if (bytes[i]) return false;
  return true;
}

// A trap receiver's address.
struct Address {
  bool ipv6 = false;
  uint8_t bytes[16] = {};
  bool zero() const { return all_zero(bytes, ipv6 ? 16 : 4); }
};

std::optional<Address> address_of(const std::string &text) {
  Address a;
  if (inet_pton(AF_INET, text.c_str(), a.bytes) == 1) return a;
  a.ipv6 = true;
  if (inet_pton(AF_INET6, text.c_str(), a.bytes) == 1) return a;
  return std::nullopt;
}

// A trap receiver's address the BMC may send to: nothing, with *st the
// refusal (an invalid address, or `failure` when the BMC's own addresses
// cannot be read), otherwise.
std::optional<Address> trap_receiver(const CMPIBroker *b, const std::string &name,
                                     const std::string &text, const char *failure, CMPIStatus *st) {
  std::optional<Address> a = address_of(text);
  if (a && a->zero()) {
    *st = failed(b, kInvalidAddress);
    return std::nullopt;
  }
  if (!a) {
    *st = failed(b, failure);
    return std::nullopt;
  }
  if (alertdest::Verdict v = alertdest::judge_trap_receiver(text); !v.allowed()) {
    *st = not_taken(b, name, v, CMPI_RC_ERR_FAILED, failure);
    return std::nullopt;
  }
  return a;
}

// The user id of "UID:<1-255>".
std::optional<uint8_t> user_of(std::string_view destination) {
  constexpr std::string_view kPrefix = "UID:";
  if (destination.substr(0, kPrefix.size()) != kPrefix) return std::nullopt;
  std::string_view digits = destination.substr(kPrefix.size());
  unsigned id = 0;
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), id);
  if (digits.empty() || ec != std::errc() || end != digits.data() + digits.size() || id < 1 ||
      id > 255)
    return std::nullopt;
  return static_cast<uint8_t>(id);
}

// The trap address of table entry i (1-based): IPv4 when its address entry
// is in use, else IPv6 when that is in use; nothing for neither or for the
// IPv4 address 0.0.0.0.  False when the IPv6 address cannot be read.
bool trap_address(IPMISession *s, int channel, const Tables &t, int i,
                  std::optional<std::string> *out) {
  char text[INET6_ADDRSTRLEN] = {};
  const LanDestAddr_T &v4 = t.addresses[i - 1];
  *out = std::nullopt;
  if (v4.SetSelector != 0) {
    if (inet_ntop(AF_INET, v4.IPAddr, text, sizeof text) && std::strcmp(text, "0.0.0.0") != 0)
      *out = text;
    return true;
  }
  LanDestV6Addr_T v6{};
  if (CIM_GetLANDestinationV6Address(s, static_cast<uint8_t>(channel), static_cast<uint8_t>(i), &v6,
                                     kTimeout) != 0)
    return false;
  if (v6.SetSelector != 0 && inet_ntop(AF_INET6, v6.IPv6Addr, text, sizeof text)) *out = text;
  return true;
}

// Whether entry `index` is already an active destination of the creating
// class (`type`): an e-mail entry, or the first trap entry of that index
// with an address of either family.  An entry of the other class is no
// obstacle: the create turns it into one of its own.
std::optional<bool> active(IPMISession *s, int channel, const Tables &t, int index, int type) {
  for (int i = 1; i <= t.entries(); ++i) {
    if (t.types[i - 1].SetSelector != index || type_of(t.types[i - 1]) != type) continue;
    if (type == kTypeEmail) return true;
    if (!all_zero(t.addresses[i - 1].IPAddr, 4)) return true;
    LanDestV6Addr_T v6{};
    if (CIM_GetLANDestinationV6Address(s, static_cast<uint8_t>(channel),
                                       static_cast<uint8_t>(index), &v6, kTimeout) != 0)
      return std::nullopt;
    return !all_zero(v6.IPv6Addr, 16);
  }
  return false;
}

// Writes a trap address and clears the other family's.
bool write_address(IPMISession *s, int channel, int index, const Address &a) {
  const uint8_t none[16] = {};
  auto ch = static_cast<uint8_t>(channel);
  auto ix = static_cast<uint8_t>(index);
  return CIM_SetLANDestinationAddress(s, ch, ix, LIBIPMI_DEST_ADDR_IPV4, a.ipv6 ? none : a.bytes,
                                      kTimeout) == 0 &&
         CIM_SetLANDestinationV6Address(s, ch, ix, LIBIPMI_DEST_ADDR_IPV6, a.ipv6 ? a.bytes : none,
                                        kTimeout) == 0;
}

bool write_email(IPMISession *s, int channel, int index, uint8_t user) {
  char subject[64] = {}, message[256] = {};
  std::snprintf(subject, sizeof subject, "%s", kSubject);
  std::snprintf(message, sizeof message, "%s", kMessage);
  return CIM_ZOQSetEmailDest(s, static_cast<uint8_t>(index), user, subject, message, channel,
                             kTimeout) == 0;
}

// The Name of the destination a modify or delete names, or the status.
std::optional<std::string> existing(GetFn get, const CMPIBroker *b, const CMPIObjectPath *op,
                                    CMPIStatus *st) {
  std::optional<KeyValues> keys = scoped_keys(b, op);
  if (!keys) {
    *st = failed(b, kKeysMissing);
    return std::nullopt;
  }
  R *record = nullptr;
  if (get(&record, keys->values) != 0 || !record) {
    *st = failed(b, "Given instance does not exist");
    return std::nullopt;
  }
  std::string name = record->Name;
  std::free(record);
  return name;
}

}  // namespace

// The word is the Name's first four characters and a ':' follows it, so a
// shorter or longer word is a format error, not another protocol.
std::optional<Place> place_of(std::string_view name) {
  constexpr std::size_t kWord = 4;
  if (name.size() <= kWord || name[kWord] != ':') return std::nullopt;
  Place p;
  p.word = std::string(name.substr(0, kWord));
  for (char ch : p.word)
    if (std::isspace(static_cast<unsigned char>(ch))) return std::nullopt;
  std::string_view rest = name.substr(kWord + 1);
  std::size_t second = rest.find(':');
  if (second == std::string_view::npos || second == 0 || second > 2) return std::nullopt;
  auto [ce, cec] = std::from_chars(rest.data(), rest.data() + second, p.channel, 16);
  if (cec != std::errc() || ce != rest.data() + second) return std::nullopt;
  std::string_view index = rest.substr(second + 1);
  auto [ie, iec] = std::from_chars(index.data(), index.data() + index.size(), p.index);
  if (index.empty() || iec != std::errc() || ie != index.data() + index.size() || p.index < 1 ||
      p.index > kMaxIndex)
    return std::nullopt;
  return p;
}

std::string name_of(const char *word, int channel, int index) {
  char name[32];
  std::snprintf(name, sizeof name, "%s:%02x:%d", word, channel, index);
  return name;
}

void fill(R *r, const char *destination, const char *word) {
  if (!r || !destination || !word) return;
  std::string element = std::string(word) + " LAN Listener Destination";
  cw::copy_text(r->ElementName, element.c_str());
  cw::copy_text(r->Destination, destination);
  cw::copy_text(r->ProtocolWord, word);
  r->Protocol = 1;
  r->PersistenceType = 3;
}

int append(const LanClass &c, R **array, int *count, const char *system_name,
           const char *destination, const char *name, const char *word, int keys_only) {
  if (!system_name || !destination || !name || !word) return drop_records(array, count);
  R *r = append_record(array, count);
  if (!r) return -1;
  set_scoped_keys(*r, c.cim_class, system_name, name);
  if (!keys_only) fill(r, destination, word);
  return 0;
}

int enumerate(const LanClass &c, R **array, int *count, int keys_only) {
  cw::Session session;
  std::optional<std::string> system = system_name();
  uint8_t interfaces = 0;
  uint8_t indexes[LIBIPMI_MAX_LAN_INTERFACES] = {};
  if (!session.open() || !system ||
      CIM_GetLANCount(session.get(), &interfaces, indexes, kTimeout) != 0)
    return drop_records(array, count);
  IPMISession *s = session.get();
  for (int k = 0; k < interfaces && k < LIBIPMI_MAX_LAN_INTERFACES; ++k) {
    uint8_t channel = 0;
    Tables t;
    if (CIM_GetChannelNum(s, indexes[k], &channel, kTimeout) != 0 || !t.read(s, channel))
      return drop_records(array, count);
    for (int i = 1; i <= t.entries(); ++i) {
      if (t.types[i - 1].SetSelector == 0) continue;
      std::optional<std::string> destination;
      int type = type_of(t.types[i - 1]);
      if (c.type == Type::kSmtp && type == kTypeEmail) {
        uint8_t user = 0;
        char subject[LIBIPMI_EMAIL_TEXT_SIZE], message[LIBIPMI_EMAIL_TEXT_SIZE];
        if (CIM_ZOQGetEmailDest(s, static_cast<uint8_t>(i), &user, subject, message, channel,
                                kTimeout) != 0)
          return drop_records(array, count);
        destination = "UID:" + std::to_string(user);
      } else if (c.type == Type::kSnmp && type == kTypeTrap) {
        if (!trap_address(s, channel, t, i, &destination)) return drop_records(array, count);
      }
      if (!destination) continue;
      std::string name = name_of(c.word, channel, i);
      if (append(c, array, count, system->c_str(), destination->c_str(), name.c_str(), c.word,
                 keys_only) != 0)
        return -1;
    }
  }
  return 0;
}

CMPIStatus create(const LanClass &c, const CMPIBroker *b, const CMPIObjectPath *op,
                  const CMPIInstance *inst, std::string *created) {
  if (!scoped_keys(b, op)) return failed(b, kKeysMissing);
  if (!constant_keys_valid(op, c.cim_class))
    return invalid(
        b, "Invalid Key Properties : Only 'Name' prop is variable, refer other instances of LD");
  std::optional<std::string> name = text_property(inst, "Name");
  if (!name) return failed(b, "Required Name property");
  std::optional<std::string> destination = text_property(inst, "Destination");
  if (!destination || destination->empty()) return failed(b, "Required Destination property");
  if (!path_names(op, *name)) return invalid(b, kNameMismatch);
  std::optional<Place> place = place_of(*name);
  if (!place) return failed(b, kNameFormat);
  if (place->word != c.word) return invalid(b, c.invalid_protocol);

  cw::Session session;
  Tables t;
  if (!session.open() || !t.read(session.get(), place->channel)) return failed(b, kCreateFailed);
  std::optional<bool> in_use = active(session.get(), place->channel, t, place->index,
                                      c.type == Type::kSmtp ? kTypeEmail : kTypeTrap);
  if (!in_use) return failed(b, kCreateFailed);
  if (*in_use) return failed(b, kActive);

  IPMISession *s = session.get();
  auto channel = static_cast<uint8_t>(place->channel);
  auto index = static_cast<uint8_t>(place->index);
  if (c.type == Type::kSmtp) {
    std::optional<uint8_t> user = user_of(*destination);
    if (!user) return failed(b, kEmailFormat);
    if (!write_email(s, channel, index, *user) ||
        CIM_SetLANDestinationType(s, channel, index, kTypeEmail, kTimeout) != 0)
      return failed(b, kCreateFailed);
  } else {
    CMPIStatus refusal = ok();
    std::optional<Address> address = trap_receiver(b, *name, *destination, kCreateFailed, &refusal);
    if (!address) return refusal;
    if (!write_address(s, channel, index, *address) ||
        CIM_SetLANDestinationType(s, channel, index, kTypeTrap, kTimeout) != 0)
      return failed(b, kCreateFailed);
  }
  *created = name_of(c.word, place->channel, place->index);
  return ok();
}

// Only the Destination is taken from the modified instance; the type stays.
CMPIStatus modify(const LanClass &c, GetFn get, const CMPIBroker *b, const CMPIObjectPath *op,
                  const CMPIInstance *inst) {
  CMPIStatus st = ok();
  std::optional<std::string> name = existing(get, b, op, &st);
  if (!name) return st;
  std::optional<std::string> destination = text_property(inst, "Destination");
  if (!destination || destination->empty()) return failed(b, "Required Destination property");
  std::optional<Place> place = place_of(*name);
  if (!place) return failed(b, kNameFormat);
  cw::Session session;
  if (!session.open()) return failed(b, kSetFailed);
  if (c.type == Type::kSmtp) {
    std::optional<uint8_t> user = user_of(*destination);
    if (!user) return failed(b, kEmailFormat);
    if (!write_email(session.get(), place->channel, place->index, *user))
      return failed(b, kSetFailed);
    return ok();
  }
  std::optional<Address> address = trap_receiver(b, *name, *destination, kSetFailed, &st);
  if (!address) return st;
  if (!write_address(session.get(), place->channel, place->index, *address))
    return failed(b, kSetFailed);
  return ok();
}

CMPIStatus remove(const LanClass &c, GetFn get, const CMPIBroker *b, const CMPIObjectPath *op) {
  CMPIStatus st = ok();
  std::optional<std::string> name = existing(get, b, op, &st);
  if (!name) return st;
  std::optional<Place> place = place_of(*name);
  if (!place) return failed(b, kNameFormat);
  cw::Session session;
  if (!session.open()) return failed(b, kDeleteFailed);
  IPMISession *s = session.get();
  auto channel = static_cast<uint8_t>(place->channel);
  auto index = static_cast<uint8_t>(place->index);
  bool cleared;
  if (c.type == Type::kSmtp) {
    const char subject[64] = {}, message[256] = {};
    cleared = CIM_ZOQSetEmailDest(s, index, 0, subject, message, channel, kTimeout) == 0;
  } else {
    cleared = write_address(s, channel, index, Address{});
  }
  if (!cleared || CIM_SetLANDestinationType(s, channel, index, kTypeTrap, kTimeout) != 0)
    return failed(b, kDeleteFailed);
  return ok();
}

}  // namespace ind::lan
