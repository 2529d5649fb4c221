// What the capabilities classes of this area (CIM_RecordLogCapabilities,
// CIM_ProcessorCapabilities) publish alike, as their DMTF parent
// CIM_EnabledLogicalElementCapabilities has it: ElementName,
// ElementNameEditSupported, MaxElementNameLen (only when names can be
// edited, which they never can) and RequestedStatesSupported (an empty list
// is published, when asked for, as a null array).

#ifndef HARDWARE_ELEMENTCAPABILITIES_H
#define HARDWARE_ELEMENTCAPABILITIES_H

#include <array>
#include <cstddef>

#include "ClassModule.h"

namespace hw {

template <class R>
bool publish_max_name_length(const CMPIBroker *, const CMPIInstance *inst, const char *name,
                             const R &r) {
  if (!r.ElementNameEditSupported) return true;
  return cw::set_value(inst, name, cw::value_of<CMPI_uint16>(r.MaxElementNameLen), CMPI_uint16);
}

template <class R>
bool publish_requested_states(const CMPIBroker *b, const CMPIInstance *inst, const char *name,
                              const R &r) {
  CMPIValue v;
  v.array = cw::uint16_array(b, cw::list_values(r.RequestedStatesSupported));
  return cw::set_value(inst, name, v, CMPI_uint16A);
}

// The four shared properties, then the class's own.
template <class R, std::size_t N>
constexpr std::array<cw::Property<R>, 4 + N> capabilities_properties(
    const cw::Property<R> (&own)[N]) {
  std::array<cw::Property<R>, 4 + N> all{{
      cw::text<&R::ElementName>("ElementName"),
      cw::boolean<&R::ElementNameEditSupported>("ElementNameEditSupported"),
      cw::custom<R, publish_max_name_length<R>>("MaxElementNameLen"),
      cw::custom<R, publish_requested_states<R>>("RequestedStatesSupported"),
  }};
  for (std::size_t i = 0; i < N; ++i) all[4 + i] = own[i];
  return all;
}

}  // namespace hw

#endif  // HARDWARE_ELEMENTCAPABILITIES_H
