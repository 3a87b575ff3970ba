/*
 * Builds the SSE2 kernel table by plugging one register policy, Sse2, into the shared 16-wide
 * templates. The templates own the loops and call the policy to load rows, average them into a
 * prediction, accumulate SADs and store residuals. Each instantiation gets a name, and the table
 * at the end arranges these names by half-pel mode. Callers pick a kernel by index, so the order
 * of the entries matters as much as the entries themselves.
 */
#include <emmintrin.h>

#include "motion/kernels/distance.h"
#include "motion/kernels/prediction_error.h"
#include "motion/kernels/refinement.h"
#include "motion/kernels/tables.h"

namespace mivu {
namespace {

using enum HalfPel;

// Whole rows of a macroblock. The sums are one 16-bit lane in each half of the register, for the
// left and the right block.
struct Sse2 {
  using Row = __m128i;
  using Sums = __m128i;
  // Samples to a row: a macroblock's full width, or two 8x8 blocks side by side.
  static constexpr int kWidth = 16;

  // A reference block can start at any sample, so this load must accept any address.
  static Row load(const uint8_t* samples) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(samples));
  }

  // The current picture's rows must start on a 16-byte boundary, as this load faults on any other
  // address. Don't use it for reference samples.
  static Row load_current(const uint8_t* samples) {
    return _mm_load_si128(reinterpret_cast<const __m128i*>(samples));
  }

  // Needs the same 16-byte alignment as load_current.
  static void store_current(uint8_t* samples, Row row) { store(samples, row); }
  // The cast changes the type and not the bits: 200 becomes -56, which is the same byte.
  static Row splat(uint8_t sample) { return _mm_set1_epi8(static_cast<char>(sample)); }
  // Rounds halves up, so 3 and 4 give 4.
  static Row average(Row a, Row b) { return _mm_avg_epu8(a, b); }
  static Sums no_sums() { return _mm_setzero_si128(); }
  // Each half of the register gets the sum of its own eight differences, at most 2040, with the
  // bits above the sum cleared.
  static Sums sad(Row a, Row b) { return _mm_sad_epu8(a, b); }
  // Saturates instead of wrapping. Sixteen rows bring a lane to 16 * 2040 = 32640 at most, so a
  // macroblock never gets to the limit.
  static Sums add(Sums a, Sums b) { return _mm_adds_epu16(a, b); }

  // The shuffle brings the upper half's sum down onto the lower one. Both blocks of a macroblock
  // together reach at most 65280, which still fits the 16-bit lane, and the zero lane above it
  // lets the low 32 bits be read as the result.
  static uint32_t total(Sums sums) {
    return _mm_cvtsi128_si32(add(sums, _mm_shuffle_epi32(sums, _MM_SHUFFLE(3, 2, 3, 2))));
  }

  // Keeps the two blocks apart: the left sum is in 16-bit lane 0 and the right one in lane 4, the
  // lowest lane of the upper half.
  static void store_block_sads(uint32_t sads[2], Sums sums) {
    sads[0] = _mm_cvtsi128_si32(sums);
    sads[1] = _mm_extract_epi16(sums, 4);
  }

  // Interleaving with zero widens the samples to 16 bits, so that differences from -255 to 255
  // keep their sign. The low eight samples go to row y of the left block and the high eight to the
  // same row of the right block. Both blocks must be aligned to 16 bytes; a row of eight 16-bit
  // values then keeps that alignment for the next.
  static void store_residual(Block8x8 blocks[2], int y, Row current, Row predicted) {
    const __m128i zero = _mm_setzero_si128();
    store(blocks[0].values + y * kBlockSize,
          _mm_subs_epi16(_mm_unpacklo_epi8(current, zero), _mm_unpacklo_epi8(predicted, zero)));
    store(blocks[1].values + y * kBlockSize,
          _mm_subs_epi16(_mm_unpackhi_epi8(current, zero), _mm_unpackhi_epi8(predicted, zero)));
  }

  // The XMM registers don't overlap the x87 registers as the MMX ones do, so there is no state to
  // clear after a kernel.
  static void finish() {}

 private:
  // An aligned store, which faults unless `to` is a multiple of 16.
  static void store(void* to, __m128i value) { _mm_store_si128(static_cast<__m128i*>(to), value); }
};

constexpr auto activity16_sse2 = activity16<Sse2>;

// One kernel for each half-pel mode. The full-pel one also serves the diamond search and the
// zero-vector check, which take it as entry 0.
constexpr auto sad16_full_sse2 = sad16<Sse2, full>;
constexpr auto sad16_hx_sse2 = sad16<Sse2, hx>;
constexpr auto sad16_hy_sse2 = sad16<Sse2, hy>;
constexpr auto sad16_hxy_sse2 = sad16<Sse2, hxy>;

