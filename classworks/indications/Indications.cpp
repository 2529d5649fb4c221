// The checks and readers the indication classes share (see Indications.h).

#include "Indications.h"

#include <cstring>

#include "BmcAccess.h"

namespace ind {

std::optional<KeyValues> scoped_keys(const CMPIBroker *b, const CMPIObjectPath *op) {
  KeyValues keys;
  CMPIStatus st{CMPI_RC_OK, nullptr};
  if (CheckForValidObjectPath(b, op, cw::scoped_key_names.data(), keys.values, kScopedKeyCount,
                              &st) != 0)
    return std::nullopt;
  return keys;
}

// Judges only the keys the path carries and does not notice a missing one, so the LAN create calls
// scoped_keys first.
bool constant_keys_valid(const CMPIObjectPath *op, const char *cim_class) {
  if (!op || !op->ft) return false;
  // Read once before the loop; a failed read refuses the path whichever keys it holds.
  std::optional<std::string> system = system_name();
  if (!system) return false;
  CMPIStatus rc{CMPI_RC_OK, nullptr};
  CMPICount n = op->ft->getKeyCount(op, &rc);
  if (rc.rc != CMPI_RC_OK) return false;
  for (CMPICount i = 0; i < n; ++i) {
    CMPIString *name = nullptr;
    CMPIData d = op->ft->getKeyAt(op, i, &name, &rc);
    const char *key = name ? name->ft->getCharPtr(name, nullptr) : nullptr;
    if (rc.rc != CMPI_RC_OK || !key || (d.state & CMPI_nullValue)) return false;
    const char *value = d.type == CMPI_string && d.value.string
                            ? d.value.string->ft->getCharPtr(d.value.string, nullptr)
                            : nullptr;
    // A null want marks a free key: "Name" passes with any text, while "CreationClassName" must
    // equal cim_class exactly, case included.
    const char *want = std::strcmp(key, "SystemCreationClassName") == 0 ? kScopingClass
                       : std::strcmp(key, "CreationClassName") == 0     ? cim_class
                       : std::strcmp(key, "SystemName") == 0            ? system->c_str()
                                                                        : nullptr;
    if (want && (!value || std::strcmp(value, want) != 0)) return false;
    // A free key may be of another type, but one typed as a string must have text.
    if (!want && d.type == CMPI_string && !value) return false;
  }
  return true;
}

// An empty string counts as text and is returned, so callers that need content test empty()
// themselves, as the LAN create does for Destination.
std::optional<std::string> text_property(const CMPIInstance *inst, const char *name) {
  if (!inst || !inst->ft) return std::nullopt;
  CMPIStatus rc{CMPI_RC_OK, nullptr};
  CMPIData d = inst->ft->getProperty(inst, name, &rc);
  if (rc.rc != CMPI_RC_OK || d.type != CMPI_string || (d.state & CMPI_nullValue) || !d.value.string)
    return std::nullopt;
  const char *text = d.value.string->ft->getCharPtr(d.value.string, nullptr);
  if (!text) return std::nullopt;
  return std::string(text);
}

bool path_names(const CMPIObjectPath *op, const std::string &name) {
  if (!op || !op->ft) return false;
  CMPIStatus rc{CMPI_RC_OK, nullptr};
  CMPIData d = op->ft->getKey(op, "Name", &rc);
  if (rc.rc != CMPI_RC_OK) return true;  // the new instance alone names it
  const char *key = d.type == CMPI_string && d.value.string
                        ? d.value.string->ft->getCharPtr(d.value.string, nullptr)
                        : nullptr;
  // A Name key that is present but not a string, or has no text, counts as a mismatch: unlike an
  // absent key, it fails the create.
  return key && name == key;
}

// Expects a verdict that is not allowed, as it has no success answer. Both outcomes are logged,
// but only a refusal shows the client v.why and refused_rc.
CMPIStatus not_taken(const CMPIBroker *b, std::string_view name, const alertdest::Verdict &v,
                     CMPIrc refused_rc, const char *failure) {
  alertdest::log_not_taken(name, v);
  if (v.kind != alertdest::Verdict::kRefused) return failed(b, failure);
  return cw::status(b, refused_rc, ("Destination not allowed: " + v.why).c_str());
}

std::optional<std::string> system_name() {
  char name[256] = {};
  if (PH_GetSPSystemName(name) != 0) return std::nullopt;
  // Ends the text within the buffer even if the call filled all 256 bytes, so at most 255
  // characters are copied.
  name[sizeof name - 1] = '\0';
  return std::string(name);
}

}  // namespace ind
