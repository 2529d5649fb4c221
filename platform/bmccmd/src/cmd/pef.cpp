// The PEF table and the alert policy table, kept as the entries' bytes.

#include "cmd/command.h"
#include "sim/state.h"

namespace bmccmd {
namespace {

// Reads a numbered table of `size` entries into table; `count` gets size.
template <class Entry>
int read_table(Database &db, const char *kind, int size, Entry *table, uint8_t *count) {
  // Entry numbers start at 1 and the array at 0, so entry n lands in table[n - 1]. The array must
  // have room for `size` entries, because its length is not passed in. One unreadable entry ends
  // the whole read with an exception, and `count` is written only after the last entry has been
  // read.
  for (int n = 1; n <= size; ++n)
    if (!bmcsim::get_record(db, kind, n, &table[n - 1])) throw bmcsim::Error("damaged table");
  *count = static_cast<uint8_t>(size);
  return 0;
}

// Reads one entry by its number, counted from 1. A number outside the table is the caller's
// mistake and gets a completion code; a valid number whose record can't be fetched means the
// stored table is damaged, and throws.
template <class Entry>
int read_entry(Database &db, const char *kind, int size, int number, Entry *entry) {
  // Tested before the lookup, so that 0 or size + 1 is answered as out of range and not reported
  // as a damaged table.
  if (number < 1 || number > size) return IPMI_CC_PARAM_OUT_OF_RANGE;
  if (!bmcsim::get_record(db, kind, number, entry)) throw bmcsim::Error("damaged table");
  return 0;
}

template <class Entry>
int write_entry(Database &db, const char *kind, int size, int number, const Entry &entry) {
  // Keeps the stored numbers within 1..size, the same range read_table walks; an entry written
  // outside it would never be read back.
  if (number < 1 || number > size) return IPMI_CC_PARAM_OUT_OF_RANGE;
  bmcsim::put_record(db, kind, number, entry);
  return 0;
}

}  // namespace
}  // namespace bmccmd

using namespace bmccmd;

// `count` is output only: the caller can't ask for fewer entries, so `table` must hold
// LIBIPMI_PEF_TABLE_SIZE of them.
int LIBIPMI_HL_GetPEFTable(IPMISession *session, PefFilterEntry_T *table, uint8_t *count,
                           int timeout) {
  return run(__func__, session, timeout, nullptr, [&](Database &db) {
    if (!present(table, count)) return LIBIPMI_E_FAILED;
    return read_table(db, "pef", LIBIPMI_PEF_TABLE_SIZE, table, count);
  });
}

int LIBIPMI_HL_GetPEFEntry(IPMISession *session, uint8_t filter_number, PefFilterEntry_T *entry,
                           int timeout) {
  return run(__func__, session, timeout, nullptr, [&](Database &db) {
    if (!present(entry)) return LIBIPMI_E_FAILED;
    return read_entry(db, "pef", LIBIPMI_PEF_TABLE_SIZE, filter_number, entry);
  });
}

int LIBIPMI_HL_SetPEFEntry(IPMISession *session, uint8_t filter_number,
                           const PefFilterEntry_T *entry, int timeout) {
  return run(__func__, session, timeout, nullptr, [&](Database &db) {
    if (!present(entry)) return LIBIPMI_E_FAILED;
    // The place in the table is chosen by filter_number alone; no field of the entry is compared
    // with it.
    return write_entry(db, "pef", LIBIPMI_PEF_TABLE_SIZE, filter_number, *entry);
  });
}

int LIBIPMI_HL_GetAlertTable(IPMISession *session, AlertPolicyEntry_T *table, uint8_t *count,
                             int timeout) {
  return run(__func__, session, timeout, nullptr, [&](Database &db) {
    if (!present(table, count)) return LIBIPMI_E_FAILED;
    // Shares read_table with the PEF table; the kind string keeps the two sets of records apart,
    // and each kind must be paired with its own size.
    return read_table(db, "alert_policy", LIBIPMI_ALERT_POLICY_TABLE_SIZE, table, count);
  });
}

int LIBIPMI_HL_GetAnAlertEntry(IPMISession *session, uint8_t entry_number,
                               AlertPolicyEntry_T *entry, int timeout) {
  return run(__func__, session, timeout, nullptr, [&](Database &db) {
    if (!present(entry)) return LIBIPMI_E_FAILED;
    return read_entry(db, "alert_policy", LIBIPMI_ALERT_POLICY_TABLE_SIZE, entry_number, entry);
  });
}

int LIBIPMI_HL_SetAnAlertEntry(IPMISession *session, uint8_t entry_number,
                               const AlertPolicyEntry_T *entry, int timeout) {
  return run(__func__, session, timeout, nullptr, [&](Database &db) {
    if (!present(entry)) return LIBIPMI_E_FAILED;
    return write_entry(db, "alert_policy", LIBIPMI_ALERT_POLICY_TABLE_SIZE, entry_number, *entry);
  });
}