// All sixteen pairs are instantiated directly here, without the swapping used for bi_pred_err16.
constexpr auto bi_sad16_full_full_sse2 = bi_sad16<Sse2, full, full>;
constexpr auto bi_sad16_full_hx_sse2 = bi_sad16<Sse2, full, hx>;
constexpr auto bi_sad16_full_hy_sse2 = bi_sad16<Sse2, full, hy>;
constexpr auto bi_sad16_full_hxy_sse2 = bi_sad16<Sse2, full, hxy>;
constexpr auto bi_sad16_hx_full_sse2 = bi_sad16<Sse2, hx, full>;
constexpr auto bi_sad16_hx_hx_sse2 = bi_sad16<Sse2, hx, hx>;
constexpr auto bi_sad16_hx_hy_sse2 = bi_sad16<Sse2, hx, hy>;
constexpr auto bi_sad16_hx_hxy_sse2 = bi_sad16<Sse2, hx, hxy>;
constexpr auto bi_sad16_hy_full_sse2 = bi_sad16<Sse2, hy, full>;
constexpr auto bi_sad16_hy_hx_sse2 = bi_sad16<Sse2, hy, hx>;
constexpr auto bi_sad16_hy_hy_sse2 = bi_sad16<Sse2, hy, hy>;
constexpr auto bi_sad16_hy_hxy_sse2 = bi_sad16<Sse2, hy, hxy>;
constexpr auto bi_sad16_hxy_full_sse2 = bi_sad16<Sse2, hxy, full>;
constexpr auto bi_sad16_hxy_hx_sse2 = bi_sad16<Sse2, hxy, hx>;
constexpr auto bi_sad16_hxy_hy_sse2 = bi_sad16<Sse2, hxy, hy>;
constexpr auto bi_sad16_hxy_hxy_sse2 = bi_sad16<Sse2, hxy, hxy>;

// The half-pel neighbours on each axis: kBack names the left or upper one, kForth the right or
// lower one.
constexpr auto hpel_sad16_left_sse2 = hpel_sad16<Sse2, hx, kBack>;
constexpr auto hpel_sad16_right_sse2 = hpel_sad16<Sse2, hx, kForth>;
constexpr auto hpel_sad16_up_sse2 = hpel_sad16<Sse2, hy, kBack>;
constexpr auto hpel_sad16_down_sse2 = hpel_sad16<Sse2, hy, kForth>;
constexpr auto hpel_sad16_left_right_sse2 = hpel_sad16_left_right<Sse2>;
constexpr auto hpel_sad16_up_down_sse2 = hpel_sad16_up_down<Sse2>;
// Each axis lists its back kernel, its forth kernel and the one that does both, in that order.
// Exchanging the first two would swap the directions that the refinement tries.
constexpr AxisKernels kHorizontal = {hpel_sad16_left_sse2, hpel_sad16_right_sse2,
                                     hpel_sad16_left_right_sse2};
constexpr AxisKernels kVertical = {hpel_sad16_up_sse2, hpel_sad16_down_sse2,
                                   hpel_sad16_up_down_sse2};
constexpr auto refine_halfpel_sse2 = refine_by_axes<kHorizontal, kVertical>;

// These measure the error alone, while the pred_err_store16 forms below are instantiated from the
// template that also stores.
constexpr auto pred_err16_full_sse2 = pred_err16<Sse2, full>;
constexpr auto pred_err16_hx_sse2 = pred_err16<Sse2, hx>;
constexpr auto pred_err16_hy_sse2 = pred_err16<Sse2, hy>;
constexpr auto pred_err16_hxy_sse2 = pred_err16<Sse2, hxy>;

constexpr auto pred_err_store16_full_sse2 = pred_err_store16<Sse2, full>;
constexpr auto pred_err_store16_hx_sse2 = pred_err_store16<Sse2, hx>;
constexpr auto pred_err_store16_hy_sse2 = pred_err_store16<Sse2, hy>;
constexpr auto pred_err_store16_hxy_sse2 = pred_err_store16<Sse2, hxy>;

