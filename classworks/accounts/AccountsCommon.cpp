// Shared pieces of the account and role classes (see AccountsCommon.h).

#include "AccountsCommon.h"

#include <cstdlib>
#include <cstring>

namespace accounts {

// Helpers between the providers' C records and the CMPI function tables. The text-array routines
// work on fixed arrays packed from slot 0 and ended by NULL: the list splitter appends through the
// single-text routine, and the release routine relies on the same packing. The path readers turn a
// missing object or a failed read into false or empty text.
bool set_null(const CMPIInstance *inst, const char *name, CMPIType type) {
  return inst && inst->ft && inst->ft->setProperty(inst, name, nullptr, type).rc == CMPI_RC_OK;
}

bool password_encryption() { return cw::core_features().password_encryption == 1; }

// Stops at the first empty slot, so a text stored behind a gap would not be freed.
void free_texts(char **texts, std::size_t count) {
  for (std::size_t i = 0; i < count && texts[i]; ++i) {
    std::free(texts[i]);
    texts[i] = nullptr;
  }
}

bool add_text(char **texts, std::size_t count, const char *text) {
  // With count 4 only slots 0 to 2 are tried. Comparing i + 1 also makes a count of 0 try none,
  // where count - 1 would wrap around.
  for (std::size_t i = 0; i + 1 < count; ++i) {
    if (texts[i]) continue;
    texts[i] = ::strdup(text ? text : "");
    return texts[i] != nullptr;
  }
  return false;
}

bool set_texts(char **texts, std::size_t count, const char *list) {
  char **items = nullptr;
  uint16_t n = 0;
  if (PH_GetArrayCount(list, &items, &n) != 0) return false;
  bool ok = true;
  std::size_t kept = 0;
  for (uint16_t i = 0; i < n; ++i) {
    if (ok && items[i] && kept + 1 < count) {
      ok = add_text(texts, count, items[i]);
      ++kept;
    }
    // Runs for dropped texts and after a failed copy too, since the split items are owned here.
    std::free(items[i]);
  }
  std::free(items);
  return ok;
}

bool class_is(const CMPIObjectPath *path, const char *cls) {
  if (!path || !path->ft) return false;
  CMPIString *name = path->ft->getClassName(path, nullptr);
  return name && bmc::equal_ignoring_case(name->ft->getCharPtr(name, nullptr), cls);
}

std::string key_text(const CMPIObjectPath *path, const char *key) {
  if (!path || !path->ft) return "";
  CMPIStatus rc{CMPI_RC_OK, nullptr};
  CMPIData d = path->ft->getKey(path, key, &rc);
  if (rc.rc != CMPI_RC_OK || d.type != CMPI_string || (d.state & CMPI_nullValue) || !d.value.string)
    return "";
  const char *text = d.value.string->ft->getCharPtr(d.value.string, nullptr);
  return text ? text : "";
}

void return_value(const CMPIResult *result, CMPIUint32 value) {
  if (result && result->ft)
    result->ft->returnData(result, reinterpret_cast<const CMPIValue *>(&value), CMPI_uint32);
}

std::string bmc_system_name() {
  char name[256] = "";
  return PH_GetSPSystemName(name) == 0 ? name : "";
}

}  // namespace accounts
