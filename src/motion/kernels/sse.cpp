/*
 * Builds the motion kernels for processors with SSE by instantiating the shared templates with one
 * instruction set, then gathers them in a table that motion_kernels() hands out. Sse supplies
 * averaging and difference sums, and inherits loads, stores and residuals from MmxRegisters. The
 * aliases give each instance a name, which the refinement plan, the swapped forms and the table
 * then use. The SSE2 path borrows the 8x8 prediction kernels and the prefetch from this table too.
 */
#include <xmmintrin.h>

#include "motion/kernels/distance.h"
#include "motion/kernels/mmx_registers.h"
#include "motion/kernels/prediction_error.h"
#include "motion/kernels/refinement.h"
#include "motion/kernels/tables.h"

namespace mivu {
namespace {

using enum HalfPel;

// The integer instructions that SSE adds to the MMX registers. The sums are one 16-bit lane.
struct Sse : MmxRegisters {
  // Rounds halves up: 1 and 2 give 2. A diagonal prediction rounds twice, so samples 0, 1 over 0,
  // 0 give 1 and 0, then 1, where a single rounding of all four, (1 + 2) >> 2, would give 0.
  static Row average(Row a, Row b) { return _mm_avg_pu8(a, b); }
  static Sums sad(Row a, Row b) { return _mm_sad_pu8(a, b); }
  // The low 32 bits are enough, since _mm_sad_pu8 clears all but the lowest 16-bit lane. A 16x16
  // block sums to at most 256 * 255 = 65280, which fits that lane; 17 rows could reach 69360, and
  // the saturating add would stop at 65535.
  static uint32_t total(Sums sums) { return low_lane(sums); }
  // A strip is 8 columns wide, so it covers one block and has one sum to write.
  static void store_block_sads(uint32_t* sads, Sums sums) { *sads = total(sums); }
};

constexpr auto activity16_sse = activity16<Sse>;

constexpr auto sad16_full_sse = sad16<Sse, full>;
constexpr auto sad16_hx_sse = sad16<Sse, hx>;
constexpr auto sad16_hy_sse = sad16<Sse, hy>;
constexpr auto sad16_hxy_sse = sad16<Sse, hxy>;

// All sixteen pairs are instantiated directly here, unlike the prediction error kernels below,
// which reuse ten.
constexpr auto bi_sad16_full_full_sse = bi_sad16<Sse, full, full>;
constexpr auto bi_sad16_full_hx_sse = bi_sad16<Sse, full, hx>;
constexpr auto bi_sad16_full_hy_sse = bi_sad16<Sse, full, hy>;
constexpr auto bi_sad16_full_hxy_sse = bi_sad16<Sse, full, hxy>;
constexpr auto bi_sad16_hx_full_sse = bi_sad16<Sse, hx, full>;
constexpr auto bi_sad16_hx_hx_sse = bi_sad16<Sse, hx, hx>;
constexpr auto bi_sad16_hx_hy_sse = bi_sad16<Sse, hx, hy>;
constexpr auto bi_sad16_hx_hxy_sse = bi_sad16<Sse, hx, hxy>;
constexpr auto bi_sad16_hy_full_sse = bi_sad16<Sse, hy, full>;
constexpr auto bi_sad16_hy_hx_sse = bi_sad16<Sse, hy, hx>;
constexpr auto bi_sad16_hy_hy_sse = bi_sad16<Sse, hy, hy>;
constexpr auto bi_sad16_hy_hxy_sse = bi_sad16<Sse, hy, hxy>;
constexpr auto bi_sad16_hxy_full_sse = bi_sad16<Sse, hxy, full>;
constexpr auto bi_sad16_hxy_hx_sse = bi_sad16<Sse, hxy, hx>;
constexpr auto bi_sad16_hxy_hy_sse = bi_sad16<Sse, hxy, hy>;
constexpr auto bi_sad16_hxy_hxy_sse = bi_sad16<Sse, hxy, hxy>;

// Left and right share the hx kernel, and up and down the hy one; the back forms only start one
// sample or one row earlier.
constexpr auto hpel_sad16_left_sse = hpel_sad16<Sse, hx, kBack>;
constexpr auto hpel_sad16_right_sse = hpel_sad16<Sse, hx, kForth>;
constexpr auto hpel_sad16_up_sse = hpel_sad16<Sse, hy, kBack>;
constexpr auto hpel_sad16_down_sse = hpel_sad16<Sse, hy, kForth>;
// These measure both neighbours in one pass over the current block. On equal sums the forth
// neighbour wins, as its direction is kept unless back is strictly smaller.
constexpr auto hpel_sad16_left_right_sse = hpel_sad16_left_right<Sse>;
constexpr auto hpel_sad16_up_down_sse = hpel_sad16_up_down<Sse>;
// The order is back, forth, both. Exchanging the first two would still compile, but at a picture
// edge the plan would then measure the neighbour that lies outside.
constexpr AxisKernels kHorizontal = {hpel_sad16_left_sse, hpel_sad16_right_sse,
                                     hpel_sad16_left_right_sse};
constexpr AxisKernels kVertical = {hpel_sad16_up_sse, hpel_sad16_down_sse, hpel_sad16_up_down_sse};
// Moves on one axis at most, and a tie between the axes goes to the vertical one. With best 900,
// threshold 800 and both axes at 850, 850 < 850 fails for x, 850 < 900 holds for y, and 850 is
// returned.
constexpr auto refine_halfpel_sse = refine_by_axes<kHorizontal, kVertical>;

// The left strip fills blocks 0 and 2, then the right strip fills 1 and 3.
constexpr auto pred_err16_full_sse = pred_err16<Sse, full>;
constexpr auto pred_err16_hx_sse = pred_err16<Sse, hx>;
constexpr auto pred_err16_hy_sse = pred_err16<Sse, hy>;
constexpr auto pred_err16_hxy_sse = pred_err16<Sse, hxy>;

// The current samples are lost after these, so any other measurement against them has to come
// first.
constexpr auto pred_err_store16_full_sse = pred_err_store16<Sse, full>;
constexpr auto pred_err_store16_hx_sse = pred_err_store16<Sse, hx>;
constexpr auto pred_err_store16_hy_sse = pred_err_store16<Sse, hy>;
constexpr auto pred_err_store16_hxy_sse = pred_err_store16<Sse, hxy>;

constexpr auto bi_pred_err16_full_full_sse = bi_pred_err16<Sse, full, full>;
constexpr auto bi_pred_err16_full_hx_sse = bi_pred_err16<Sse, full, hx>;
constexpr auto bi_pred_err16_full_hy_sse = bi_pred_err16<Sse, full, hy>;
constexpr auto bi_pred_err16_full_hxy_sse = bi_pred_err16<Sse, full, hxy>;
constexpr auto bi_pred_err16_hx_hx_sse = bi_pred_err16<Sse, hx, hx>;
constexpr auto bi_pred_err16_hx_hy_sse = bi_pred_err16<Sse, hx, hy>;
constexpr auto bi_pred_err16_hx_hxy_sse = bi_pred_err16<Sse, hx, hxy>;
constexpr auto bi_pred_err16_hy_hy_sse = bi_pred_err16<Sse, hy, hy>;
constexpr auto bi_pred_err16_hy_hxy_sse = bi_pred_err16<Sse, hy, hxy>;
constexpr auto bi_pred_err16_hxy_hxy_sse = bi_pred_err16<Sse, hxy, hxy>;
// The name gives the caller's modes, forward first, and the argument is the kernel for the reverse
// pair. Here the full-pel backward reference becomes the first one of full_hx, and the hx forward
// reference the second.
constexpr auto bi_pred_err16_hx_full_swap_sse = swapped16<bi_pred_err16_full_hx_sse>;
constexpr auto bi_pred_err16_hy_full_swap_sse = swapped16<bi_pred_err16_full_hy_sse>;
constexpr auto bi_pred_err16_hy_hx_swap_sse = swapped16<bi_pred_err16_hx_hy_sse>;
constexpr auto bi_pred_err16_hxy_full_swap_sse = swapped16<bi_pred_err16_full_hxy_sse>;
constexpr auto bi_pred_err16_hxy_hx_swap_sse = swapped16<bi_pred_err16_hx_hxy_sse>;
constexpr auto bi_pred_err16_hxy_hy_swap_sse = swapped16<bi_pred_err16_hy_hxy_sse>;

// These serve the SSE2 path as well, and need no alignment there, because MmxRegisters loads
// current rows from any address.
constexpr auto pred_err8_full_sse = pred_err8<Sse, full>;
constexpr auto pred_err8_hx_sse = pred_err8<Sse, hx>;
constexpr auto pred_err8_hy_sse = pred_err8<Sse, hy>;
constexpr auto pred_err8_hxy_sse = pred_err8<Sse, hxy>;

constexpr auto pred_err_store8_full_sse = pred_err_store8<Sse, full>;
constexpr auto pred_err_store8_hx_sse = pred_err_store8<Sse, hx>;
constexpr auto pred_err_store8_hy_sse = pred_err_store8<Sse, hy>;
constexpr auto pred_err_store8_hxy_sse = pred_err_store8<Sse, hxy>;

constexpr auto bi_pred_err8_full_full_sse = bi_pred_err8<Sse, full, full>;
constexpr auto bi_pred_err8_full_hx_sse = bi_pred_err8<Sse, full, hx>;
constexpr auto bi_pred_err8_full_hy_sse = bi_pred_err8<Sse, full, hy>;
constexpr auto bi_pred_err8_full_hxy_sse = bi_pred_err8<Sse, full, hxy>;
constexpr auto bi_pred_err8_hx_hx_sse = bi_pred_err8<Sse, hx, hx>;
constexpr auto bi_pred_err8_hx_hy_sse = bi_pred_err8<Sse, hx, hy>;
constexpr auto bi_pred_err8_hx_hxy_sse = bi_pred_err8<Sse, hx, hxy>;
constexpr auto bi_pred_err8_hy_hy_sse = bi_pred_err8<Sse, hy, hy>;
constexpr auto bi_pred_err8_hy_hxy_sse = bi_pred_err8<Sse, hy, hxy>;
constexpr auto bi_pred_err8_hxy_hxy_sse = bi_pred_err8<Sse, hxy, hxy>;
// Swapped in the same way as the 16x16 forms.
constexpr auto bi_pred_err8_hx_full_swap_sse = swapped8<bi_pred_err8_full_hx_sse>;
constexpr auto bi_pred_err8_hy_full_swap_sse = swapped8<bi_pred_err8_full_hy_sse>;
constexpr auto bi_pred_err8_hy_hx_swap_sse = swapped8<bi_pred_err8_hx_hy_sse>;
constexpr auto bi_pred_err8_hxy_full_swap_sse = swapped8<bi_pred_err8_full_hxy_sse>;
constexpr auto bi_pred_err8_hxy_hx_swap_sse = swapped8<bi_pred_err8_hx_hxy_sse>;
constexpr auto bi_pred_err8_hxy_hy_swap_sse = swapped8<bi_pred_err8_hy_hxy_sse>;

// Hints at the first byte of each row only, so where a row crosses a cache line its tail is not
// requested.
void prefetch16_sse(const uint8_t* block, int stride) {
  for (int y = 0; y < kMacroblockSize; ++y, block += stride) __builtin_prefetch(block);
}

}  // namespace

// The position in each array selects the kernel, so the order must stay full, hx, hy, hxy. In the
// pair arrays the forward mode counts in fours: hy forward with hx backward is 2 * 4 + 1 = 9, the
// hy_hx entry.
constexpr MotionKernels kSseMotionKernels = {
    .activity16 = activity16_sse,
    .sad16 = {sad16_full_sse, sad16_hx_sse, sad16_hy_sse, sad16_hxy_sse},
    .bi_sad16 = {bi_sad16_full_full_sse, bi_sad16_full_hx_sse, bi_sad16_full_hy_sse,
                 bi_sad16_full_hxy_sse, bi_sad16_hx_full_sse, bi_sad16_hx_hx_sse,
                 bi_sad16_hx_hy_sse, bi_sad16_hx_hxy_sse, bi_sad16_hy_full_sse, bi_sad16_hy_hx_sse,
                 bi_sad16_hy_hy_sse, bi_sad16_hy_hxy_sse, bi_sad16_hxy_full_sse,
                 bi_sad16_hxy_hx_sse, bi_sad16_hxy_hy_sse, bi_sad16_hxy_hxy_sse},
    .refine_halfpel = refine_halfpel_sse,
    .pred_err16 = {pred_err16_full_sse, pred_err16_hx_sse, pred_err16_hy_sse, pred_err16_hxy_sse},
    .pred_err8 = {pred_err8_full_sse, pred_err8_hx_sse, pred_err8_hy_sse, pred_err8_hxy_sse},
    .pred_err_store16 = {pred_err_store16_full_sse, pred_err_store16_hx_sse,
                         pred_err_store16_hy_sse, pred_err_store16_hxy_sse},
    .pred_err_store8 = {pred_err_store8_full_sse, pred_err_store8_hx_sse, pred_err_store8_hy_sse,
                        pred_err_store8_hxy_sse},
    .bi_pred_err16 = {bi_pred_err16_full_full_sse, bi_pred_err16_full_hx_sse,
                      bi_pred_err16_full_hy_sse, bi_pred_err16_full_hxy_sse,
                      bi_pred_err16_hx_full_swap_sse, bi_pred_err16_hx_hx_sse,
                      bi_pred_err16_hx_hy_sse, bi_pred_err16_hx_hxy_sse,
                      bi_pred_err16_hy_full_swap_sse, bi_pred_err16_hy_hx_swap_sse,
                      bi_pred_err16_hy_hy_sse, bi_pred_err16_hy_hxy_sse,
                      bi_pred_err16_hxy_full_swap_sse, bi_pred_err16_hxy_hx_swap_sse,
                      bi_pred_err16_hxy_hy_swap_sse, bi_pred_err16_hxy_hxy_sse},
    .bi_pred_err8 = {bi_pred_err8_full_full_sse, bi_pred_err8_full_hx_sse, bi_pred_err8_full_hy_sse,
                     bi_pred_err8_full_hxy_sse, bi_pred_err8_hx_full_swap_sse,
                     bi_pred_err8_hx_hx_sse, bi_pred_err8_hx_hy_sse, bi_pred_err8_hx_hxy_sse,
                     bi_pred_err8_hy_full_swap_sse, bi_pred_err8_hy_hx_swap_sse,
                     bi_pred_err8_hy_hy_sse, bi_pred_err8_hy_hxy_sse,
                     bi_pred_err8_hxy_full_swap_sse, bi_pred_err8_hxy_hx_swap_sse,
                     bi_pred_err8_hxy_hy_swap_sse, bi_pred_err8_hxy_hxy_sse},
    .prefetch16 = prefetch16_sse,
};

}  // namespace mivu
