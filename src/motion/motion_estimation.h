#pragma once

#include <span>
#include <vector>

#include "motion/diamond_search.h"
#include "picture/macroblock_info.h"

namespace mivu {

// What the search carries from picture to picture. It works on luma alone.
struct MotionSearch {
  MotionSearch(const MotionKernels&, PictureGeometry, int reference_distance);

  const MotionKernels& kernels;
  const PictureGeometry geometry;
  std::vector<mvinfo> mvinfo_p;
  std::vector<std::vector<mvinfo>> mvinfo_fwd;  // by b_position
  std::vector<std::vector<mvinfo>> mvinfo_bwd;
  CheckedGrid checked_grid;
  int b_position = 0;  // B pictures since the last I or P picture
};

// These choose every macroblock's type and vectors, and note its activity and distortion.
void estimate_motion_p_picture(MotionSearch& search, const MotionRangeEntry& ranges,
                               const uint8_t* cur, const uint8_t* ref,
                               std::span<MacroblockInfo> info);
void estimate_motion_b_picture(MotionSearch& search, const MotionRangeEntry& ranges,
                               const uint8_t* cur, const uint8_t* fwd_ref, const uint8_t* bwd_ref,
                               std::span<MacroblockInfo> info);

// For a B picture that may cost no bits: has it repeat the nearer reference.
void repeat_reference_in_b_picture(MotionSearch& search, std::span<MacroblockInfo> info);

}  // namespace mivu
