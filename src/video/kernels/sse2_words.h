/*
 * Wraps an SSE2 register of eight 16-bit lanes in operators, so that a kernel written for a word
 * type, such as `forward_columns`, reads as plain arithmetic. `load` and `store` need a 16-byte
 * boundary, while the pixel functions take any address and touch eight bytes. Lanes wrap unless a
 * function's name says that it saturates, so callers pick the form by the range of their values.
 */
#pragma once

#include <emmintrin.h>

#include <cstdint>

namespace mivu {
namespace {

// An SSE2 register as 16-bit lanes. The operators wrap, and >> keeps the sign.
struct Sse2Words {
  static constexpr int kLanes = 8;

  // From a 16-byte boundary.
  static Sse2Words load(const void* source) {
    return {_mm_load_si128(static_cast<const __m128i*>(source))};
  }

  static Sse2Words splat(int16_t value) { return {_mm_set1_epi16(value)}; }

  __m128i bits;
};

inline void store(void* destination, Sse2Words x) {
  _mm_store_si128(static_cast<__m128i*>(destination), x.bits);
}

inline Sse2Words operator+(Sse2Words a, Sse2Words b) { return {_mm_add_epi16(a.bits, b.bits)}; }
inline Sse2Words operator-(Sse2Words a, Sse2Words b) { return {_mm_sub_epi16(a.bits, b.bits)}; }
inline Sse2Words operator*(Sse2Words a, Sse2Words b) { return {_mm_mullo_epi16(a.bits, b.bits)}; }
inline Sse2Words operator&(Sse2Words a, Sse2Words b) { return {_mm_and_si128(a.bits, b.bits)}; }
inline Sse2Words operator|(Sse2Words a, Sse2Words b) { return {_mm_or_si128(a.bits, b.bits)}; }
inline Sse2Words operator^(Sse2Words a, Sse2Words b) { return {_mm_xor_si128(a.bits, b.bits)}; }
inline Sse2Words operator<<(Sse2Words x, int count) { return {_mm_slli_epi16(x.bits, count)}; }
inline Sse2Words operator>>(Sse2Words x, int count) { return {_mm_srai_epi16(x.bits, count)}; }

inline Sse2Words add_saturated(Sse2Words a, Sse2Words b) {
  return {_mm_adds_epi16(a.bits, b.bits)};
}

inline Sse2Words subtract_saturated(Sse2Words a, Sse2Words b) {
  return {_mm_subs_epi16(a.bits, b.bits)};
}

// Keeps the upper 16 bits of each signed product, which rounds towards minus infinity: 1 times -1
// gives -1, not 0.
inline Sse2Words multiply_high(Sse2Words a, Sse2Words b) {
  return {_mm_mulhi_epi16(a.bits, b.bits)};
}

// Interleaving the low and high halves rebuilds whole 32-bit products, and the signed pack then
// clamps them: 300 times 200 is 60000 and comes out as 32767, where `*` would wrap to -5536.
inline Sse2Words multiply_saturated(Sse2Words a, Sse2Words b) {
  const __m128i low = (a * b).bits, high = multiply_high(a, b).bits;
  return {_mm_packs_epi32(_mm_unpacklo_epi16(low, high), _mm_unpackhi_epi16(low, high))};
}

// Multiplying by one and adding pairs widens to 32 bits first, so eight lanes of 32767 add up to
// 262136 without wrapping. The shuffles then swap the halves and the neighbours, which leaves the
// full sum in every lane.
inline int sum_of_lanes(Sse2Words x) {
  __m128i sums = _mm_madd_epi16(x.bits, _mm_set1_epi16(1));
  sums = _mm_add_epi32(sums, _mm_shuffle_epi32(sums, _MM_SHUFFLE(1, 0, 3, 2)));
  sums = _mm_add_epi32(sums, _mm_shuffle_epi32(sums, _MM_SHUFFLE(2, 3, 0, 1)));
  return _mm_cvtsi128_si32(sums);
}

// Between eight pixels at any address and a register of words. Storing clamps to 0..255.
inline Sse2Words load_pixels(const uint8_t* pixels) {
  return {_mm_unpacklo_epi8(_mm_loadu_si64(pixels), _mm_setzero_si128())};
}

inline void store_pixels(uint8_t* pixels, Sse2Words x) {
  _mm_storeu_si64(pixels, _mm_packus_epi16(x.bits, x.bits));
}

}  // namespace
}  // namespace mivu
