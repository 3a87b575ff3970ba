/*
 * Fills the table of motion kernels for processors that offer MMX but no later extension. A small
 * struct supplies the few register operations that MMX has to build by hand, and the shared
 * templates turn them into one routine for each half-pel mode or pair of modes. Routines for two
 * predictions take the forward mode first and the backward mode second. The named constants exist
 * to be set into the table at the end, where position alone tells a caller which mode it gets.
 */
#include <mmintrin.h>

#include "motion/kernels/distance.h"
#include "motion/kernels/mmx_registers.h"
#include "motion/kernels/prediction_error.h"
#include "motion/kernels/refinement.h"
#include "motion/kernels/tables.h"

namespace mivu {
namespace {

using enum HalfPel;

// MMX has neither an average nor a SAD of bytes, so both go through 16-bit lanes. A lane of the
// sums takes every fourth column, which leaves room for 64 rows of a macroblock's width.
struct Mmx : MmxRegisters {
  // Rounds halves up, as (p + q + 1) >> 1: 200 and 101 give 302 >> 1 = 151. In bytes the sum could
  // overflow, but in 16-bit lanes it reaches 511 at most.
  static Row average(Row a, Row b) {
    const auto mean = [](__m64 p, __m64 q) {
      return _mm_srli_pi16(_mm_add_pi16(_mm_add_pi16(p, q), _mm_set1_pi16(1)), 1);
    };
    // The means are at most 255, so the saturating pack changes none of them. Low words go first
    // to keep the columns in order.
    return _mm_packs_pu16(mean(low_words(a), low_words(b)), mean(high_words(a), high_words(b)));
  }

  // A saturating subtraction gives zero where the result would be negative, so of the two
  // differences at most one is not zero, and OR joins them into the absolute value. For 10 and 14
  // they are 0 and 4, which gives 4.
  static Sums sad(Row a, Row b) {
    const Row distance = _mm_or_si64(_mm_subs_pu8(a, b), _mm_subs_pu8(b, a));
    // Columns 0 and 4 share a lane, as do 1 and 5, and so on. Over a width of 16 a lane gains up
    // to 4 * 255 = 1020 per row, so 64 rows reach 65280 and still fit, while 65 could overflow.
    return add(low_words(distance), high_words(distance));
  }

  // Interleaving with zero widens the lanes without a sign, so sums above 32767 stay positive.
  // Lanes 1, 2, 3 and 4 become the pairs 1, 2 and 3, 4, which add to 4, 6; the shift then brings
  // the upper half down for a total of 10.
  static uint32_t total(Sums sums) {
    const __m64 zero = _mm_setzero_si64();
    const __m64 pair = _mm_add_pi32(_mm_unpacklo_pi16(sums, zero), _mm_unpackhi_pi16(sums, zero));
    return low_lane(_mm_add_pi32(pair, _mm_srli_si64(pair, 32)));
  }

