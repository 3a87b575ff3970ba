#pragma once

#include <array>
#include <cstdint>
#include <cstring>

#include "picture/block.h"

namespace mivu {

// The positions of a block's coefficients, in the order in which they are coded.
using Scan = std::array<uint8_t, kBlockArea>;

// ISO/IEC 13818-2, Figure 7-2: up and down the diagonals in turn.
inline constexpr Scan kZigzagScan = [] {
  Scan scan{};
  int next = 0;
  for (int diagonal = 0; diagonal < 2 * kBlockSize - 1; ++diagonal) {
    for (int step = 0; step <= diagonal; ++step) {
      const int row = diagonal % 2 ? step : diagonal - step, column = diagonal - row;
      if (row < kBlockSize && column < kBlockSize) scan[next++] = row * kBlockSize + column;
    }
  }
  return scan;
}();

// ISO/IEC 13818-2, Figure 7-3
inline constexpr Scan kAlternateScan = {
    0,  8,  16, 24, 1, 9,  2,  10, 17, 25, 32, 40, 48, 56, 57, 49,  //
    41, 33, 26, 18, 3, 11, 4,  12, 19, 27, 34, 42, 50, 58, 35, 43,  //
    51, 59, 20, 28, 5, 13, 6,  14, 21, 29, 36, 44, 52, 60, 37, 45,  //
    53, 61, 22, 30, 7, 15, 23, 31, 38, 46, 54, 62, 39, 47, 55, 63};

// Bit n tells whether the n-th level of a scan is not 0. The block coders go from mark to mark,
// since testing the levels in turn would cost a mispredicted branch for nearly each that is not 0.
using LevelMarks = uint64_t;

// For each row, and each set of its columns, the bits of their indices in the scan.
template <const Scan& scan>
inline constexpr auto kScanMarks = [] {
  std::array<std::array<LevelMarks, 1 << kBlockSize>, kBlockSize> marks{};
  for (int index = 0; index < kBlockArea; ++index) {
    const int row = scan[index] / kBlockSize, column = scan[index] % kBlockSize;
    for (int columns = 0; columns < 1 << kBlockSize; ++columns) {
      if (columns >> column & 1) marks[row][columns] |= LevelMarks{1} << index;
    }
  }
  return marks;
}();

template <const Scan& scan>
LevelMarks mark_levels(const Block8x8& levels) {
  uint8_t flags[kBlockArea];
  for (int i = 0; i < kBlockArea; ++i) flags[i] = levels.values[i] != 0;

  // The product gathers the low bits of eight bytes in its top byte.
  constexpr uint64_t kGather = 0x0102'0408'1020'4080;
  LevelMarks marks = 0;
  for (int row = 0; row < kBlockSize; ++row) {
    uint64_t row_flags;
    std::memcpy(&row_flags, &flags[row * kBlockSize], sizeof row_flags);
    marks |= kScanMarks<scan>[row][row_flags * kGather >> 56];
  }
  return marks;
}

}  // namespace mivu
