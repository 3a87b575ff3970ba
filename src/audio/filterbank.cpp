#include "audio/filterbank.h"

#include <cmath>
#include <numbers>

namespace mivu {
namespace {

// The cosines are taken to nine decimals, like the window's coefficients.
void build_filter_matrix(FilterMatrix& m) {
  for (int i = 0; i < kSubbands / 2; ++i) {
    for (int k = 0; k < kSubbands; ++k) {
      const double cosine = std::cos(k * (2 * i + 1) * (std::numbers::pi / 64));
      // Volatile, or x87 code would skip the rounding to single precision.
      const volatile float billionths = static_cast<float>(std::round(1e9 * cosine));
      m[i][k] = static_cast<float>(billionths * 1e-9);
    }
  }
}

}  // namespace

Filterbank::Filterbank() { build_filter_matrix(m); }

void run_filterbank(Filterbank& bank, const AudioKernels& kernels, int channel,
                    const int16_t* samples, SubbandSamples& sb_sample) {
  alignas(16) float y[kPartialSums];
  for (int block = 0; block < kBlocksPerFrame; ++block) {
    kernels.analysis_window(samples + block * kSubbands, bank.history[channel], y);
    kernels.analysis_matrix(y, sb_sample[block], bank.m);
  }
}

}  // namespace mivu
