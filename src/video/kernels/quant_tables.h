#pragma once

#include <cstdint>

#include "picture/block.h"

namespace mivu {

inline constexpr int kMaxQuantiserScale = 112;

// A coarse quantiser cuts high frequencies away: none, many or most.
inline constexpr int kCuts = 3;

// Each value in eight lanes, of which an MMX register takes the first four.
struct alignas(16) ScaleTerms {
  uint16_t quantiser[8];
  uint16_t reciprocal[8];  // of twice the quantiser, in units of 2^-16
  uint16_t intra_rounding[8];
};

// One value for each position of a block.
struct alignas(16) WeightTerms {
  uint16_t weight[kBlockArea];
  uint16_t reciprocal[kBlockArea];  // in units of 2^-16
  uint16_t half_weight[kBlockArea];
};

// What lets the quantisers multiply in place of dividing.
struct QuantTables {
  ScaleTerms scales[kMaxQuantiserScale];  // from a scale of 1
  WeightTerms intra;
  WeightTerms non_intra;
};

extern const QuantTables g_quant_tables;

}  // namespace mivu
