#pragma once

#include <span>

#include "motion/kernels/motion_kernels.h"
#include "picture/macroblock_info.h"
#include "picture/picture.h"

namespace mivu {

// For an I picture: measures every macroblock and makes it intra.
void measure_picture_activity(const MotionKernels& kernels, PictureGeometry geometry,
                              const uint8_t* luma, std::span<MacroblockInfo> info);

// How much there is to code: the activity of intra macroblocks and the distortion of the others.
float sum_picture_activity(std::span<const MacroblockInfo> info);

// Gives calm macroblocks and lone edges a finer quantiser, and busy areas, which hide their errors,
// a coarser one. Returns the average activity.
int set_activity_offsets(PictureGeometry geometry, std::span<MacroblockInfo> info);

}  // namespace mivu
