#pragma once

#include "video/kernels/forms.h"
#include "video/kernels/mmx_words.h"
#include "video/kernels/quant_rules.h"

namespace mivu {
namespace {

// The body of the MMX and SSE quantisers, which differ in how `Isa` multiplies by a reciprocal. An
// intra block is left with its DC coefficient in place of a level.
template <class Isa, BlockKind kind>
LevelSummary fdct_quant(const Block8x8& source, Block8x8& levels, int q) {
  using Words = MmxWords;
  constexpr bool kIntra = kind == BlockKind::intra;
  const WeightTerms& weights = kIntra ? g_quant_tables.intra : g_quant_tables.non_intra;

  fdct_mmx(source, levels);
  cut_in_row_order(levels, q);
  const int16_t dc = levels.values[0];
  if (kIntra) levels.values[0] = 0;

  const Words reciprocal = Words::load(scale_terms(q).reciprocal);
  const Words rounding = Words::load(scale_terms(q).intra_rounding);
  LevelTally<Words> tally;
  for (int i = 0; i < kBlockArea; i += Words::kLanes) {
    const Words coefficients = Words::load(levels.values + i);
    const Words sign = coefficients >> 15;
    const Words dividend =
        (((coefficients ^ sign) - sign) << 5) + Words::load(weights.half_weight + i);
    const Words weighted = Isa::divide_by_weight(dividend, Words::load(weights.reciprocal + i));
    const Words magnitudes =
        Isa::divide_by_scale(kIntra ? weighted + rounding : weighted, reciprocal, q);
    tally.add(magnitudes);
    store(levels.values + i, (magnitudes ^ sign) - sign);
  }
  if (kIntra) levels.values[0] = dc;

  const LevelSummary summary = tally.summary();
  // Keeps Clang from moving the last MMX instructions past the emptying.
  asm volatile("" : : "r"(summary.sum), "r"(summary.overflows_mpeg1));
  _mm_empty();
  return summary;
}

}  // namespace
}  // namespace mivu
