/*
 * Transforms blocks in SSE2 registers, which hold a whole row of eight 16-bit values. The inverse
 * turns each row into samples with the weights for that row, then combines the eight registers in
 * one column pass. Its result stays in registers, so one routine serves three endings: back into
 * the block, out to a picture, or added to a picture. The forward transform only rounds and stores
 * the row sums that forward_transform hands to its callback.
 */
#include <cstddef>

#include "video/kernels/columns.h"
#include "video/kernels/forms.h"
#include "video/kernels/sse2_rows.h"

namespace mivu {
namespace {

using Words = Sse2Words;

Words inverse_row(const Block8x8& block, int row) {
  const int16_t* values = block.values + kBlockSize * row;
  const __m128i terms = _mm_unpacklo_epi16(_mm_loadu_si64(values), _mm_loadu_si64(values + 4));
  const RowSums sums = weigh(terms, kInverseWeights.rows[row]);
  // SSE2 has no integer shuffle that draws on two registers, so the float one gathers lanes 0 and
  // 2, then 1 and 3. The casts change only the type, not the bits.
  const __m128 low = _mm_castsi128_ps(sums.low), high = _mm_castsi128_ps(sums.high);
  const __m128i even = with_rounding<kInverseRowShift>(
      _mm_castps_si128(_mm_shuffle_ps(low, high, _MM_SHUFFLE(2, 0, 2, 0))));
  const __m128i odd = _mm_castps_si128(_mm_shuffle_ps(low, high, _MM_SHUFFLE(3, 1, 3, 1)));
  // The differences are samples 7 to 4, so their lanes are reversed to run from 4 to 7.
  const __m128i right = _mm_shuffle_epi32(_mm_sub_epi32(even, odd), _MM_SHUFFLE(0, 1, 2, 3));
  return descale<kInverseRowShift>(_mm_add_epi32(even, odd), right);
}

// The row pass, and over its results the column pass. Coefficients near full scale can take the
// latter beyond 16 bits, so its sums saturate.
Columns<Words> inverse_transform(const Block8x8& block) {
  constexpr auto add = add_saturated, subtract = subtract_saturated;
  const auto plus = [](Words x, int16_t rounding) { return add(x, Words::splat(rounding)); };
  // The tangent and the cosine exceed 32767 in units of 2^-16, so the multiplier is stored less
  // one and x is added back: for 1000, the tangent gives 1000 - 332 = 668.
  const auto times_tan3 = [](Words x) { return add(x, scaled(x, kTan3LessOne)); };
  const auto times_cos4 = [](Words x) { return add(x, scaled(x, kCos4LessOne)); };

  const Words x1 = inverse_row(block, 1), x7 = inverse_row(block, 7);
  const Words tp17 = add(x1, scaled(x7, kTan1)), tm17 = subtract(scaled(x1, kTan1), x7);
  const Words x3 = inverse_row(block, 3), x5 = inverse_row(block, 5);
  const Words tp35 = add(x3, times_tan3(x5)), tm35 = subtract(x5, times_tan3(x3));
  const Words e = subtract(tp17, tp35), f = plus(subtract(tm17, tm35), 1);
  const Words b0 = plus(add(tp17, tp35), 1), b3 = add(tm17, tm35);
  const Words b1 = made_odd(times_cos4(add(e, f))), b2 = made_odd(times_cos4(subtract(e, f)));

  const Words x2 = inverse_row(block, 2), x6 = inverse_row(block, 6);
  const Words tp26 = add(x2, scaled(x6, kTan2)), tm26 = subtract(scaled(x2, kTan2), x6);
  const Words x0 = inverse_row(block, 0), x4 = inverse_row(block, 4);
  const Words tp04 = add(x0, x4), tm04 = subtract(x0, x4);
  // 16 is half of the 32 that the final shift divides by. The truncated products in tp26 and tm26
  // are half a unit low on average, which subtraction turns into half a unit high, so a2 and a3
  // get 15.
  const Words a0 = plus(add(tp04, tp26), 16), a3 = plus(subtract(tp04, tp26), 15);
  const Words a1 = plus(add(tm04, tm26), 16), a2 = plus(subtract(tm04, tm26), 15);

  return {{add(a0, b0) >> 5, add(a1, b1) >> 5, add(a2, b2) >> 5, add(a3, b3) >> 5,
           subtract(a3, b3) >> 5, subtract(a2, b2) >> 5, subtract(a1, b1) >> 5,
           subtract(a0, b0) >> 5}};
}

}  // namespace

[[gnu::flatten]] void fdct_sse2(const Block8x8& source, Block8x8& destination) {
  constexpr int kShift = kForwardRowShift;
  forward_transform(source, kForwardWeights, [&](int row, const RowSums& sums) {
    store(destination.values + kBlockSize * row,
          descale<kShift>(with_rounding<kShift>(sums.low), with_rounding<kShift>(sums.high)));
  });
}

[[gnu::flatten]] void idct_sse2(Block8x8& block) {
  store_columns(block.values, inverse_transform(block));
}

[[gnu::flatten]] void idct_put_sse2(Block8x8& block, uint8_t* dst, int stride) {
  const Columns<Words> samples = inverse_transform(block);
#pragma GCC unroll 8
  // The wide row index keeps `row * stride` from being computed in int.
  for (ptrdiff_t row = 0; row < kBlockSize; ++row) {
    store_pixels(dst + row * stride, samples.rows[row]);
  }
}

[[gnu::flatten]] void idct_add_sse2(Block8x8& block, uint8_t* dst, int stride) {
  const Columns<Words> differences = inverse_transform(block);
#pragma GCC unroll 8
  for (ptrdiff_t row = 0; row < kBlockSize; ++row) {
    uint8_t* pixels = dst + row * stride;
    // The shift by 5 leaves differences within -1024..1023, so adding a pixel of up to 255 stays
    // within 16 bits.
    store_pixels(pixels, load_pixels(pixels) + differences.rows[row]);
  }
}

}  // namespace mivu
