// CIM_TelnetProtocolEndpoint: one instance per live Telnet session, as the
// Telnet session helpers find them in the connection table (established
// connections on the Telnet port of /conf/svcconf.conf), named by the
// session helpers ("TelnetProtocolEndpoint*<local>-<port>*<remote>-<port>").
// A failing session lookup fails the enumeration or the get; no session is
// an empty enumeration.  A get looks up the one session its Name describes,
// as data.  PH_Fill_TelnetProtocolEndpoint takes the session node by value.

#include <cstdlib>
#include <memory>

#include "AccessCommon.h"
#include "SshTelnetClasses.h"

namespace {

using R = TelnetProtocolEndpointRecord;
constexpr const char *kClass = "CIM_TelnetProtocolEndpoint";

void fill(R *r, const TelnetSessionInfo &s) {
  cw::copy_text(r->NameFormat, "TelnetProtocolEndpoint*LocalIP-LocalPort*RemoteIP-RemotePort");
  r->ProtocolIFType = 1;
  cw::copy_text(r->OtherTypeDescription, "Telnet");
  cw::copy_text(r->ElementName, "Telnet");
  cw::copy_list(r->EnabledTerminalModes, s.terminal_modes, s.terminal_mode_count);
  cw::copy_list(r->EnabledCharacterDisplayModes, s.char_display_modes, s.char_display_mode_count);
  r->TerminalMode = static_cast<uint16_t>(s.terminal_mode);
  r->CharacterDisplayMode = static_cast<uint16_t>(s.char_display_mode);
  r->IdleTimeout = static_cast<uint32_t>(s.idle_timeout);
  cw::copy_text(r->EscapeCharacter, s.escape_character);
}

struct SessionsFree {
  void operator()(TelnetSessionInfo *list) const { CPL_free_TelnetSessionInfo_list(list); }
};

int enumerate_all(R **array, int *count, int keys_only) {
  char system_name[256];
  if (PH_GetSPSystemName(system_name) != 0) return -1;
  TelnetSessionInfo *head = nullptr;
  if (CPL_GetAllTelnetSessionInfo(&head) != 0) return -1;
  std::unique_ptr<TelnetSessionInfo, SessionsFree> sessions(head);
  int n = 0;
  for (const TelnetSessionInfo *s = head; s; s = s->next) ++n;
  if (n == 0) return 0;
  R *first = cw::append_records(array, count, n);
  if (!first) return -1;
  int i = 0;
  for (const TelnetSessionInfo *s = head; s; s = s->next, ++i) {
    mgmt::set_scope(first[i], kClass, system_name, s->name);
    if (!keys_only) fill(&first[i], *s);
  }
  return 0;
}

int get(R **out, CMPIString **keys) {
  if (!out || !keys) return -1;
  for (int i = 0; i < 4; ++i)
    if (!mgmt::key_text(keys[i])) return -1;
  char system_name[256];
  if (PH_GetSPSystemName(system_name) != 0) return -1;
  TelnetSessionInfo session{};
  if (CPL_GetTelnetSessionInfo(mgmt::key_text(keys[3]), &session) != 0) return -1;
  R *r = static_cast<R *>(std::calloc(1, sizeof(R)));
  if (!r) return -1;
  mgmt::set_scope(*r, kClass, system_name, session.name);
  fill(r, session);
  if (!cw::keys_match(cw::scoped_keys<R>, *r, keys)) {
    std::free(r);
    return -1;
  }
  *out = r;
  return 0;
}

constexpr cw::Property<R> kProperties[] = {
    cw::text<&R::NameFormat>("NameFormat"),
    cw::uint16<&R::ProtocolIFType>("ProtocolIFType"),
    cw::text<&R::ElementName>("ElementName"),
    cw::text<&R::OtherTypeDescription>("OtherTypeDescription"),
    cw::uint16_list<&R::EnabledTerminalModes>("EnabledTerminalModes"),
    cw::uint16<&R::TerminalMode>("TerminalMode"),
    cw::uint16_list<&R::EnabledCharacterDisplayModes>("EnabledCharacterDisplayModes"),
    cw::uint16<&R::CharacterDisplayMode>("CharacterDisplayMode"),
    cw::uint32<&R::IdleTimeout>("IdleTimeout"),
    cw::text<&R::EscapeCharacter>("EscapeCharacter"),
};

constexpr cw::ClassSpec<R> kTelnetProtocolEndpoint{
    .cim_class = kClass,
    .keys = cw::scoped_keys<R>,
    .properties = kProperties,
    .records = {.enumerate_all = enumerate_all},
    .overrides = {.get = get},
};

}  // namespace

CLASS_MODULE_WITHOUT_FILL(TelnetProtocolEndpoint, kTelnetProtocolEndpoint)

int PH_Fill_TelnetProtocolEndpoint(TelnetProtocolEndpointRecord *record,
                                   TelnetSessionInfo session) {
  if (record) fill(record, session);
  return 0;
}
