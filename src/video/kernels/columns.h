#pragma once

#include <cstdint>

#include "picture/block.h"

namespace mivu {
namespace {

// Multipliers of the column passes, in units of 2^-16.
constexpr int16_t kTan1 = 13036;          // tan(pi / 16)
constexpr int16_t kTan2 = 27146;          // tan(2 pi / 16)
constexpr int16_t kTan3LessOne = -21746;  // tan(3 pi / 16) - 1
constexpr int16_t kHalfCos4 = 23170;      // cos(4 pi / 16) / 2
constexpr int16_t kCos4LessOne = -19195;  // cos(4 pi / 16) - 1

// As many neighbouring columns of a block as a register has lanes.
template <class Words>
struct Columns {
  Words rows[kBlockSize];
};

template <class Words>
Words scaled(Words x, int16_t multiplier) {
  return multiply_high(x, Words::splat(multiplier));
}

// Makes up, on average, for the half unit that a truncated product loses.
template <class Words>
Words made_odd(Words x) {
  return x | Words::splat(1);
}

// Inputs of -255 to 255 keep this pass and the row pass's butterflies within 16 bits, so both use
// plain sums, which processors issue faster than saturating ones.
template <class Words>
Columns<Words> forward_columns(const int16_t* top) {
  const auto x = [top](int row) { return Words::load(top + kBlockSize * row); };

  const Words t0 = (x(0) + x(7)) << 3, t7 = (x(0) - x(7)) << 3;
  const Words t1 = (x(1) + x(6)) << 3, t6 = (x(1) - x(6)) << 4;
  const Words t2 = (x(2) + x(5)) << 3, t5 = (x(2) - x(5)) << 4;
  const Words t3 = (x(3) + x(4)) << 3, t4 = (x(3) - x(4)) << 3;

  const Words tp03 = t0 + t3, tm03 = t0 - t3;
  const Words tp12 = t1 + t2, tm12 = t1 - t2;

  const Words tp65 = made_odd(scaled(t6 + t5, kHalfCos4));
  const Words tm65 = scaled(t6 - t5, kHalfCos4);
  const Words tp465 = t4 + tm65, tm465 = t4 - tm65;
  const Words tp765 = t7 + tp65, tm765 = t7 - tp65;

  return {{
      tp03 + tp12,
      made_odd(tp765 + scaled(tp465, kTan1)),
      made_odd(tm03 + scaled(tm12, kTan2)),
      tm765 - (tm465 + scaled(tm465, kTan3LessOne)),
      tp03 - tp12,
      tm765 + scaled(tm765, kTan3LessOne) + tm465,
      made_odd(scaled(tm03, kTan2) - tm12),
      scaled(tp765, kTan1) - tp465,
  }};
}

template <class Words>
void store_columns(int16_t* top, const Columns<Words>& columns) {
#pragma GCC unroll 8
  for (int row = 0; row < kBlockSize; ++row) store(top + kBlockSize * row, columns.rows[row]);
}

}  // namespace
}  // namespace mivu
