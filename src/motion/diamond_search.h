#pragma once

#include <cstdint>
#include <span>

#include "motion/kernels/motion_kernels.h"
#include "motion/motion_range.h"
#include "picture/picture.h"

namespace mivu {

// Above the SAD of any macroblock.
inline constexpr int kNoSad = 65535;

// What the last search of a macroblock found.
struct mvinfo {
  MotionVector vector;  // full pels
  int sad = 512;        // may be negative, since the zero vector gets a bonus
};

// The vectors that the running search has measured as candidates. Clear between searches.
class CheckedGrid {
 public:
  bool& operator[](MotionVector vector) { return marks_[vector.y + kCentre][vector.x + kCentre]; }

 private:
  static constexpr int kCentre = kMaxSearchRange + 1;
  bool marks_[2 * kCentre][2 * kCentre] = {};
};

// One direction of prediction for a whole picture.
struct SearchPlanes {
  const uint8_t* cur;
  const uint8_t* ref;
  PictureGeometry geometry;
  MotionVector range;
  std::span<mvinfo> active_mvinfo;  // new up to the macroblock, from there an earlier picture's
};

struct SearchResult {
  MotionVector vector;  // half-pels
  int sad;
  int zero_sad_cache;  // the zero vector's own SAD if the search happened on it, else kNoSad
};

// Finds a full-pel vector for a macroblock, starting from those of its neighbours in space and
// time, and leaves it in the macroblock's record.
SearchResult search_diamond(MotionKernels::Sad sad16, const SearchPlanes& planes, int column,
                            int row, CheckedGrid& checked_grid);

}  // namespace mivu
