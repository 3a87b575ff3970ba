/*
 * Subtracts a prediction from the current samples and sums the absolute differences of each 8x8
 * block in the same pass. The entry points choose a square size and a row reader, and
 * prediction_error pulls one predicted row for each current row, strip by strip. Reader and
 * current pointer advance together, so rows must be taken in order from the top.
 */
#pragma once

#include <cstdint>
#include <type_traits>

#include "motion/kernels/rows.h"
#include "picture/block.h"

namespace mivu {
namespace {

// The residual and the SADs of a square of `size` samples, whose blocks are numbered row by row.
// `prediction(x)` gives the rows of its strip at column x; they replace a `cur` that is not const.
template <class Isa, int size, class Prediction, class Sample>
void prediction_error(Prediction prediction, Sample* cur, ptrdiff_t stride, Block8x8* res,
                      uint32_t* sad) {
  constexpr int kBlocksAcross = size / kBlockSize;
  for_each_strip<Isa, size>([&](int x) {
    // Made once for a strip, not for each block: with a vertical mode the reader keeps its last
    // reference row, so row 8, loaded to finish block 0, serves again to start block 2.
    auto predicted_rows = prediction(x);
    Sample* line = cur + x;
    unrolled<kBlocksAcross>([&](int block_row) {
      // With 8-wide rows, x = 8 and block_row = 1 give 1 * 2 + 1 = 3, the bottom right block.
      const int block = block_row * kBlocksAcross + x / kBlockSize;
      auto sums = Isa::no_sums();
      unrolled<kBlockSize>([&](int y) {
        const auto predicted = predicted_rows.next();
        const auto current = Isa::load_current(line);
        // Must follow the load, since the SAD and the residual below still need the old samples.
        if constexpr (!std::is_const_v<Sample>) Isa::store_current(line, predicted);
        sums = Isa::add(sums, Isa::sad(predicted, current));
        Isa::store_residual(res + block, y, current, predicted);
        line += stride;
      });
      Isa::store_block_sads(sad + block, sums);
    });
  });
  // Comes after the last store, because the MMX sets hold sums and rows in registers that x87 code
  // shares.
  Isa::finish();
}

template <class Isa, HalfPel mode, class Sample = const uint8_t>
[[gnu::flatten]] void pred_err16(const uint8_t* ref, int ref_stride, Sample* cur, int cur_stride,
                                 Block8x8 res[kLumaBlocks], uint32_t sad[kLumaBlocks]) {
  prediction_error<Isa, kMacroblockSize>(
      [&](int x) { return PredictedRows<Isa, mode>(ref + x, ref_stride); }, cur, cur_stride, res,
      sad);
}

template <class Isa, HalfPel mode, class Sample = const uint8_t>
[[gnu::flatten]] uint32_t pred_err8(const uint8_t* ref, int ref_stride, Sample* cur, int cur_stride,
                                    Block8x8& res) {
  uint32_t sad;
  // The column is ignored because the only strip starts at 0. This needs a kWidth of 8: a 16-wide
  // set would get 8 / 16 = 0 strips and leave `sad` unset.
  prediction_error<Isa, kBlockSize>([&](int) { return PredictedRows<Isa, mode>(ref, ref_stride); },
                                    cur, cur_stride, &res, &sad);
  return sad;
}

template <class Isa, HalfPel mode>
constexpr auto pred_err_store16 = pred_err16<Isa, mode, uint8_t>;

template <class Isa, HalfPel mode>
constexpr auto pred_err_store8 = pred_err8<Isa, mode, uint8_t>;

// These two stay out of line, so that the swap entries share their code.

template <class Isa, HalfPel mode_f, HalfPel mode_b>
[[gnu::flatten, gnu::noinline]] void bi_pred_err16(const uint8_t* fwd, int ref_stride,
                                                   const uint8_t* bwd, int, const uint8_t* cur,
                                                   int cur_stride, Block8x8 res[kLumaBlocks],
                                                   uint32_t sad[kLumaBlocks]) {
  // Both references step by the forward stride; the backward one is not even named.
  prediction_error<Isa, kMacroblockSize>(
      [&](int x) { return BiPredictedRows<Isa, mode_f, mode_b>(fwd + x, bwd + x, ref_stride); },
      cur, cur_stride, res, sad);
}

template <class Isa, HalfPel mode_f, HalfPel mode_b>
[[gnu::flatten, gnu::noinline]] uint32_t bi_pred_err8(const uint8_t* fwd, int ref_stride,
                                                      const uint8_t* bwd, int, const uint8_t* cur,
                                                      int cur_stride, Block8x8& res) {
  uint32_t sad;
  prediction_error<Isa, kBlockSize>(
      [&](int) { return BiPredictedRows<Isa, mode_f, mode_b>(fwd, bwd, ref_stride); }, cur,
      cur_stride, &res, &sad);
  return sad;
}

// The average of two predictions does not depend on their order, so ten kernels serve the sixteen
// pairs of modes.

template <auto direct>
void swapped16(const uint8_t* fwd, int fwd_stride, const uint8_t* bwd, int bwd_stride,
               const uint8_t* cur, int cur_stride, Block8x8 res[kLumaBlocks],
               uint32_t sad[kLumaBlocks]) {
  // Each stride travels with its pointer, so `direct` steps both references by bwd_stride here.
  direct(bwd, bwd_stride, fwd, fwd_stride, cur, cur_stride, res, sad);
}

template <auto direct>
uint32_t swapped8(const uint8_t* fwd, int fwd_stride, const uint8_t* bwd, int bwd_stride,
                  const uint8_t* cur, int cur_stride, Block8x8& res) {
  return direct(bwd, bwd_stride, fwd, fwd_stride, cur, cur_stride, res);
}

}  // namespace
}  // namespace mivu
