/*
 * Supplies the SSE way of multiplying by reciprocals to the quantiser shared with the MMX forms.
 * The data stays in MMX registers, and only the high product differs. The entry points then finish
 * the DC coefficient or report overflow.
 */
#include <xmmintrin.h>

#include "video/kernels/forms.h"
#include "video/kernels/reciprocal_quant.h"

namespace mivu {
namespace {

struct Sse {
  static MmxWords divide_by_weight(MmxWords x, MmxWords reciprocal) {
    // The unsigned high product accepts factors up to 65535, so neither needs halving or doubling
    // first.
    return {_mm_mulhi_pu16(x.bits, reciprocal.bits)};
  }

  // The scale is not needed: even the reciprocal 32769, for a scale of 1, works unsigned, and 200
  // becomes 100.
  static MmxWords divide_by_scale(MmxWords x, MmxWords reciprocal, int) {
    return {_mm_mulhi_pu16(x.bits, reciprocal.bits)};
  }
};

LevelSummary fdct_quant_intra_ac_sse(Block8x8& block, const QuantMatrix&, int q) {
  return fdct_quant<Sse, BlockKind::intra>(block, block, q);
}

}  // namespace

int fdct_quant_intra_mpeg1_sse(Block8x8& block, const QuantMatrix& matrix, int dc_precision,
                               int q) {
  return finish_intra_mpeg1(block, dc_precision, fdct_quant_intra_ac_sse(block, matrix, q));
}

void fdct_quant_intra_mpeg2_sse(Block8x8& block, const QuantMatrix& matrix, int dc_precision,
                                int q) {
  fdct_quant_intra_ac_sse(block, matrix, q);
  quantise_intra_dc(block, dc_precision);
}

int fdct_quant_non_intra_mpeg1_sse(const Block8x8& source, Block8x8& levels, const QuantMatrix&,
                                   int q) {
  return finish_non_intra_mpeg1(fdct_quant<Sse, BlockKind::non_intra>(source, levels, q));
}

int fdct_quant_non_intra_mpeg2_sse(Block8x8& block, const QuantMatrix&, int q) {
  return fdct_quant<Sse, BlockKind::non_intra>(block, block, q).sum;
}

}  // namespace mivu
