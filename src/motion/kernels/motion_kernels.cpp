#include "motion/kernels/motion_kernels.h"

#include <algorithm>

#include "motion/kernels/tables.h"

namespace mivu {
namespace {

// SSE2 adds nothing to these: the rows of an 8x8 block would fill only half of its registers.
MotionKernels with_sse_forms(MotionKernels kernels) {
  std::ranges::copy(kSseMotionKernels.pred_err8, kernels.pred_err8);
  std::ranges::copy(kSseMotionKernels.pred_err_store8, kernels.pred_err_store8);
  std::ranges::copy(kSseMotionKernels.bi_pred_err8, kernels.bi_pred_err8);
  kernels.prefetch16 = kSseMotionKernels.prefetch16;
  return kernels;
}

}  // namespace

const MotionKernels& motion_kernels(ProcessorPath path) {
  static const MotionKernels sse2 = with_sse_forms(kSse2MotionKernels);
  if (path == ProcessorPath::sse2) return sse2;
  return path == ProcessorPath::sse ? kSseMotionKernels : kMmxMotionKernels;
}

}  // namespace mivu
