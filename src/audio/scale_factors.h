#pragma once

#include <array>
#include <cstddef>

#include "audio/audio_frame.h"

namespace mivu {

// 2^(1 - i/3) (ISO/IEC 11172-3, Table B.1), and a last one for silence.
inline constexpr auto scalefactor_values = [] {
  std::array<float, 1 << kScaleFactorBits> values = {2, 1.587401052f, 1.25992105f};
  for (size_t i = 3; i < values.size(); ++i) values[i] = values[i - 3] / 2;
  values.back() = 1e-20f;
  return values;
}();

// The values of scfsi, by the thirds that share a scale factor, and the scale factors that each
// sends.
enum Scfsi { kNoneShared, kFirstTwoShared, kAllShared, kLastTwoShared };
inline constexpr int scf_count[] = {3, 2, 1, 2};

// For each third, the smallest scale factor that no sample exceeds, or else the largest.
void calc_scale_factors(const SubbandSamples& samples, ScaleFactors& indices, int sblimit);

// Forms j_sample.
void combine_lr_samples(AudioFrame& frame);

// Merges scale factors that are close enough to be sent once, and sets scfsi.
void choose_scfsi(AudioFrame& frame, const AudioFrameParams& params);

}  // namespace mivu
