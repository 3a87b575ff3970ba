#pragma once

#include "audio/audio_kernels.h"

namespace mivu {

// The discrete Hartley transform, in place, in natural order and unscaled.
void fft_1024(float (&x)[kPsyBlockSize]);

// Transforms `x` and gives the energy of each line. The padding of `energy` becomes 0.
void compute_fft_energy(float (&x)[kPsyBlockSize], float (&energy)[kLineRoom]);

}  // namespace mivu
