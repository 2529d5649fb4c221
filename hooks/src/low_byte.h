// The callers of some hooks hold byte-sized values (privileges, flags,
// channels) in wider integers; the command library takes bytes, and the
// hooks hand over the low byte, as the firmware's callers expect.

#ifndef ZOQHOOKS_LOW_BYTE_H
#define ZOQHOOKS_LOW_BYTE_H

#include <cstdint>

namespace zoqhooks {

constexpr uint8_t low_byte(int value) { return static_cast<uint8_t>(value & 0xFF); }

}  // namespace zoqhooks

#endif  // ZOQHOOKS_LOW_BYTE_H
