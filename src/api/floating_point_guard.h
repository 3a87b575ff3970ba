#pragma once

#include <cstdint>

namespace mivu {

// While it lives, the thread computes with the library's settings: every exception masked, rounding
// to nearest, and extended precision on the x87. The host then gets its own back, with the x87's
// exception flags clear.
//
// To the compiler the settings are no input of a computation. Both ends therefore stay out of line,
// where they might touch any memory, and what is computed from a context stays between them.
class FloatingPointGuard {
 public:
  FloatingPointGuard();
  ~FloatingPointGuard();
  FloatingPointGuard(const FloatingPointGuard&) = delete;
  FloatingPointGuard& operator=(const FloatingPointGuard&) = delete;

 private:
  uint16_t control_word_;
  uint32_t mxcsr_ = 0;
};

// Only for a processor with SSE.
uint32_t exchange_mxcsr(uint32_t mxcsr);

}  // namespace mivu
