#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>
#include <vector>

#include "picture/block.h"
#include "support/processor_paths.h"
#include "video/kernels/video_kernels.h"

namespace mivu {

// A block that tests can compare and print.
using Values = std::array<int, kBlockArea>;

inline Values values_of(const Block8x8& block) {
  Values values;
  std::copy_n(block.values, kBlockArea, values.begin());
  return values;
}

inline Block8x8 block_of(const Values& values) {
  Block8x8 block;
  std::copy(values.begin(), values.end(), block.values);
  return block;
}

// From value(row, column).
Values make_values(auto value) {
  Values values;
  for (int i = 0; i < kBlockArea; ++i) values[i] = value(i / kBlockSize, i % kBlockSize);
  return values;
}

inline Values flat(int value) {
  return make_values([=](int, int) { return value; });
}

// The orthonormal DCT's basis function.
double dct_basis(int frequency, int sample);

// Blocks within low..high: for each coefficient the two that drive it to its extremes, and then
// noise of every strength.
std::vector<Values> hard_blocks(int low, int high);

class PathTest : public testing::TestWithParam<ProcessorPath> {
 protected:
  const VideoKernels& kernels_ = video_kernels(GetParam());
  std::mt19937 random_;
};

}  // namespace mivu
