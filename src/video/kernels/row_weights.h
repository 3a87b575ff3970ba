#pragma once

#include <cstdint>

#include "picture/block.h"
#include "video/kernels/quant_tables.h"

// The tables are defined out of the kernels' sight: for i386, GCC builds each MMX constant that it
// can see on the stack, which is far slower than loading it.

namespace mivu {

// A row pass, forward or inverse, forms eight sums. The even ones weigh four terms E0 to E3 and the
// odd ones four terms O0 to O3. A multiply-add of the words E0 E1 O0 O1 E2 E3 O2 O3 with `straight`
// gives half of each of four sums, and one of the same words with their halves exchanged, with
// `crossed`, gives the rest.
struct alignas(16) RowWeights {
  int16_t straight[2 * kBlockSize];
  int16_t crossed[2 * kBlockSize];
};

struct BlockWeights {
  RowWeights rows[kBlockSize];
};

// The terms are the sums and the differences of mirrored samples; the sums are the coefficients.
extern const BlockWeights kForwardWeights;
inline constexpr int kForwardRowShift = 20;

// The terms are the coefficients 0, 4, 2, 6 and 1, 5, 3, 7. Sums 2n and 2n + 1 are the even and the
// odd part of sample n, which sample 7 - n shares.
extern const BlockWeights kInverseWeights;
inline constexpr int kInverseRowShift = 12;

// Forward weights times 2 / W, so that the sums are 32 F / W in units of 2^-16. A cut has zeros at
// the positions that it drops, and keeps a triangle.
struct FoldedWeights {
  BlockWeights cuts[kCuts];
};

extern const FoldedWeights kFoldedIntraWeights;
extern const FoldedWeights kFoldedNonIntraWeights;

}  // namespace mivu
