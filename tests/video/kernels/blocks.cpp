/*
 * Makes the sample blocks that drive DCT kernels to their limits, from the signs of the basis
 * functions and from noise.
 */
#include "blocks.h"

#include <cmath>
#include <numbers>

namespace mivu {

double dct_basis(int frequency, int sample) {
  if (frequency == 0) return std::sqrt(0.125);
  return std::cos((2 * sample + 1) * frequency * std::numbers::pi / 16) / 2;
}

std::vector<Values> hard_blocks(int low, int high) {
  std::vector<Values> blocks;
  for (int i = 0; i < kBlockArea; ++i) {
    for (const bool sign : {false, true}) {
      blocks.push_back(make_values([=](int row, int column) {
        return (dct_basis(i / 8, row) * dct_basis(i % 8, column) > 0) == sign ? high : low;
      }));
    }
  }
  // The default seed gives the same blocks in each run.
  std::mt19937 random;
  const int range = high - low + 1;
  // Needs a range of at least 256, or the step is 0 and the loop never ends.
  for (int spread = 2; spread <= range; spread += range / 256) {
    const int base = low + static_cast<int>(random() % (range - spread + 1));
    blocks.push_back(
        make_values([&](int, int) { return base + static_cast<int>(random() % spread); }));
  }
  return blocks;
}

}  // namespace mivu
