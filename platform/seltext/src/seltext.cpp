// The texts of SEL entries (see seltext.h): the sensor type names and the
// event offset descriptions of the IPMI tables of generic and
// sensor-specific events, for the sensor types this BMC has.

#include "seltext.h"

#include <cstdio>
#include <span>

namespace {

// Turns three bytes of a SEL entry into text by indexing constant tables. Each exported function
// checks its pointers, extracts the fields it needs through the small helpers, looks the text up
// with at() or lookup(), and hands the result to put(), which fills the caller's buffer. Missing
// texts travel as nullptr until the exported function picks its fallback. Nothing is kept between
// calls, so they can come in any order. Positions in the text tables are the codes themselves, so
// inserting or removing an entry shifts the meaning of those after it.
constexpr int kSensorTypeByte = 10;
constexpr int kEventTypeByte = 12;
constexpr int kEventDataByte = 13;

// Compared with the type after event_type() has dropped the top bit, so a byte of 0xEF still
// counts as sensor-specific (0x6F).
constexpr int kThreshold = 0x01;
constexpr int kSeverity = 0x07;
constexpr int kSensorSpecific = 0x6F;

constexpr const char *kUnknown = "Unknown";

// Indexed by the raw sensor type byte: 0x08 gives "Power Supply". The last entry is 0x2C, so 0x2D
// and above read "Unknown". The codes in kSpecific use the same numbering.
constexpr const char *kSensorTypes[] = {
    "Reserved",
    "Temperature",
    "Voltage",
    "Current",
    "Fan",
    "Physical Security",
    "Platform Security",
    "Processor",
    "Power Supply",
    "Power Unit",
    "Cooling Device",
    "Other Units-based Sensor",
    "Memory",
    "Drive Slot (Bay)",
    "POST Memory Resize",
    "System Firmware Progress",
    "Event Logging Disabled",
    "Watchdog 1",
    "System Event",
    "Critical Interrupt",
    "Button / Switch",
    "Module / Board",
    "Microcontroller / Coprocessor",
    "Add-in Card",
    "Chassis",
    "Chip Set",
    "Other FRU",
    "Cable / Interconnect",
    "Terminator",
    "System Boot / Restart Initiated",
    "Boot Error",
    "Base OS Boot / Installation Status",
    "OS Stop / Shutdown",
    "Slot / Connector",
    "System ACPI Power State",
    "Watchdog 2",
    "Platform Alert",
    "Entity Presence",
    "Monitor ASIC / IC",
    "LAN",
    "Management Subsystem Health",
    "Battery",
    "Session Audit",
    "Version Change",
    "FRU State",
};

// Offsets of one event/reading type, or of one sensor type's specific
// events; nullptr where an offset has no text.
struct Offsets {
  // The same number means different things in the two tables: 0x05 selects the limit texts in
  // kGeneric but the physical security texts in kSpecific.
  int code;  // event/reading type, or sensor type for sensor-specific events
  // A view of one of the static arrays here, which also supplies the length that lookup() checks
  // against.
  std::span<const char *const> texts;
};

// Going low and going high alternate, two offsets to a threshold: offset 9 is "Upper Critical -
// going high". kThresholdSeverity must keep the same order. According to seltext.h the data store
// uses these texts as keys, so rewording one would break its match.
constexpr const char *kThresholdTexts[] = {
    "Lower Non-critical - going low",    "Lower Non-critical - going high",
    "Lower Critical - going low",        "Lower Critical - going high",
    "Lower Non-recoverable - going low", "Lower Non-recoverable - going high",
    "Upper Non-critical - going low",    "Upper Non-critical - going high",
    "Upper Critical - going low",        "Upper Critical - going high",
    "Upper Non-recoverable - going low", "Upper Non-recoverable - going high",
};
constexpr const char *kUsageTexts[] = {"Transition to Idle", "Transition to Active",
                                       "Transition to Busy"};
constexpr const char *kStateTexts[] = {"State Deasserted", "State Asserted"};
constexpr const char *kPredictiveTexts[] = {"Predictive Failure deasserted",
                                            "Predictive Failure asserted"};
constexpr const char *kLimitTexts[] = {"Limit Not Exceeded", "Limit Exceeded"};
constexpr const char *kPerformanceTexts[] = {"Performance Met", "Performance Lags"};
// Runs parallel to kStateSeverity: offset 4, for example, is a move to Non-Critical here and
// "Warning" there. Change both together.
constexpr const char *kSeverityTexts[] = {
    "Transition to OK",
    "Transition to Non-Critical from OK",
    "Transition to Critical from less severe",
    "Transition to Non-recoverable from less severe",
    "Transition to Non-Critical from more severe",
    "Transition to Critical from Non-recoverable",
    "Transition to Non-recoverable",
    "Monitor",
    "Informational",
};
constexpr const char *kPresenceTexts[] = {"Device Removed/Device Absent",
                                          "Device Inserted/Device Present"};
constexpr const char *kEnableTexts[] = {"Device Disabled", "Device Enabled"};
constexpr const char *kRedundancyTexts[] = {
    "Fully Redundant",
    "Redundancy Lost",
    "Redundancy Degraded",
    "Non-redundant: Sufficient Resources from Redundant",
    "Non-redundant: Sufficient Resources from Insufficient Resources",
    "Non-redundant: Insufficient Resources",
    "Redundancy Degraded from Fully Redundant",
    "Redundancy Degraded from Non-redundant",
};

// Searched by code rather than indexed, so gaps are allowed: type 0x0A has no row and SELLog gives
// "Unknown" for it.
constexpr Offsets kGeneric[] = {
    {kThreshold, kThresholdTexts}, {0x02, kUsageTexts},    {0x03, kStateTexts},
    {0x04, kPredictiveTexts},      {0x05, kLimitTexts},    {0x06, kPerformanceTexts},
    {kSeverity, kSeverityTexts},   {0x08, kPresenceTexts}, {0x09, kEnableTexts},
    {0x0B, kRedundancyTexts},
};

constexpr const char *kPhysicalSecurityTexts[] = {
    "General Chassis Intrusion", "Drive Bay intrusion", "I/O Card area intrusion",
    "Processor area intrusion",  "LAN Leash Lost",      "Unauthorized dock/undock",
    "FAN area intrusion",
};
constexpr const char *kProcessorTexts[] = {
    "IERR",
    "Thermal Trip",
    "FRB1/BIST failure",
    "FRB2/Hang in POST failure",
    "FRB3/Processor Startup/Initialization failure",
    "Configuration Error",
    "SM BIOS Uncorrectable CPU-complex Error",
    "Processor Presence detected",
    "Processor disabled",
    "Terminator Presence Detected",
    "Processor Automatically Throttled",
};
constexpr const char *kPowerSupplyTexts[] = {
    "Presence detected",
    "Power Supply Failure detected",
    "Predictive Failure",
    "Power Supply input lost (AC/DC)",
    "Power Supply input lost or out-of-range",
    "Power Supply input out-of-range, but present",
    "Configuration error",
};
constexpr const char *kPowerUnitTexts[] = {
    "Power Off / Power Down",
    "Power Cycle",
    "240VA Power Down",
    "Interlock Power Down",
    "AC lost",
    "Soft Power Control Failure",
    "Power Unit Failure detected",
    "Predictive Failure",
};
constexpr const char *kMemoryTexts[] = {
    "Correctable ECC",     "Uncorrectable ECC",      "Parity",
    "Memory Scrub Failed", "Memory Device Disabled", "Correctable ECC logging limit reached",
    "Presence detected",   "Configuration error",    "Spare",
};
constexpr const char *kLoggingTexts[] = {
    "Correctable Memory Error Logging Disabled",
    "Event Type Logging Disabled",
    "Log Area Reset/Cleared",
    "All Event Logging Disabled",
    "SEL Full",
    "SEL Almost Full",
};
constexpr const char *kSystemEventTexts[] = {
    "System Reconfigured",
    "OEM System Boot Event",
    "Undetermined system hardware failure",
    "Entry added to Auxiliary Log",
    "PEF Action",
    "Timestamp Clock Synch",
};
constexpr const char *kButtonTexts[] = {
    "Power Button pressed", "Sleep Button pressed",       "Reset Button pressed",
    "FRU latch open",       "FRU service request button",
};
constexpr const char *kBootTexts[] = {
    "Initiated by power up",
    "Initiated by hard reset",
    "Initiated by warm reset",
    "User requested PXE boot",
    "Automatic boot to diagnostic",
    "OS / run-time software initiated hard reset",
    "OS / run-time software initiated warm reset",
    "System Restart",
};
// The nullptr entries hold offsets 4 to 7 open so that "Timer interrupt" stays at offset 8; SELLog
// turns them into "Unknown".
constexpr const char *kWatchdogTexts[] = {
    "Watchdog Timer expired",
    "Hard Reset",
    "Power Down",
    "Power Cycle",
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    "Timer interrupt",
};
constexpr const char *kEntityPresenceTexts[] = {"Entity Present", "Entity Absent",
                                                "Entity Disabled"};

// Keyed by sensor type. A type without a row, such as 0x01, still has a name from FindSensorType,
// but its sensor-specific events read "Unknown".
constexpr Offsets kSpecific[] = {
    {0x05, kPhysicalSecurityTexts}, {0x07, kProcessorTexts},      {0x08, kPowerSupplyTexts},
    {0x09, kPowerUnitTexts},        {0x0C, kMemoryTexts},         {0x10, kLoggingTexts},
    {0x12, kSystemEventTexts},      {0x14, kButtonTexts},         {0x1D, kBootTexts},
    {0x23, kWatchdogTexts},         {0x25, kEntityPresenceTexts},
};

// The severity each threshold offset crosses, in the order of
// kThresholdTexts, and each generic severity state.
constexpr const char *kThresholdSeverity[] = {
    "Warning", "Warning", "Critical", "Critical", "Non-Recoverable", "Non-Recoverable",
    "Warning", "Warning", "Critical", "Critical", "Non-Recoverable", "Non-Recoverable",
};
// Offsets 7 and 8 are states without a severity of their own; offsets 9 to 15 lie past the end and
// get the same "Unspecified" from the caller's fallback.
constexpr const char *kStateSeverity[] = {
    "Ok",       "Warning",         "Critical",    "Non-Recoverable", "Warning",
    "Critical", "Non-Recoverable", "Unspecified", "Unspecified",
};

// Byte 12 packs two fields: 0x81 is type 0x01 with the deassertion bit set.
int event_type(const uint8_t *e) { return e[kEventTypeByte] & 0x7F; }
bool deasserted(const uint8_t *e) { return (e[kEventTypeByte] & 0x80) != 0; }
// Keeps the result within 0 to 15, whatever the high four bits hold: 0x59 gives offset 9.
int offset(const uint8_t *e) { return e[kEventDataByte] & 0x0F; }

// Gives nullptr alike for an unknown code, an offset past the end of its texts and a hole in them.
// Only the upper bound is tested, so the offset must not be negative; offset() guarantees that.
const char *lookup(std::span<const Offsets> table, int code, int at) {
  for (const Offsets &o : table)
    if (o.code == code)
      return at < static_cast<int>(o.texts.size()) ? o.texts[static_cast<std::size_t>(at)]
                                                   : nullptr;
  return nullptr;
}

// Takes the array by reference so that N is its real length, and the bound follows when a table
// grows.
template <std::size_t N>
const char *at(const char *const (&texts)[N], int index) {
  return index >= 0 && index < static_cast<int>(N) ? texts[index] : nullptr;
}

// The buffer must hold SELTEXT_SIZE bytes, as that is the only limit applied. A null value becomes
// an empty text. The constant 0 lets callers return this call directly as their success result.
int put(char *text, const char *value) {
  std::snprintf(text, SELTEXT_SIZE, "%s", value ? value : "");
  return 0;
}

}  // namespace

