#pragma once

#include <mmintrin.h>

#include <cstdint>
#include <cstring>

#include "picture/block.h"

namespace mivu {
namespace {

// What MMX and SSE have in common: rows of eight samples, at any address.
struct MmxRegisters {
  using Row = __m64;
  using Sums = __m64;
  static constexpr int kWidth = 8;

  static Row load(const uint8_t* samples) {
    Row row;
    std::memcpy(&row, samples, sizeof row);
    return row;
  }

  static Row load_current(const uint8_t* samples) { return load(samples); }
  static void store_current(uint8_t* samples, Row row) { store(samples, row); }
  static Row splat(uint8_t sample) { return _mm_set1_pi8(static_cast<char>(sample)); }
  static Sums no_sums() { return _mm_setzero_si64(); }
  static Sums add(Sums a, Sums b) { return _mm_adds_pu16(a, b); }

  static void store_residual(Block8x8* block, int y, Row current, Row predicted) {
    int16_t* values = block->values + y * kBlockSize;
    store(values, _mm_subs_pi16(low_words(current), low_words(predicted)));
    store(values + 4, _mm_subs_pi16(high_words(current), high_words(predicted)));
  }

  static void finish() { _mm_empty(); }

 protected:
  static void store(void* to, __m64 value) { std::memcpy(to, &value, sizeof value); }
  static __m64 low_words(Row row) { return _mm_unpacklo_pi8(row, _mm_setzero_si64()); }
  static __m64 high_words(Row row) { return _mm_unpackhi_pi8(row, _mm_setzero_si64()); }

  // The empty statement keeps the compiler from putting off the move until after finish().
  static uint32_t low_lane(__m64 lanes) {
    uint32_t value = _mm_cvtsi64_si32(lanes);
    asm volatile("" : "+r"(value));
    return value;
  }
};

}  // namespace
}  // namespace mivu
