#pragma once

#include "blocks.h"

// The arithmetic of the kernels, a value at a time.

namespace mivu {

Values plain_fdct(const Values& samples);
Values plain_idct(ProcessorPath path, const Values& coefficients);

// Levels, except that an intra block has its DC coefficient at position 0.
Values plain_quantise(ProcessorPath path, const Values& samples, bool intra, int q);

// Whether a position survives the path's cut of the high frequencies.
bool is_kept(ProcessorPath path, int position, int q);

}  // namespace mivu
