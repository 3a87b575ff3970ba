/*
 * Picks a scale factor for each third of a frame from the peaks of its subbands, then evens out
 * neighbouring ones so that fewer need sending. A larger index means a smaller scale factor
 * throughout. The indices must be calculated before choose_scfsi, which rewrites them in place.
 */
#include "audio/scale_factors.h"

#include <algorithm>
#include <cmath>

namespace mivu {
namespace {

// ISO/IEC 11172-3, Table C.4, by the classes of the two differences. Each digit names the third
// whose scale factor is used in that place, and 4 stands for the largest.
constexpr int scfsi_pattern[5][5] = {
    {0x123, 0x122, 0x122, 0x133, 0x123},  //
    {0x113, 0x111, 0x111, 0x444, 0x113},  //
    {0x111, 0x111, 0x111, 0x333, 0x113},  //
    {0x222, 0x222, 0x222, 0x333, 0x123},  //
    {0x123, 0x122, 0x122, 0x133, 0x123},
};

// A binary search down the falling table for the last entry that is not below the peak; it needs a
// table size that is a power of two. A peak of 1 gives index 3, silence the last index, and a peak
// above 2 gives 0.
int scale_factor_index(float peak) {
  int index = 0;
  for (int step = scalefactor_values.size() / 2; step > 0; step /= 2) {
    index += step * (scalefactor_values[index + step] >= peak);
  }
  return index;
}

// Classes 0 to 4 stand for d <= -3, -2 to -1, 0, 1 to 2, and >= 3.
int difference_class(int d) { return (d > -3) + (d >= 0) + (d > 0) + (d >= 3); }

// Applies the pattern to the indices of a subband, and returns its scfsi.
int merge_scale_factors(int& s0, int& s1, int& s2) {
  // Indices 10, 12, 12 differ by -2 and 0, classes 1 and 2. The pattern 0x111 makes all three 10,
  // and the result is kAllShared.
  const int pattern = scfsi_pattern[difference_class(s0 - s1)][difference_class(s1 - s2)];
  const int first = pattern >> 8, second = pattern >> 4 & 0xF, third = pattern & 0xF;
  // Copied first, since the assignments below overwrite the inputs. The smaller index is the
  // larger scale factor, hence the min.
  const int choices[] = {s0, s1, s2, std::min(s0, s2)};
  s0 = choices[first - 1];
  s1 = choices[second - 1];
  s2 = choices[third - 1];

  constexpr Scfsi kBySharing[2][2] = {{kNoneShared, kLastTwoShared}, {kFirstTwoShared, kAllShared}};
  return kBySharing[first == second][second == third];
}

}  // namespace

void calc_scale_factors(const SubbandSamples& samples, ScaleFactors& indices, int sblimit) {
  for (int third = 0; third < kThirds; ++third) {
    float peaks[kSubbands] = {};
    for (int block = third * kBlocksPerThird; block < (third + 1) * kBlocksPerThird; ++block) {
      for (int sb = 0; sb < kSubbands; ++sb) {
        peaks[sb] = std::max(peaks[sb], std::fabs(samples[block][sb]));
      }
    }
    // Entries from sblimit up are left as they were.
    for (int sb = 0; sb < sblimit; ++sb) indices[third][sb] = scale_factor_index(peaks[sb]);
  }
}

void combine_lr_samples(AudioFrame& frame) {
  const auto& [left, right] = frame.sb_sample;
  for (int block = 0; block < kBlocksPerFrame; ++block) {
    for (int sb = 0; sb < kSubbands; ++sb) {
      frame.j_sample[block][sb] = (left[block][sb] + right[block][sb]) * 0.5f;
    }
  }
}

void choose_scfsi(AudioFrame& frame, const AudioFrameParams& params) {
  for (int ch = 0; ch < params.channel_count; ++ch) {
    ScaleFactors& indices = frame.scalefactor[ch];
    for (int sb = 0; sb < params.sblimit; ++sb) {
      frame.scfsi[ch][sb] = merge_scale_factors(indices[0][sb], indices[1][sb], indices[2][sb]);
    }
  }
}

}  // namespace mivu
