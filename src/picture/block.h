#pragma once

#include <cstdint>

namespace mivu {

inline constexpr int kMacroblockSize = 16;
inline constexpr int kBlockSize = 8;
inline constexpr int kBlockArea = 64;

// A macroblock is its luma blocks (top left, top right, bottom left, bottom right), Cb and Cr.
inline constexpr int kLumaBlocks = 4;
inline constexpr int kBlocksPerMacroblock = 6;

// Samples, differences, coefficients or levels, in row order.
struct alignas(16) Block8x8 {
  int16_t values[kBlockArea];
};

}  // namespace mivu
