/*
 * Transforms 8x8 blocks forward and back in MMX registers of four 16-bit lanes. The forward
 * transform runs the shared column pass into the destination, then works on the rows there, with
 * weights of their own for each row. The inverse runs one row pass twice; each run transposes, so
 * the second handles the columns and leaves the block the right way round. The row passes form
 * 32-bit sums of products, round them and narrow them with saturation.
 */
#include "video/kernels/columns.h"
#include "video/kernels/forms.h"
#include "video/kernels/mmx_words.h"
#include "video/kernels/row_weights.h"

namespace mivu {
namespace {

using Words = MmxWords;

constexpr int kInverseColumnShift = 19;

// The eight 32-bit sums of a row pass, two to a register.
struct RowSums {
  __m64 pairs[4];
};

// `first` and `second` are the halves of the terms, in the order that RowWeights gives.
RowSums weigh(__m64 first, __m64 second, const RowWeights& weights) {
  const auto pair = [&](__m64 straight, __m64 crossed, int at) {
    return _mm_add_pi32(_mm_madd_pi16(straight, Words::load(weights.straight + at).bits),
                        _mm_madd_pi16(crossed, Words::load(weights.crossed + at).bits));
  };
  return {{pair(first, second, 0), pair(second, first, 4), pair(first, second, 8),
           pair(second, first, 12)}};
}

// Adding half the divisor makes the arithmetic shift in descale round to nearest: a shift of 19
// needs 2^18.
template <int shift>
__m64 with_rounding(__m64 sums) {
  return _mm_add_pi32(sums, _mm_set1_pi32(1 << (shift - 1)));
}

template <int shift>
Words descale(__m64 low, __m64 high) {
  return {_mm_packs_pi32(_mm_srai_pi32(low, shift), _mm_srai_pi32(high, shift))};
}

Words reversed(Words x) {
  // Lanes a b c d become c a d b after one riffle and d c b a after the second.
  const auto riffle = [](__m64 words) {
    return _mm_unpacklo_pi16(_mm_srli_si64(words, 32), words);
  };
  return {riffle(riffle(x.bits))};
}

void forward_row(int16_t* row, const RowWeights& weights) {
  constexpr int kShift = kForwardRowShift;
  const Words left = Words::load(row), right = reversed(Words::load(row + 4));
  const __m64 even = (left + right).bits, odd = (left - right).bits;
  // Sums of mirrored samples feed the low lane of each pair and differences the high lane, so the
  // even and the odd coefficients come out already interleaved.
  const RowSums sums = weigh(_mm_unpacklo_pi32(even, odd), _mm_unpackhi_pi32(even, odd), weights);
  for (int half = 0; half < 2; ++half) {
    store(row + 4 * half, descale<kShift>(with_rounding<kShift>(sums.pairs[2 * half]),
                                          with_rounding<kShift>(sums.pairs[2 * half + 1])));
  }
}

struct InverseRow {
  Words left;      // samples 0 to 3
  Words mirrored;  // samples 7 to 4
};

template <int shift>
InverseRow inverse_row(const int16_t* row) {
  const __m64 left = Words::load(row).bits, right = Words::load(row + 4).bits;
  const RowSums sums = weigh(_mm_unpacklo_pi16(left, right), _mm_unpackhi_pi16(left, right),
                             kInverseWeights.rows[0]);
  // Only the even sums are rounded: each enters both a sum and a difference, so both samples get
  // the rounding once.
  const __m64 even01 = with_rounding<shift>(_mm_unpacklo_pi32(sums.pairs[0], sums.pairs[1]));
  const __m64 even23 = with_rounding<shift>(_mm_unpacklo_pi32(sums.pairs[2], sums.pairs[3]));
  const __m64 odd01 = _mm_unpackhi_pi32(sums.pairs[0], sums.pairs[1]);
  const __m64 odd23 = _mm_unpackhi_pi32(sums.pairs[2], sums.pairs[3]);
  return {descale<shift>(_mm_add_pi32(even01, odd01), _mm_add_pi32(even23, odd23)),
          descale<shift>(_mm_sub_pi32(even01, odd01), _mm_sub_pi32(even23, odd23))};
}

// Stores lane n of the four registers `n * step` values from `first`.
void store_transposed(int16_t* first, int step, Words a, Words b, Words c, Words d) {
  const __m64 ab01 = _mm_unpacklo_pi16(a.bits, b.bits), ab23 = _mm_unpackhi_pi16(a.bits, b.bits);
  const __m64 cd01 = _mm_unpacklo_pi16(c.bits, d.bits), cd23 = _mm_unpackhi_pi16(c.bits, d.bits);
  store(first, {_mm_unpacklo_pi32(ab01, cd01)});
  store(first + step, {_mm_unpackhi_pi32(ab01, cd01)});
  store(first + 2 * step, {_mm_unpacklo_pi32(ab23, cd23)});
  store(first + 3 * step, {_mm_unpackhi_pi32(ab23, cd23)});
}

// Each row of the source, transformed, becomes a column of the destination.
template <int shift>
void inverse_pass(const Block8x8& source, Block8x8& destination) {
  // The first round writes to all eight destination rows while source rows 4 to 7 are still
  // unread, so the two blocks must be distinct.
  for (int top = 0; top < kBlockSize; top += 4) {
    const auto row = [&](int i) {
      return inverse_row<shift>(source.values + kBlockSize * (top + i));
    };
    const InverseRow a = row(0), b = row(1), c = row(2), d = row(3);
    int16_t* column = destination.values + top;
    store_transposed(column, kBlockSize, a.left, b.left, c.left, d.left);
    // Lane 0 holds sample 7 here, so the rows are filled upwards from the last: 7, 6, 5, 4.
    store_transposed(column + 7 * kBlockSize, -kBlockSize, a.mirrored, b.mirrored, c.mirrored,
                     d.mirrored);
  }
}

}  // namespace

// The source may be the destination, because all eight rows of a group of columns are loaded
// before any is stored.
[[gnu::flatten]] void fdct_mmx(const Block8x8& source, Block8x8& destination) {
  for (int column = 0; column < kBlockSize; column += Words::kLanes) {
    store_columns(destination.values + column, forward_columns<Words>(source.values + column));
  }
#pragma GCC unroll 8
  for (int row = 0; row < kBlockSize; ++row) {
    forward_row(destination.values + kBlockSize * row, kForwardWeights.rows[row]);
  }
  // MMX shares its registers with the x87 unit, so they must be marked empty before floating-point
  // code can use that unit.
  _mm_empty();
}

[[gnu::flatten]] void idct_mmx(Block8x8& block) {
  Block8x8 transposed;
  inverse_pass<kInverseRowShift>(block, transposed);
  inverse_pass<kInverseColumnShift>(transposed, block);
  _mm_empty();
}

}  // namespace mivu