// Only the pairs whose first mode doesn't come after the second in the order full, hx, hy, hxy.
constexpr auto bi_pred_err16_full_full_sse2 = bi_pred_err16<Sse2, full, full>;
constexpr auto bi_pred_err16_full_hx_sse2 = bi_pred_err16<Sse2, full, hx>;
constexpr auto bi_pred_err16_full_hy_sse2 = bi_pred_err16<Sse2, full, hy>;
constexpr auto bi_pred_err16_full_hxy_sse2 = bi_pred_err16<Sse2, full, hxy>;
constexpr auto bi_pred_err16_hx_hx_sse2 = bi_pred_err16<Sse2, hx, hx>;
constexpr auto bi_pred_err16_hx_hy_sse2 = bi_pred_err16<Sse2, hx, hy>;
constexpr auto bi_pred_err16_hx_hxy_sse2 = bi_pred_err16<Sse2, hx, hxy>;
constexpr auto bi_pred_err16_hy_hy_sse2 = bi_pred_err16<Sse2, hy, hy>;
constexpr auto bi_pred_err16_hy_hxy_sse2 = bi_pred_err16<Sse2, hy, hxy>;
constexpr auto bi_pred_err16_hxy_hxy_sse2 = bi_pred_err16<Sse2, hxy, hxy>;
// Averaging two predictions gives the same result in either order, so a mirrored pair needs no
// code of its own beyond exchanging the references.
constexpr auto bi_pred_err16_hx_full_swap_sse2 = swapped16<bi_pred_err16_full_hx_sse2>;
constexpr auto bi_pred_err16_hy_full_swap_sse2 = swapped16<bi_pred_err16_full_hy_sse2>;
constexpr auto bi_pred_err16_hy_hx_swap_sse2 = swapped16<bi_pred_err16_hx_hy_sse2>;
constexpr auto bi_pred_err16_hxy_full_swap_sse2 = swapped16<bi_pred_err16_full_hxy_sse2>;
constexpr auto bi_pred_err16_hxy_hx_swap_sse2 = swapped16<bi_pred_err16_hx_hxy_sse2>;
constexpr auto bi_pred_err16_hxy_hy_swap_sse2 = swapped16<bi_pred_err16_hy_hxy_sse2>;

}  // namespace

// Single-reference arrays run full, hx, hy, hxy. Bidirectional arrays are four such runs, with the
// first reference's mode changing slowest: hy then hx is entry 2 * 4 + 1 = 9. The compiler can't
// notice a misplaced entry, since all kernels in an array share a type. Members not named here
// keep their defaults. The declaration in tables.h gives this constant external linkage, so that
// include has to stay.
constexpr MotionKernels kSse2MotionKernels = {
    .activity16 = activity16_sse2,
    .sad16 = {sad16_full_sse2, sad16_hx_sse2, sad16_hy_sse2, sad16_hxy_sse2},
    .bi_sad16 = {bi_sad16_full_full_sse2, bi_sad16_full_hx_sse2, bi_sad16_full_hy_sse2,
                 bi_sad16_full_hxy_sse2, bi_sad16_hx_full_sse2, bi_sad16_hx_hx_sse2,
                 bi_sad16_hx_hy_sse2, bi_sad16_hx_hxy_sse2, bi_sad16_hy_full_sse2,
                 bi_sad16_hy_hx_sse2, bi_sad16_hy_hy_sse2, bi_sad16_hy_hxy_sse2,
                 bi_sad16_hxy_full_sse2, bi_sad16_hxy_hx_sse2, bi_sad16_hxy_hy_sse2,
                 bi_sad16_hxy_hxy_sse2},
    .refine_halfpel = refine_halfpel_sse2,
    .pred_err16 = {pred_err16_full_sse2, pred_err16_hx_sse2, pred_err16_hy_sse2,
                   pred_err16_hxy_sse2},
    .pred_err_store16 = {pred_err_store16_full_sse2, pred_err_store16_hx_sse2,
                         pred_err_store16_hy_sse2, pred_err_store16_hxy_sse2},
    .bi_pred_err16 = {bi_pred_err16_full_full_sse2, bi_pred_err16_full_hx_sse2,
                      bi_pred_err16_full_hy_sse2, bi_pred_err16_full_hxy_sse2,
                      bi_pred_err16_hx_full_swap_sse2, bi_pred_err16_hx_hx_sse2,
                      bi_pred_err16_hx_hy_sse2, bi_pred_err16_hx_hxy_sse2,
                      bi_pred_err16_hy_full_swap_sse2, bi_pred_err16_hy_hx_swap_sse2,
                      bi_pred_err16_hy_hy_sse2, bi_pred_err16_hy_hxy_sse2,
                      bi_pred_err16_hxy_full_swap_sse2, bi_pred_err16_hxy_hx_swap_sse2,
                      bi_pred_err16_hxy_hy_swap_sse2, bi_pred_err16_hxy_hxy_sse2},
};

}  // namespace mivu
