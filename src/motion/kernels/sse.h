/*
 * Fills the 8x8 prediction-error templates with SSE's packed-byte average and SAD and gives each
 * instantiation a name for the kernel tables. Sse inherits its loads, stores and remaining
 * arithmetic from MmxRegisters and adds only what SSE does in one instruction. A kernel averages
 * rows to form the prediction, sums the differences from the current block and hands the sum out
 * through total or store_block_sads.
 */
#pragma once

#include <xmmintrin.h>

#include "motion/kernels/mmx_registers.h"
#include "motion/kernels/prediction_error.h"

namespace mivu {
namespace {

using enum HalfPel;

// The integer instructions that SSE adds to the MMX registers. The sums are one 16-bit lane.
struct Sse : MmxRegisters {
  // Rounds halves up, so 3 and 4 give 4.
  static Row average(Row a, Row b) { return _mm_avg_pu8(a, b); }
  // Eight differences of at most 255 add up to 2040 at most, so a row's sum fits its 16-bit lane.
  static Sums sad(Row a, Row b) { return _mm_sad_pu8(a, b); }
  static uint32_t total(Sums sums) { return low_lane(sums); }
  // A row covers one block here, so one element is written, where the 16-wide form writes two.
  static void store_block_sads(uint32_t* sads, Sums sums) { *sads = total(sums); }
};

// The 8x8 forms serve the SSE2 path as well, as their rows would fill only half of its registers.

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
// A pair in the other order reuses the kernel above with its references exchanged, so ten
// instantiations serve all sixteen pairs.
constexpr auto bi_pred_err8_hx_full_swap_sse = swapped8<bi_pred_err8_full_hx_sse>;
constexpr auto bi_pred_err8_hy_full_swap_sse = swapped8<bi_pred_err8_full_hy_sse>;
constexpr auto bi_pred_err8_hy_hx_swap_sse = swapped8<bi_pred_err8_hx_hy_sse>;
constexpr auto bi_pred_err8_hxy_full_swap_sse = swapped8<bi_pred_err8_full_hxy_sse>;
constexpr auto bi_pred_err8_hxy_hx_swap_sse = swapped8<bi_pred_err8_hx_hxy_sse>;
constexpr auto bi_pred_err8_hxy_hy_swap_sse = swapped8<bi_pred_err8_hy_hxy_sse>;

}  // namespace
}  // namespace mivu
