/*
 * Swaps the thread's MXCSR, returning the old value for later restoring.
 */
#include <xmmintrin.h>

#include "api/floating_point_guard.h"

namespace mivu {

uint32_t exchange_mxcsr(uint32_t mxcsr) {
  const uint32_t previous = _mm_getcsr();
  _mm_setcsr(mxcsr);
  return previous;
}

}  // namespace mivu
