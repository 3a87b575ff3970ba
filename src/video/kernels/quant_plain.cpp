/*
 * Quantises with real divisions by the matrix it is given, one coefficient at a time, after the
 * MMX forward transform. Intra blocks keep their DC coefficient through that loop, and a separate
 * step then turns it into a level. The summary of the loop supplies the overflow result or the sum
 * that the entry points return.
 */
#include <algorithm>
#include <cstdlib>

#include "video/kernels/forms.h"
#include "video/kernels/quant_rules.h"

namespace mivu {
namespace {

constexpr int kMaxMpeg2Level = 2047;

// Leaves the DC coefficient of an intra block as it is.
LevelSummary quantise(Block8x8& block, BlockKind kind, const QuantMatrix& matrix, int q) {
  const bool intra = kind == BlockKind::intra;
  const int rounding = intra ? scale_terms(q).intra_rounding[0] : 0;
  LevelSummary summary{};
  for (int i = intra ? 1 : 0; i < kBlockArea; ++i) {
    // With a weight of 16 and a scale of 8, a coefficient of 95 gives 3048 / 16 = 190. Intra
    // rounding adds 6, so 196 / 16 = 12, while a non-intra block gets 190 / 16 = 11.
    const int weighted = (32 * std::abs(block.values[i]) + matrix[i] / 2) / matrix[i];
    const int level = std::min((weighted + rounding) / (2 * q), kMaxMpeg2Level);
    block.values[i] = static_cast<int16_t>(block.values[i] < 0 ? -level : level);
    summary.sum += level;
    summary.overflows_mpeg1 |= level > kMaxMpeg1Level;
  }
  return summary;
}

}  // namespace

int fdct_quant_intra_mpeg1_c(Block8x8& block, const QuantMatrix& matrix, int dc_precision, int q) {
  fdct_mmx(block, block);
  cut_in_row_order(block, q);
  return finish_intra_mpeg1(block, dc_precision, quantise(block, BlockKind::intra, matrix, q));
}

void fdct_quant_intra_mpeg2_c(Block8x8& block, const QuantMatrix& matrix, int dc_precision, int q) {
  fdct_mmx(block, block);
  quantise(block, BlockKind::intra, matrix, q);
  quantise_intra_dc(block, dc_precision);
}

int fdct_quant_non_intra_mpeg1_c(const Block8x8& source, Block8x8& levels,
                                 const QuantMatrix& matrix, int q) {
  fdct_mmx(source, levels);
  cut_in_row_order(levels, q);
  return finish_non_intra_mpeg1(quantise(levels, BlockKind::non_intra, matrix, q));
}

int fdct_quant_non_intra_mpeg2_c(Block8x8& block, const QuantMatrix& matrix, int q) {
  fdct_mmx(block, block);
  return quantise(block, BlockKind::non_intra, matrix, q).sum;
}

}  // namespace mivu
