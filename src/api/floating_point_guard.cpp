#include "api/floating_point_guard.h"

namespace mivu {
namespace {

constexpr uint16_t kControlWord = 0x037F;
constexpr uint32_t kMxcsr = 0x1F80;

// The flags are cleared first, since FLDCW would raise an exception that is pending, and leave one
// pending for each flag that it unmasks.
uint16_t exchange_control_word(uint16_t control_word) {
  uint16_t previous;
  asm volatile("fnstcw %0" : "=m"(previous));
  asm volatile("fnclex; fldcw %0" : : "m"(control_word) : "memory");
  return previous;
}

}  // namespace

FloatingPointGuard::FloatingPointGuard() : control_word_(exchange_control_word(kControlWord)) {
  if (__builtin_cpu_supports("sse")) mxcsr_ = exchange_mxcsr(kMxcsr);
}

FloatingPointGuard::~FloatingPointGuard() {
  if (__builtin_cpu_supports("sse")) exchange_mxcsr(mxcsr_);
  exchange_control_word(control_word_);
}

}  // namespace mivu
