/*
 * Supplies the MMX way of multiplying by reciprocals to the shared quantiser and wraps the result
 * for MPEG-1 and MPEG-2. The matrix arguments go unused, as the weights come from g_quant_tables.
 * Intra forms quantise the AC levels first and the DC coefficient afterwards.
 */
#include "video/kernels/forms.h"
#include "video/kernels/reciprocal_quant.h"

namespace mivu {
namespace {

// MMX has only a signed high product, so both of its factors must stay below 2^15.
struct Mmx {
  static MmxWords divide_by_weight(MmxWords x, MmxWords reciprocal) {
    // Halving one factor and doubling the other keeps the product: 3208 over a weight of 16
    // becomes 1604 * 8192 >> 16 = 200.
    return multiply_high(shift_unsigned(x, 1), reciprocal << 1);
  }

  static MmxWords divide_by_scale(MmxWords x, MmxWords reciprocal, int q) {
    // For a scale of 1 the reciprocal is 32769, which a signed lane would read as negative.
    return q == 1 ? x >> 1 : multiply_high(x, reciprocal);
  }
};

LevelSummary fdct_quant_intra_ac_mmx(Block8x8& block, const QuantMatrix&, int q) {
  return fdct_quant<Mmx, BlockKind::intra>(block, block, q);
}

}  // namespace

int fdct_quant_intra_mpeg1_mmx(Block8x8& block, const QuantMatrix& matrix, int dc_precision,
                               int q) {
  return finish_intra_mpeg1(block, dc_precision, fdct_quant_intra_ac_mmx(block, matrix, q));
}

void fdct_quant_intra_mpeg2_mmx(Block8x8& block, const QuantMatrix& matrix, int dc_precision,
                                int q) {
  fdct_quant_intra_ac_mmx(block, matrix, q);
  quantise_intra_dc(block, dc_precision);
}

int fdct_quant_non_intra_mpeg1_mmx(const Block8x8& source, Block8x8& levels, const QuantMatrix&,
                                   int q) {
  return finish_non_intra_mpeg1(fdct_quant<Mmx, BlockKind::non_intra>(source, levels, q));
}

int fdct_quant_non_intra_mpeg2_mmx(Block8x8& block, const QuantMatrix&, int q) {
  return fdct_quant<Mmx, BlockKind::non_intra>(block, block, q).sum;
}

[[gnu::flatten]] void iquant_intra_mmx(const Block8x8& levels, Block8x8& destination,
                                       int dc_precision, const QuantMatrix&, int q) {
  iquant_intra<MmxWords>(levels, destination, dc_precision, q);
  // The shared inverse quantiser leaves this to its caller, unlike fdct_quant.
  _mm_empty();
}

}  // namespace mivu
