#include "motion/kernels/motion_kernels.h"

#include "motion/kernels/tables.h"

namespace mivu {

const MotionKernels& motion_kernels(ProcessorPath path) {
  if (path == ProcessorPath::sse2) return kSse2MotionKernels;
  return path == ProcessorPath::sse ? kSseMotionKernels : kMmxMotionKernels;
}

}  // namespace mivu
