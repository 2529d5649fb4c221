// The simulated BMC behind libbmccmd, as tests and tools drive it.
//
// Its state is one SQLite database under the system root
// (/conf/bmcsim/bmc.db), shared by every process of the stack.  A fixture
// (fixtures/default/bmc.json is the default server) describes the server it
// starts from; seeding replaces the whole state, so each test can start from
// its own.  A named command can be told to fail, to answer a completion code
// or to time out, for every call or for the next few; and the BMC keeps a log
// of the commands it ran and the sessions that are open, so a test can check
// what a component asked of it.  Nothing here works without a system root
// (BMC_SYSROOT): the simulated BMC never writes outside one.

#ifndef BMCSIM_BMCSIM_H
#define BMCSIM_BMCSIM_H

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace bmcsim {

// The state database of the current system root, "" without one.
std::string state_path();

// (Re)creates the state from a fixture file or fixture text.  On failure
// returns false with the reason in *error and leaves the old state in place.
bool seed_file(const std::string &fixture_path, std::string *error = nullptr);
bool seed_json(std::string_view fixture_json, std::string *error = nullptr);

// Checks, without changing it, that the state of the current root is there,
// intact and of the schema this build reads; false with the reason (the
// file and what is wrong with it) in *error otherwise.
bool check_state(std::string *error = nullptr);

enum class FaultMode {
  kFail,            // the command returns `value` (non-zero) without running
  kCompletionCode,  // the BMC answers completion code `value` (1-255)
  kTimeout,         // no answer: the command waits out its time-out (bmc_usleep)
};

struct Fault {
  // Exported name, for example "LIBIPMI_HL_PowerUp"; or "NAME/TARGET" for
  // the command on one target alone: "IPMICMD_GetSensorReading/3" makes
  // sensor 3 silent, to its own reading and within the all-sensor reading.
  std::string command;
  FaultMode mode = FaultMode::kFail;
  int value = -1;
  int count = -1;  // calls affected; -1: every call until cleared
};

bool set_fault(const Fault &fault, std::string *error = nullptr);
bool clear_fault(std::string_view command);
bool clear_faults();

// Parses the command-line form "fail[=RESULT]", "cc=CODE" or "timeout"
// (numbers decimal or 0x hexadecimal) into fault.mode and fault.value.
bool parse_fault_mode(std::string_view text, Fault *fault);

// The commands run since seeding (or the last clear_calls), oldest first;
// how often one command ran; -1 when the state cannot be read.
std::vector<std::string> calls();
long long call_count(std::string_view command);
bool clear_calls();

// Sessions opened and not yet closed; -1 when the state cannot be read.
long long open_sessions();

// Adds an event to the SEL, as one of the BMC's sensors would: the entry in
// the fixture's form of a SEL entry (a JSON object; without "timestamp" it
// is stamped by the BMC's clock), under the next record ID, which goes
// to *record_id.  A full SEL overwrites its oldest entry or, under the
// linear policy, refuses the event.
bool add_sel_event(std::string_view entry_json, int *record_id = nullptr,
                   std::string *error = nullptr);

// The SEL's entries, oldest first, each as the 16 bytes the IPMI standard
// stores (what the data store shows as its SEL records).
using SelEntryBytes = std::array<std::uint8_t, 16>;
bool read_sel(std::vector<SelEntryBytes> *entries, std::string *error = nullptr);
// The entry with one record ID; false when there is none or the state
// cannot be read.
bool read_sel_entry(int record_id, SelEntryBytes *entry, std::string *error = nullptr);

// Points the primary mail server of a LAN channel at an IPv4 address and
// port and enables it, as an administrator does in the BMC's settings (the
// IPMI command set reads these settings but has no command to write them).
// False with the reason for an address or port that is not one, or a
// channel the BMC does not have.
bool set_mail_server(int channel, std::string_view ipv4, int port, std::string *error = nullptr);

// The BMC's clock.  The simulated BMC keeps its time as an offset from the
// machine's clock (none after seeding) and shows it in its time zone, the
// text the time-zone command stores ("GMT+5:30"); setting the clock changes
// only the offset, never the machine's clock.
struct Clock {
  long long utc = 0;     // seconds since 1970 on the BMC's clock
  int zone_minutes = 0;  // the BMC's offset from UTC (east positive)
};
bool read_clock(Clock *clock, std::string *error = nullptr);
// Sets the BMC's clock to utc.  A fault injected for the command "date"
// refuses it (the clock stays as it was).
bool set_clock(long long utc, std::string *error = nullptr);
// The minutes east of UTC of a time-zone text "GMT", "GMT+5", "GMT-3:30"
// (sign and hours 0-14, minutes 0-59); false when the text is not one.
bool zone_minutes(std::string_view zone, int *minutes);

}  // namespace bmcsim

#endif  // BMCSIM_BMCSIM_H
