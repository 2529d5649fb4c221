// What the management-access classes (protocol services, the CLP, SSH,
// Telnet and redirection classes) share: the BMC scope of services and
// endpoints, whose keys are cw::scoped_keys; the probe of a sibling
// daemon in the process list; the capabilities' MaxElementNameLen,
// published only when the ElementName can be edited; and string lists that
// a record owns.

#ifndef ACCESS_ACCESSCOMMON_H
#define ACCESS_ACCESSCOMMON_H

#include <array>
#include <cstdlib>
#include <cstring>

#include "BmcAccess.h"
#include "ClassModule.h"

namespace mgmt {

// Writes the keys of a record scoped to the BMC.
template <class R>
void set_scope(R &r, const char *cim_class, const char *system_name, const char *name) {
  cw::copy_text(r.SystemCreationClassName, "CIM_SPComputerSystem");
  cw::copy_text(r.CreationClassName, cim_class);
  cw::copy_text(r.SystemName, system_name);
  cw::copy_text(r.Name, name);
}

// The text of a key value; nullptr when missing or empty.
inline const char *key_text(CMPIString *value) {
  const char *text = value ? value->ft->getCharPtr(value, nullptr) : nullptr;
  return text && *text ? text : nullptr;
}

// Whether a line that the process-listing command prints (other than
// grep's own) holds the word, and the second word when one is given;
// whole lines are read, however long.  0 with *found set, -1 when the
// command cannot be run.  The command goes through the command runner, so
// under a system root it lists only that root's daemons.
int probe_process(const char *command, const char *word, const char *also, bool *found);
// The same as a yes or no: false also when the command cannot be run.
bool process_listed(const char *command, const char *word, const char *also = nullptr);

// Whether a command run through the command runner (bmc_system) exited
// with status 0.
bool command_succeeded(int wait_status);

// MaxElementNameLen, published only for a record whose ElementName can be
// edited.
template <class R>
bool publish_max_element_name_len(const CMPIBroker *, const CMPIInstance *inst, const char *name,
                                  const R &r) {
  if (!r.ElementNameEditSupported) return true;
  return cw::set_value(inst, name, cw::value_of<CMPI_uint16>(r.MaxElementNameLen), CMPI_uint16);
}

// A NULL-ended list of texts the record owns, published as a string array
// (left out when empty).
template <auto M>
constexpr cw::Property<cw::record_of<M>> string_list(const char *name) {
  using R = cw::record_of<M>;
  return {name, [](const CMPIBroker *b, const CMPIInstance *inst, const char *n, const void *r) {
            char *const *texts = static_cast<const R *>(r)->*M;
            if (!texts[0]) return true;
            CMPIArray *array = PH_Dup_variable_string_Array(b, texts);
            if (!array) return true;
            CMPIValue v;
            v.array = array;
            return cw::set_value(inst, n, v, CMPI_stringA);
          }};
}

// Two property lists one after the other, for classes that publish a
// shared group of properties after their own.
template <class T, std::size_t A, std::size_t B>
constexpr std::array<T, A + B> join(const std::array<T, A> &first, const std::array<T, B> &second) {
  std::array<T, A + B> all{};
  for (std::size_t i = 0; i < A; ++i) all[i] = first[i];
  for (std::size_t i = 0; i < B; ++i) all[A + i] = second[i];
  return all;
}

}  // namespace mgmt

#endif  // ACCESS_ACCESSCOMMON_H
