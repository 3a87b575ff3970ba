#pragma once

#include <emmintrin.h>

#include "video/kernels/columns.h"
#include "video/kernels/row_weights.h"
#include "video/kernels/sse2_words.h"

namespace mivu {
namespace {

// The eight 32-bit sums of a row pass.
struct RowSums {
  __m128i low;
  __m128i high;
};

// The terms are in the order that RowWeights gives.
inline RowSums weigh(__m128i terms, const RowWeights& weights) {
  const __m128i exchanged = _mm_shuffle_epi32(terms, _MM_SHUFFLE(1, 0, 3, 2));
  const auto four_sums = [&](int at) {
    return _mm_add_epi32(_mm_madd_epi16(Sse2Words::load(weights.straight + at).bits, terms),
                         _mm_madd_epi16(Sse2Words::load(weights.crossed + at).bits, exchanged));
  };
  return {four_sums(0), four_sums(8)};
}

template <int shift>
__m128i with_rounding(__m128i sums) {
  return _mm_add_epi32(sums, _mm_set1_epi32(1 << (shift - 1)));
}

template <int shift>
Sse2Words descale(__m128i low, __m128i high) {
  return {_mm_packs_epi32(_mm_srai_epi32(low, shift), _mm_srai_epi32(high, shift))};
}

// The forward transform but for its scaling. It reads the whole block, and then calls
// take_row(row, sums) for each row.
void forward_transform(const Block8x8& source, const BlockWeights& weights, auto take_row) {
  const Columns<Sse2Words> columns = forward_columns<Sse2Words>(source.values);
#pragma GCC unroll 4
  for (int row = 0; row < kBlockSize; row += 2) {
    const __m128i upper = _mm_shufflehi_epi16(columns.rows[row].bits, _MM_SHUFFLE(0, 1, 2, 3));
    const __m128i lower = _mm_shufflehi_epi16(columns.rows[row + 1].bits, _MM_SHUFFLE(0, 1, 2, 3));
    const Sse2Words left{_mm_unpacklo_epi64(upper, lower)};
    const Sse2Words mirrored{_mm_unpackhi_epi64(upper, lower)};
    const __m128i even = (left + mirrored).bits, odd = (left - mirrored).bits;
    take_row(row, weigh(_mm_unpacklo_epi32(even, odd), weights.rows[row]));
    take_row(row + 1, weigh(_mm_unpackhi_epi32(even, odd), weights.rows[row + 1]));
  }
}

}  // namespace
}  // namespace mivu
