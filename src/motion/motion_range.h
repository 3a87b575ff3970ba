#pragma once

#include <array>

#include "picture/motion_vector.h"

namespace mivu {

struct FCode {
  int horizontal = 3;
  int vertical = 3;
};

// The farthest that the search can look, in full pels.
inline constexpr int kMaxSearchRange = 31;

struct MotionRange {
  FCode f_code;
  MotionVector range = {kMaxSearchRange, kMaxSearchRange};  // full pels each way
};

struct MotionRangeEntry {
  MotionRange forward;
  MotionRange backward;
};

// The first serves P pictures, the others B pictures.
using MotionRanges = std::array<MotionRangeEntry, 3>;

}  // namespace mivu