int FindSensorType(const uint8_t *sel_entry, char *text) {
  if (!sel_entry || !text) return -1;
  const char *name = at(kSensorTypes, sel_entry[kSensorTypeByte]);
  return put(text, name ? name : kUnknown);
}

// With 0x01 in byte 12 and 0x59 in byte 13, the type is threshold and the offset 9, giving
// "Critical"; with 0x81 in byte 12 the same entry gives "Ok".
int AlertSeverityLevel(const uint8_t *sel_entry, char *text) {
  if (!sel_entry || !text) return -1;
  const int type = event_type(sel_entry);
  // Comes before the deassertion test, so a deasserted event of another type yields an empty text
  // and not "Ok".
  if (type != kThreshold && type != kSeverity) return put(text, "");
  if (deasserted(sel_entry)) return put(text, "Ok");
  // Threshold offsets 12 to 15 have no entry and end up as "Unspecified" below.
  const char *severity = type == kThreshold ? at(kThresholdSeverity, offset(sel_entry))
                                            : at(kStateSeverity, offset(sel_entry));
  return put(text, severity ? severity : "Unspecified");
}

// The deassertion bit plays no part, so both directions of an event share one text.
int SELLog(const uint8_t *sel_entry, char *text) {
  if (!sel_entry || !text) return -1;
  const int type = event_type(sel_entry);
  // Sensor-specific offsets mean nothing without the sensor type, so that becomes the key: type
  // 0x6F, sensor 0x08 and offset 1 give "Power Supply Failure detected". For other events the
  // event type is the key and the sensor type is ignored.
  const char *description = type == kSensorSpecific
                                ? lookup(kSpecific, sel_entry[kSensorTypeByte], offset(sel_entry))
                                : lookup(kGeneric, type, offset(sel_entry));
  return put(text, description ? description : kUnknown);
}
