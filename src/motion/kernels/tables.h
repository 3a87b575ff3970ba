#pragma once

#include "motion/kernels/motion_kernels.h"

namespace mivu {

// Each is defined in the one file that is compiled for its instruction set.
extern const MotionKernels kMmxMotionKernels;
extern const MotionKernels kSseMotionKernels;
extern const MotionKernels kSse2MotionKernels;  // without what it takes from the SSE path

}  // namespace mivu
