#pragma once

#include <cstdint>

#include "picture/block.h"
#include "picture/motion_vector.h"
#include "platform/cpu.h"

namespace mivu {

// The distance and prediction kernels of one processor path. Families are indexed by
// half_pel_mode(). References may have any alignment; on the SSE2 path a current macroblock and its
// stride are multiples of 16. Every kernel leaves the MMX state empty.
struct MotionKernels {
  using Activity = uint32_t (*)(const uint8_t* blk, int stride);

  // `h` counts rows: up to 16, or on the MMX path up to 32 and for BiSad 64. For Sad it is even.
  using Sad = uint32_t (*)(const uint8_t* ref, int ref_stride, const uint8_t* cur, int cur_stride,
                           int h);
  using BiSad = uint32_t (*)(const uint8_t* fwd, const uint8_t* bwd, int ref_stride,
                             const uint8_t* cur, int cur_stride, int h);

  // `position` is the full-pel position, in half samples, of a macroblock's prediction within the
  // `ref` plane of `width` by `height` samples, and `best` its SAD. Moves it by at most one half
  // sample and returns the SAD there; a SAD below `threshold` is good enough to stop at.
  using Refine = int (*)(const uint8_t* ref, const uint8_t* cur, int stride, int width, int height,
                         MotionVector& position, int best, int threshold);

  // These write `cur` minus its prediction to `res`, and give the SAD of each 8x8 block. With
  // `Sample` not const, the prediction then replaces `cur`.
  template <class Sample>
  using PredErr16 = void (*)(const uint8_t* ref, int ref_stride, Sample* cur, int cur_stride,
                             Block8x8 res[kLumaBlocks], uint32_t sad[kLumaBlocks]);
  template <class Sample>
  using PredErr8 = uint32_t (*)(const uint8_t* ref, int ref_stride, Sample* cur, int cur_stride,
                                Block8x8& res);

  // The two references must have the same stride.
  using BiPredErr16 = void (*)(const uint8_t* fwd, int fwd_stride, const uint8_t* bwd,
                               int bwd_stride, const uint8_t* cur, int cur_stride,
                               Block8x8 res[kLumaBlocks], uint32_t sad[kLumaBlocks]);
  using BiPredErr8 = uint32_t (*)(const uint8_t* fwd, int fwd_stride, const uint8_t* bwd,
                                  int bwd_stride, const uint8_t* cur, int cur_stride,
                                  Block8x8& res);

  Activity activity16;  // the sum of the absolute differences from the mean
  Sad sad16[kHalfPelModes];
  BiSad bi_sad16[kHalfPelModes * kHalfPelModes];
  Refine refine_halfpel;
  PredErr16<const uint8_t> pred_err16[kHalfPelModes];
  PredErr8<const uint8_t> pred_err8[kHalfPelModes];
  PredErr16<uint8_t> pred_err_store16[kHalfPelModes];
  PredErr8<uint8_t> pred_err_store8[kHalfPelModes];
  BiPredErr16 bi_pred_err16[kHalfPelModes * kHalfPelModes];
  BiPredErr8 bi_pred_err8[kHalfPelModes * kHalfPelModes];
  void (*prefetch16)(const uint8_t* block, int stride);  // MMX has no such instruction
};

const MotionKernels& motion_kernels(ProcessorPath path);

}  // namespace mivu
