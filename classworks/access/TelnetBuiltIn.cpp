// CIM_TelnetCapabilities and CIM_TelnetSettingData: the Telnet service's
// one built-in capabilities instance "TelnetCapabilities1" and its one
// built-in setting set "TelnetSettingData" (terminal mode 2 whatever the
// live sessions use).

#include "AccessCommon.h"

namespace {

// ---- CIM_TelnetCapabilities ------------------------------------------------------

struct TelnetCapabilitiesRecord {
  char InstanceID[64];
  int32_t RequestedStatesSupported[16];
  uint8_t ElementNameEditSupported;
  uint16_t MaxElementNameLen;
  int32_t SupportedTerminalModes[16];
  int32_t SupportedCharacterDisplayModes[16];
  uint8_t ListeningPortManagementSupported;
  char ElementName[64];
  uint16_t MaxConnections;
  uint16_t MaxListeningPorts;
};
using C = TelnetCapabilitiesRecord;

void set_capabilities_keys(C &r, int) { cw::copy_text(r.InstanceID, "TelnetCapabilities1"); }

void fill_capabilities(C *r, const void *) {
  cw::copy_text(r->ElementName, "Capabilities of Telnet Service");
  r->ElementNameEditSupported = 0;
  r->MaxElementNameLen = 256;
  r->MaxConnections = 0;
  cw::set_list(r->SupportedTerminalModes, "2,3");
  cw::set_list(r->SupportedCharacterDisplayModes, "2,3");
  cw::set_list(r->RequestedStatesSupported, "2,3");
  r->ListeningPortManagementSupported = 0;
  r->MaxListeningPorts = 1;
}

constexpr cw::Key<C> kCapabilitiesKeys[] = {cw::key<&C::InstanceID>("InstanceID")};

constexpr cw::Property<C> kCapabilitiesProperties[] = {
    cw::text<&C::ElementName>("ElementName"),
    cw::boolean<&C::ElementNameEditSupported>("ElementNameEditSupported"),
    cw::custom<C, mgmt::publish_max_element_name_len<C>>("MaxElementNameLen"),
    cw::uint16<&C::MaxConnections>("MaxConnections"),
    cw::uint16_list<&C::SupportedTerminalModes>("SupportedTerminalModes"),
    cw::uint16_list<&C::SupportedCharacterDisplayModes>("SupportedCharacterDisplayModes"),
    cw::uint16_list<&C::RequestedStatesSupported>("RequestedStatesSupported"),
    cw::boolean<&C::ListeningPortManagementSupported>("ListeningPortManagementSupported"),
    cw::uint16<&C::MaxListeningPorts>("MaxListeningPorts"),
};

constexpr cw::ClassSpec<C> kTelnetCapabilities{
    .cim_class = "CIM_TelnetCapabilities",
    .keys = kCapabilitiesKeys,
    .properties = kCapabilitiesProperties,
    .records = {.enumerate_all = cw::built_in<C, 1, set_capabilities_keys, fill_capabilities>,
                .fill = fill_capabilities},
};

// ---- CIM_TelnetSettingData -------------------------------------------------------

struct TelnetSettingDataRecord {
  char InstanceID[64];
  int32_t EnabledTerminalModes[16];
  uint16_t AddressOrigin;
  uint16_t TerminalMode;
  int32_t EnabledCharacterDisplayModes[16];
  uint16_t CharacterDisplayMode;
  uint32_t IdleTimeout;
  char ElementName[64];
  char EscapeCharacter[64];
};
using S = TelnetSettingDataRecord;

void set_setting_keys(S &r, int) { cw::copy_text(r.InstanceID, "TelnetSettingData"); }

void fill_setting(S *r, const void *) {
  cw::copy_text(r->ElementName, "Telnet");
  cw::copy_text(r->EscapeCharacter, "~");
  r->TerminalMode = 2;
  r->AddressOrigin = 0;
  r->CharacterDisplayMode = 2;
  r->IdleTimeout = 0;
  cw::set_list(r->EnabledCharacterDisplayModes, "2,3");
  cw::set_list(r->EnabledTerminalModes, "2,3");
}

constexpr cw::Key<S> kSettingKeys[] = {cw::key<&S::InstanceID>("InstanceID")};

constexpr cw::Property<S> kSettingProperties[] = {
    cw::text<&S::ElementName>("ElementName"),
    cw::text<&S::EscapeCharacter>("EscapeCharacter"),
    cw::uint16<&S::TerminalMode>("TerminalMode"),
    cw::uint16<&S::AddressOrigin>("AddressOrigin"),
    cw::uint16<&S::CharacterDisplayMode>("CharacterDisplayMode"),
    cw::uint32<&S::IdleTimeout>("IdleTimeout"),
    cw::uint16_list<&S::EnabledCharacterDisplayModes>("EnabledCharacterDisplayModes"),
    cw::uint16_list<&S::EnabledTerminalModes>("EnabledTerminalModes"),
};

constexpr cw::ClassSpec<S> kTelnetSettingData{
    .cim_class = "CIM_TelnetSettingData",
    .keys = kSettingKeys,
    .properties = kSettingProperties,
    .records = {.enumerate_all = cw::built_in<S, 1, set_setting_keys, fill_setting>,
                .fill = fill_setting},
};

}  // namespace

CLASS_MODULE(TelnetCapabilities, kTelnetCapabilities)
CLASS_MODULE(TelnetSettingData, kTelnetSettingData)