  // All the lanes fold into a single number, so one call writes only the first element.
  static void store_block_sads(uint32_t* sads, Sums sums) { *sads = total(sums); }
};

// Runs the SAD twice: against zero, which gives the sum of the pels, and then against their mean.
// With half the pels at 100 and half at 110 the sum is 26880, the mean 105 and the activity 256 *
// 5 = 1280. The division drops any fraction of the mean.
constexpr auto activity16_mmx = activity16<Mmx>;

// A register holds half of a 16-pel row, so block_sad takes its looping form: two strips, each in
// steps of two rows. The height must therefore be even.
constexpr auto sad16_full_mmx = sad16<Mmx, full>;
constexpr auto sad16_hx_mmx = sad16<Mmx, hx>;
constexpr auto sad16_hy_mmx = sad16<Mmx, hy>;
constexpr auto sad16_hxy_mmx = sad16<Mmx, hxy>;

// These go one row at a time, so any height up to the 64 rows that the lanes can hold will do. All
// sixteen pairs are instances of their own, unlike the error routines further down.
constexpr auto bi_sad16_full_full_mmx = bi_sad16<Mmx, full, full>;
constexpr auto bi_sad16_full_hx_mmx = bi_sad16<Mmx, full, hx>;
constexpr auto bi_sad16_full_hy_mmx = bi_sad16<Mmx, full, hy>;
constexpr auto bi_sad16_full_hxy_mmx = bi_sad16<Mmx, full, hxy>;
constexpr auto bi_sad16_hx_full_mmx = bi_sad16<Mmx, hx, full>;
constexpr auto bi_sad16_hx_hx_mmx = bi_sad16<Mmx, hx, hx>;
constexpr auto bi_sad16_hx_hy_mmx = bi_sad16<Mmx, hx, hy>;
constexpr auto bi_sad16_hx_hxy_mmx = bi_sad16<Mmx, hx, hxy>;
constexpr auto bi_sad16_hy_full_mmx = bi_sad16<Mmx, hy, full>;
constexpr auto bi_sad16_hy_hx_mmx = bi_sad16<Mmx, hy, hx>;
constexpr auto bi_sad16_hy_hy_mmx = bi_sad16<Mmx, hy, hy>;
constexpr auto bi_sad16_hy_hxy_mmx = bi_sad16<Mmx, hy, hxy>;
constexpr auto bi_sad16_hxy_full_mmx = bi_sad16<Mmx, hxy, full>;
constexpr auto bi_sad16_hxy_hx_mmx = bi_sad16<Mmx, hxy, hx>;
constexpr auto bi_sad16_hxy_hy_mmx = bi_sad16<Mmx, hxy, hy>;
constexpr auto bi_sad16_hxy_hxy_mmx = bi_sad16<Mmx, hxy, hxy>;

// The two routines are template arguments, so they have to be defined above this line. The
// diagonal one is not among them.
constexpr auto refine_halfpel_mmx = refine_in_turn<sad16_hx_mmx, sad16_hy_mmx>;

constexpr auto pred_err16_full_mmx = pred_err16<Mmx, full>;
constexpr auto pred_err16_hx_mmx = pred_err16<Mmx, hx>;
constexpr auto pred_err16_hy_mmx = pred_err16<Mmx, hy>;
constexpr auto pred_err16_hxy_mmx = pred_err16<Mmx, hxy>;

constexpr auto pred_err_store16_full_mmx = pred_err_store16<Mmx, full>;
constexpr auto pred_err_store16_hx_mmx = pred_err_store16<Mmx, hx>;
constexpr auto pred_err_store16_hy_mmx = pred_err_store16<Mmx, hy>;
constexpr auto pred_err_store16_hxy_mmx = pred_err_store16<Mmx, hxy>;

// Ten of the sixteen pairs are instances. The mean of two predictions does not depend on their
// order, so the other six can use the mirrored pair.
constexpr auto bi_pred_err16_full_full_mmx = bi_pred_err16<Mmx, full, full>;
constexpr auto bi_pred_err16_full_hx_mmx = bi_pred_err16<Mmx, full, hx>;
constexpr auto bi_pred_err16_full_hy_mmx = bi_pred_err16<Mmx, full, hy>;
constexpr auto bi_pred_err16_full_hxy_mmx = bi_pred_err16<Mmx, full, hxy>;
constexpr auto bi_pred_err16_hx_hx_mmx = bi_pred_err16<Mmx, hx, hx>;
constexpr auto bi_pred_err16_hx_hy_mmx = bi_pred_err16<Mmx, hx, hy>;
constexpr auto bi_pred_err16_hx_hxy_mmx = bi_pred_err16<Mmx, hx, hxy>;
constexpr auto bi_pred_err16_hy_hy_mmx = bi_pred_err16<Mmx, hy, hy>;
constexpr auto bi_pred_err16_hy_hxy_mmx = bi_pred_err16<Mmx, hy, hxy>;
constexpr auto bi_pred_err16_hxy_hxy_mmx = bi_pred_err16<Mmx, hxy, hxy>;
// The wrapped routine must be the exact mirror of the name: hx with full wraps full with hx. Any
// other pair has the same type and would compile, but would apply the wrong modes.
constexpr auto bi_pred_err16_hx_full_swap_mmx = swapped16<bi_pred_err16_full_hx_mmx>;
constexpr auto bi_pred_err16_hy_full_swap_mmx = swapped16<bi_pred_err16_full_hy_mmx>;
constexpr auto bi_pred_err16_hy_hx_swap_mmx = swapped16<bi_pred_err16_hx_hy_mmx>;
constexpr auto bi_pred_err16_hxy_full_swap_mmx = swapped16<bi_pred_err16_full_hxy_mmx>;
constexpr auto bi_pred_err16_hxy_hx_swap_mmx = swapped16<bi_pred_err16_hx_hxy_mmx>;
constexpr auto bi_pred_err16_hxy_hy_swap_mmx = swapped16<bi_pred_err16_hy_hxy_mmx>;

constexpr auto pred_err8_full_mmx = pred_err8<Mmx, full>;
constexpr auto pred_err8_hx_mmx = pred_err8<Mmx, hx>;
constexpr auto pred_err8_hy_mmx = pred_err8<Mmx, hy>;
constexpr auto pred_err8_hxy_mmx = pred_err8<Mmx, hxy>;

constexpr auto pred_err_store8_full_mmx = pred_err_store8<Mmx, full>;
constexpr auto pred_err_store8_hx_mmx = pred_err_store8<Mmx, hx>;
constexpr auto pred_err_store8_hy_mmx = pred_err_store8<Mmx, hy>;
constexpr auto pred_err_store8_hxy_mmx = pred_err_store8<Mmx, hxy>;

// The same ten pairs as for 16, in the same order.
constexpr auto bi_pred_err8_full_full_mmx = bi_pred_err8<Mmx, full, full>;
constexpr auto bi_pred_err8_full_hx_mmx = bi_pred_err8<Mmx, full, hx>;
constexpr auto bi_pred_err8_full_hy_mmx = bi_pred_err8<Mmx, full, hy>;
constexpr auto bi_pred_err8_full_hxy_mmx = bi_pred_err8<Mmx, full, hxy>;
constexpr auto bi_pred_err8_hx_hx_mmx = bi_pred_err8<Mmx, hx, hx>;
constexpr auto bi_pred_err8_hx_hy_mmx = bi_pred_err8<Mmx, hx, hy>;
constexpr auto bi_pred_err8_hx_hxy_mmx = bi_pred_err8<Mmx, hx, hxy>;
constexpr auto bi_pred_err8_hy_hy_mmx = bi_pred_err8<Mmx, hy, hy>;
constexpr auto bi_pred_err8_hy_hxy_mmx = bi_pred_err8<Mmx, hy, hxy>;
constexpr auto bi_pred_err8_hxy_hxy_mmx = bi_pred_err8<Mmx, hxy, hxy>;
// The six mirrored pairs again, through swapped8 and the routines for 8; those for 16 do not
// belong here.
constexpr auto bi_pred_err8_hx_full_swap_mmx = swapped8<bi_pred_err8_full_hx_mmx>;
constexpr auto bi_pred_err8_hy_full_swap_mmx = swapped8<bi_pred_err8_full_hy_mmx>;
constexpr auto bi_pred_err8_hy_hx_swap_mmx = swapped8<bi_pred_err8_hx_hy_mmx>;
constexpr auto bi_pred_err8_hxy_full_swap_mmx = swapped8<bi_pred_err8_full_hxy_mmx>;
constexpr auto bi_pred_err8_hxy_hx_swap_mmx = swapped8<bi_pred_err8_hx_hxy_mmx>;
constexpr auto bi_pred_err8_hxy_hy_swap_mmx = swapped8<bi_pred_err8_hy_hxy_mmx>;

}  // namespace

// Single modes run full, hx, hy, hxy. Pairs run through the backward modes for each forward mode,
// so with the modes counted from 0 a pair stands at 4 * forward + backward: hy with hx is at 4 * 2
// + 1 = 9. Entries within an array share one type, so the compiler does not notice two that change
// places. Plain MMX has no prefetch instruction, and the empty function lets callers call the
// entry without testing for null.
constexpr MotionKernels kMmxMotionKernels = {
    .activity16 = activity16_mmx,
    .sad16 = {sad16_full_mmx, sad16_hx_mmx, sad16_hy_mmx, sad16_hxy_mmx},
    .bi_sad16 = {bi_sad16_full_full_mmx, bi_sad16_full_hx_mmx, bi_sad16_full_hy_mmx,
                 bi_sad16_full_hxy_mmx, bi_sad16_hx_full_mmx, bi_sad16_hx_hx_mmx,
                 bi_sad16_hx_hy_mmx, bi_sad16_hx_hxy_mmx, bi_sad16_hy_full_mmx, bi_sad16_hy_hx_mmx,
                 bi_sad16_hy_hy_mmx, bi_sad16_hy_hxy_mmx, bi_sad16_hxy_full_mmx,
                 bi_sad16_hxy_hx_mmx, bi_sad16_hxy_hy_mmx, bi_sad16_hxy_hxy_mmx},
    .refine_halfpel = refine_halfpel_mmx,
    .pred_err16 = {pred_err16_full_mmx, pred_err16_hx_mmx, pred_err16_hy_mmx, pred_err16_hxy_mmx},
    .pred_err8 = {pred_err8_full_mmx, pred_err8_hx_mmx, pred_err8_hy_mmx, pred_err8_hxy_mmx},
    .pred_err_store16 = {pred_err_store16_full_mmx, pred_err_store16_hx_mmx,
                         pred_err_store16_hy_mmx, pred_err_store16_hxy_mmx},
    .pred_err_store8 = {pred_err_store8_full_mmx, pred_err_store8_hx_mmx, pred_err_store8_hy_mmx,
                        pred_err_store8_hxy_mmx},
    .bi_pred_err16 = {bi_pred_err16_full_full_mmx, bi_pred_err16_full_hx_mmx,
                      bi_pred_err16_full_hy_mmx, bi_pred_err16_full_hxy_mmx,
                      bi_pred_err16_hx_full_swap_mmx, bi_pred_err16_hx_hx_mmx,
                      bi_pred_err16_hx_hy_mmx, bi_pred_err16_hx_hxy_mmx,
                      bi_pred_err16_hy_full_swap_mmx, bi_pred_err16_hy_hx_swap_mmx,
                      bi_pred_err16_hy_hy_mmx, bi_pred_err16_hy_hxy_mmx,
                      bi_pred_err16_hxy_full_swap_mmx, bi_pred_err16_hxy_hx_swap_mmx,
                      bi_pred_err16_hxy_hy_swap_mmx, bi_pred_err16_hxy_hxy_mmx},
    .bi_pred_err8 = {bi_pred_err8_full_full_mmx, bi_pred_err8_full_hx_mmx, bi_pred_err8_full_hy_mmx,
                     bi_pred_err8_full_hxy_mmx, bi_pred_err8_hx_full_swap_mmx,
                     bi_pred_err8_hx_hx_mmx, bi_pred_err8_hx_hy_mmx, bi_pred_err8_hx_hxy_mmx,
                     bi_pred_err8_hy_full_swap_mmx, bi_pred_err8_hy_hx_swap_mmx,
                     bi_pred_err8_hy_hy_mmx, bi_pred_err8_hy_hxy_mmx,
                     bi_pred_err8_hxy_full_swap_mmx, bi_pred_err8_hxy_hx_swap_mmx,
                     bi_pred_err8_hxy_hy_swap_mmx, bi_pred_err8_hxy_hxy_mmx},
    .prefetch16 = [](const uint8_t*, int) {},
};

}  // namespace mivu
