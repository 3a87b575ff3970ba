#pragma once

#include "picture/motion_vector.h"

namespace mivu {

// The flags of macroblock_type (ISO/IEC 13818-2, 6.3.17.1).
enum MacroblockFlags : unsigned {
  kMbNoMotion = 0,  // in a P picture: predicted from the same place
  kMbIntra = 1,
  kMbPattern = 2,
  kMbBackward = 4,
  kMbForward = 8,
  kMbInterpolated = kMbForward | kMbBackward,
  kMbQuant = 16,
};

// What motion estimation, rate control and the picture coder tell each other of a macroblock.
struct MacroblockInfo {
  unsigned mb_type = kMbNoMotion;
  MotionVector fwd_mv;  // half-pels
  MotionVector bwd_mv;
  int activity = 0;      // the sum of the luma samples' distances from their mean
  int distortion = 0;    // the cost of the chosen prediction
  int quant_offset = 0;  // -2 to 2
};

}  // namespace mivu
