// CIM_SSHCapabilities: what the BMC's SSH server offers, one instance per
// row of the store's sshcapabilities table.  A get finds the row by its
// InstanceID ignoring case.  Comma lists longer than a record's list keep
// their first values.  Enumeration failures answer "Failed to Enumerate
// Instances".

#include <strings.h>

#include <cstdlib>

#include "AccessCommon.h"

namespace {

// Turns rows of a store table into CIM records, either all of them or the one a key names. Both
// paths open a store handle, fetch rows into heap memory, close the handle and only then build
// records. They set the InstanceID themselves and leave the other properties to fill, so a
// keys-only enumeration can skip it.
struct SSHCapabilitiesRecord {
  char InstanceID[64];
  int32_t RequestedStatesSupported[8];
  uint8_t ElementNameEditSupported;
  uint16_t MaxElementNameLen;
  int32_t SupportedSSHVersions[8];
  int32_t SupportedEncryptionAlgorithms[16];
  uint8_t ListeningPortManagementSupported;
  char ElementName[64];
  uint16_t MaxConnections;
  uint16_t MaxListeningPorts;
};
using R = SSHCapabilitiesRecord;

void fill(R *r, const void *source) {
  const auto *row = static_cast<const sshcapabilities *>(source);
  // A null source leaves the record as it was.
  if (!row) return;
  cw::copy_text(r->ElementName, row->element_name);
  // Flags are reduced to 0 or 1, so a stored 5 is published as true.
  r->ElementNameEditSupported = row->element_name_edit_supported != 0;
  r->MaxConnections = static_cast<uint16_t>(row->max_connections);
  r->ListeningPortManagementSupported = row->listening_port_management_supported != 0;
  r->MaxListeningPorts = static_cast<uint16_t>(row->max_listening_ports);
  // Fixed here, not taken from the row.
  r->MaxElementNameLen = 256;
  cw::set_list(r->RequestedStatesSupported, row->requested_states_supported);
  cw::set_list(r->SupportedSSHVersions, row->supported_ssh_versions);
  cw::set_list(r->SupportedEncryptionAlgorithms, row->supported_encryption_algorithms);
}

int enumerate_all(R **array, int *count, int keys_only) {
  DBHandle handle = nullptr;
  if (PH_CreateDBHandle(&handle) != 0) return -1;
  sshcapabilities *rows = nullptr;
  int n = 0;
  int rc = db_get_all_sshcapabilities(handle, &n, &rows);
  PH_CloseDBHandle(handle);
  // first is null both when there is nothing to add and when the append fails; the return below
  // tells the two apart.
  R *first = rc == 0 && n > 0 ? cw::append_records(array, count, n) : nullptr;
  if (first) {
    for (int i = 0; i < n; ++i) {
      cw::copy_text(first[i].InstanceID, rows[i].instance_id);
      if (!keys_only) fill(&first[i], &rows[i]);
    }
  }
  std::free(rows);
  // No rows with a good query is success; three rows with a null first is a failure.
  return rc == 0 && (n <= 0 || first) ? 0 : -1;
}

int get(R **out, CMPIString **keys) {
  // One null test covers a missing out, missing keys and a key without text.
  const char *id = out && keys ? mgmt::key_text(keys[0]) : nullptr;
  if (!id) return -1;
  DBHandle handle = nullptr;
  if (PH_CreateDBHandle(&handle) != 0) return -1;
  sshcapabilities *row = nullptr;
  int rc = db_get_sshcapabilities(handle, id, &row);
  PH_CloseDBHandle(handle);
  // Zeroed memory, which the caller owns once *out is set.
  R *r = rc == 0 && row ? static_cast<R *>(std::calloc(1, sizeof(R))) : nullptr;
  if (r) {
    cw::copy_text(r->InstanceID, row->instance_id);
    fill(r, row);
  }
  // Released on success and failure alike; the record holds its own copy of the texts.
  std::free(row);
  // The row's own InstanceID is compared again, so a row the lookup returns under another id is
  // refused. id still points into the caller's key, and freeing a null r is harmless.
  if (!r || strcasecmp(r->InstanceID, id) != 0) {
    std::free(r);
    return -1;
  }
  *out = r;
  return 0;
}

constexpr cw::Key<R> kKeys[] = {cw::key<&R::InstanceID>("InstanceID")};

constexpr cw::Property<R> kProperties[] = {
    cw::text<&R::ElementName>("ElementName"),
    cw::custom<R, mgmt::publish_max_element_name_len<R>>("MaxElementNameLen"),
    cw::uint16<&R::MaxConnections>("MaxConnections"),
    cw::boolean<&R::ElementNameEditSupported>("ElementNameEditSupported"),
    cw::uint16_list<&R::RequestedStatesSupported>("RequestedStatesSupported"),
    cw::uint16_list<&R::SupportedSSHVersions>("SupportedSSHVersions"),
    cw::uint16_list<&R::SupportedEncryptionAlgorithms>("SupportedEncryptionAlgorithms"),
    cw::boolean<&R::ListeningPortManagementSupported>("ListeningPortManagementSupported"),
    cw::uint16<&R::MaxListeningPorts>("MaxListeningPorts"),
};

constexpr cw::ClassSpec<R> kSshCapabilities{
    .cim_class = "CIM_SSHCapabilities",
    .keys = kKeys,
    .properties = kProperties,
    .records = {.enumerate_all = enumerate_all, .fill = fill},
    .overrides = {.get = get},
    .messages = {.enumerate_failed = "Failed to Enumerate Instances"},
};

}  // namespace

CLASS_MODULE(SSHCapabilities, kSshCapabilities)
