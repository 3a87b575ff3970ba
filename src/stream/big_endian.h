#pragma once

#include <cstdint>

namespace mivu {

// Writes the low `bytes` bytes of the value and moves the cursor past them.
inline void put_big_endian(uint64_t value, int bytes, uint8_t*& cursor) {
  while (bytes-- > 0) *cursor++ = static_cast<uint8_t>(value >> 8 * bytes);
}

}  // namespace mivu
