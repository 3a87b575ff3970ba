#pragma once

#include <cstdint>

#include "picture/block.h"
#include "video/kernels/quant_tables.h"
#include "video/kernels/video_kernels.h"

namespace mivu {
namespace {

enum class BlockKind { intra, non_intra };

constexpr int kMidGreyDc = 8 * 128;
constexpr int kMaxMpeg1Level = 255;

constexpr int cut_for(int q) { return (q > 20) + (q > 26); }

// The cut of every form but the SSE2 ones, which keep a triangle.
inline void cut_in_row_order(Block8x8& block, int q) {
  constexpr int kKeptPositions[kCuts] = {kBlockArea, 22, 12};
  for (int i = kKeptPositions[cut_for(q)]; i < kBlockArea; ++i) block.values[i] = 0;
}

// Turns the DC coefficient into its level, with halves rounded away from mid-grey.
inline void quantise_intra_dc(Block8x8& block, int dc_precision) {
  const int shift = 3 - dc_precision;
  const int offset = block.values[0] - kMidGreyDc;
  const int rounding = ((1 << shift) - (offset < 0)) >> 1;
  block.values[0] = static_cast<int16_t>((offset + rounding) >> shift);
}

inline const ScaleTerms& scale_terms(int q) { return g_quant_tables.scales[q - 1]; }

// What a quantiser learns of the levels that it makes. An intra DC is not among them.
struct LevelSummary {
  int sum;  // of the magnitudes
  bool overflows_mpeg1;
};

template <class Words>
class LevelTally {
 public:
  void add(Words magnitudes) {
    sums_ = sums_ + magnitudes;
    bits_ = bits_ | magnitudes;
  }

  LevelSummary summary() const {
    return {sum_of_lanes(sums_), sum_of_lanes(bits_ & Words::splat(~kMaxMpeg1Level)) != 0};
  }

 private:
  Words sums_ = Words::splat(0);
  Words bits_ = Words::splat(0);
};

inline int finish_intra_mpeg1(Block8x8& block, int dc_precision, LevelSummary ac_levels) {
  quantise_intra_dc(block, dc_precision);
  return ac_levels.overflows_mpeg1 ? kLevelOverflow : 0;
}

constexpr int finish_non_intra_mpeg1(LevelSummary levels) {
  return levels.overflows_mpeg1 ? kLevelOverflow : levels.sum;
}

template <class Words>
void iquant_intra(const Block8x8& levels, Block8x8& destination, int dc_precision, int q) {
  const int dc = (levels.values[0] << (3 - dc_precision)) + kMidGreyDc;
  const Words scale = Words::load(scale_terms(q).quantiser);
#pragma GCC unroll 16
  for (int i = 0; i < kBlockArea; i += Words::kLanes) {
    const Words weighted =
        Words::load(levels.values + i) * Words::load(g_quant_tables.intra.weight + i);
    // Saturating before the shift is limiting to -2048..2047 after it.
    store(destination.values + i, multiply_saturated(weighted, scale) >> 4);
  }
  destination.values[0] = static_cast<int16_t>(dc);
}

}  // namespace
}  // namespace mivu
