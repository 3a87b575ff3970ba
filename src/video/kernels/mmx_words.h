/*
 * Wraps MMX intrinsics in a small value type, so that templates written for lanes of words can run
 * on four at a time. The unnamed namespace gives each including source file its own copies, which
 * the linker cannot merge with copies built for another instruction set. Nothing here empties the
 * MMX state: code that uses these operations has to call _mm_empty before x87 floating point runs.
 */
#pragma once

#include <mmintrin.h>

#include <cstdint>
#include <cstring>

namespace mivu {
namespace {

// An MMX register as 16-bit lanes. The operators wrap, and >> keeps the sign.
struct MmxWords {
  static constexpr int kLanes = 4;

  // Copying through memcpy lets the source have any alignment and element type.
  static MmxWords load(const void* source) {
    __m64 loaded;
    std::memcpy(&loaded, source, sizeof loaded);
    return {loaded};
  }

  static MmxWords splat(int16_t value) { return {_mm_set1_pi16(value)}; }

  __m64 bits;
};

inline void store(void* destination, MmxWords x) { std::memcpy(destination, &x.bits, sizeof x); }

inline MmxWords operator+(MmxWords a, MmxWords b) { return {_mm_add_pi16(a.bits, b.bits)}; }
inline MmxWords operator-(MmxWords a, MmxWords b) { return {_mm_sub_pi16(a.bits, b.bits)}; }
inline MmxWords operator*(MmxWords a, MmxWords b) { return {_mm_mullo_pi16(a.bits, b.bits)}; }
inline MmxWords operator&(MmxWords a, MmxWords b) { return {_mm_and_si64(a.bits, b.bits)}; }
inline MmxWords operator|(MmxWords a, MmxWords b) { return {_mm_or_si64(a.bits, b.bits)}; }
inline MmxWords operator^(MmxWords a, MmxWords b) { return {_mm_xor_si64(a.bits, b.bits)}; }
inline MmxWords operator<<(MmxWords x, int count) { return {_mm_slli_pi16(x.bits, count)}; }
inline MmxWords operator>>(MmxWords x, int count) { return {_mm_srai_pi16(x.bits, count)}; }

// Zeros enter from the left, so 0x8000 shifted by one is 16384, where >> gives -16384.
inline MmxWords shift_unsigned(MmxWords x, int count) { return {_mm_srli_pi16(x.bits, count)}; }
inline MmxWords add_saturated(MmxWords a, MmxWords b) { return {_mm_adds_pi16(a.bits, b.bits)}; }
inline MmxWords multiply_high(MmxWords a, MmxWords b) { return {_mm_mulhi_pi16(a.bits, b.bits)}; }

inline MmxWords multiply_saturated(MmxWords a, MmxWords b) {
  // Interleaving the low and high halves rebuilds the full 32-bit products, which the pack then
  // clamps: 300 * 200 = 60000 becomes 32767.
  const __m64 low = (a * b).bits, high = multiply_high(a, b).bits;
  return {_mm_packs_pi32(_mm_unpacklo_pi16(low, high), _mm_unpackhi_pi16(low, high))};
}

inline int sum_of_lanes(MmxWords x) {
  // Multiplying by one adds neighbouring lanes, taken as signed, into 32 bits, so the total cannot
  // wrap.
  const __m64 pairs = _mm_madd_pi16(x.bits, _mm_set1_pi16(1));
  return _mm_cvtsi64_si32(_mm_add_pi32(pairs, _mm_unpackhi_pi32(pairs, pairs)));
}

// Between eight bytes and two registers of words. Narrowing clamps to 0..255.
inline MmxWords widen_low(MmxWords x) { return {_mm_unpacklo_pi8(x.bits, _mm_setzero_si64())}; }
inline MmxWords widen_high(MmxWords x) { return {_mm_unpackhi_pi8(x.bits, _mm_setzero_si64())}; }
inline MmxWords narrow(MmxWords low, MmxWords high) {
  return {_mm_packs_pu16(low.bits, high.bits)};
}

}  // namespace
}  // namespace mivu
