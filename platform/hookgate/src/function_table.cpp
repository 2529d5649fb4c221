// The hook table handed to the provider core at start-up.  Each slot holds
// one CIM_<Name> entry point, in the gate's fixed order.

#include <cstddef>

#include "hookgate.h"

namespace {

// The entry points in slot order; the list grows with the gate.
constexpr void *kSlots[] = {nullptr};

}  // namespace

void Get_Function_Pointer(void **table) {
  if (!table) return;
  for (std::size_t i = 0; i < HOOKGATE_SLOTS; ++i)
    table[i] = i < sizeof kSlots / sizeof kSlots[0] ? kSlots[i] : nullptr;
}
