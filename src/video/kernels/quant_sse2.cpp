/*
 * Transforms and quantises a block row by row in SSE2 registers. The division by the quantisation
 * matrix is folded into the weights of the row transform, so the callback receives sums that are
 * already weighted and only has to round them and divide by the scale. The cut is a choice among
 * weight sets made before the transform, not a clearing of coefficients after it. The matrix
 * arguments are therefore ignored.
 */
#include "video/kernels/forms.h"
#include "video/kernels/quant_rules.h"
#include "video/kernels/sse2_rows.h"

namespace mivu {
namespace {

using Words = Sse2Words;

// An intra block is left with its DC coefficient in place of a level.
template <BlockKind kind>
LevelSummary fdct_quant(const Block8x8& source, Block8x8& levels, int q) {
  constexpr bool kIntra = kind == BlockKind::intra;
  const FoldedWeights& weights = kIntra ? kFoldedIntraWeights : kFoldedNonIntraWeights;
  const Words reciprocal = Words::load(scale_terms(q).reciprocal);
  const Words rounding = kIntra ? Words::load(scale_terms(q).intra_rounding) : Words::splat(0);

  LevelTally<Words> tally;
  forward_transform(source, weights.cuts[cut_for(q)], [&](int row, const RowSums& sums) {
    // The quotient 32 F / W is (halves + 1) >> 1, and its magnitude ((halves ^ sign) + 1) >> 1. So
    // one packed average rounds it, drops its sign and adds the quantiser's rounding.
    const Words halves = descale<15>(sums.low, sums.high);
    const Words sign = halves >> 15;
    // The average is (a + b + 1) >> 1, so the rounding goes in doubled. With a scale of 8, halves
    // of -401 become 400, and (400 + 12 + 1) >> 1 = 206. Then 206 * 4097 >> 16 = 12, and the sign
    // makes it -12.
    const __m128i dividend = _mm_avg_epu16((halves ^ sign).bits, (rounding << 1).bits);
    Words magnitudes{_mm_mulhi_epu16(dividend, reciprocal.bits)};
    Words signed_levels = (magnitudes ^ sign) - sign;
    // Lane 0 of the first row is the intra DC. Its level is replaced by the plain coefficient,
    // which quantise_intra_dc needs later, and its magnitude is cleared so that the tally covers
    // AC levels only.
    if (kIntra && row == 0) {
      const int quotient = (_mm_extract_epi16(halves.bits, 0) + 1) >> 1;  // 4 F, as W is 8
      signed_levels = {_mm_insert_epi16(signed_levels.bits, quotient >> 2, 0)};
      magnitudes = {_mm_insert_epi16(magnitudes.bits, 0, 0)};
    }
    tally.add(magnitudes);
    store(levels.values + kBlockSize * row, signed_levels);
  });
  return tally.summary();
}

LevelSummary fdct_quant_intra_ac_sse2(Block8x8& block, int q) {
  return fdct_quant<BlockKind::intra>(block, block, q);
}

int fdct_quant_non_intra_core_sse2(Block8x8& block, int q) {
  return fdct_quant<BlockKind::non_intra>(block, block, q).sum;
}

}  // namespace

[[gnu::flatten]] int fdct_quant_intra_mpeg1_sse2(Block8x8& block, const QuantMatrix&,
                                                 int dc_precision, int q) {
  return finish_intra_mpeg1(block, dc_precision, fdct_quant_intra_ac_sse2(block, q));
}

[[gnu::flatten]] void fdct_quant_intra_mpeg2_sse2(Block8x8& block, const QuantMatrix&,
                                                  int dc_precision, int q) {
  fdct_quant_intra_ac_sse2(block, q);
  quantise_intra_dc(block, dc_precision);
}

[[gnu::flatten]] int fdct_quant_non_intra_mpeg1_sse2(const Block8x8& source, Block8x8& levels,
                                                     const QuantMatrix&, int q) {
  return finish_non_intra_mpeg1(fdct_quant<BlockKind::non_intra>(source, levels, q));
}

[[gnu::flatten]] int fdct_quant_non_intra_mpeg2_sse2(Block8x8& block, const QuantMatrix&, int q) {
  return fdct_quant_non_intra_core_sse2(block, q);
}

[[gnu::flatten]] void iquant_intra_sse2(const Block8x8& levels, Block8x8& destination,
                                        int dc_precision, const QuantMatrix&, int q) {
  // No emptying follows, because SSE2 registers are separate from those of the x87 unit.
  iquant_intra<Words>(levels, destination, dc_precision, q);
}

}  // namespace mivu
