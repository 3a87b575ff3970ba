#pragma once

#include <algorithm>
#include <cstdint>

#include "video/video_params.h"

// Where pictures stand in the structure of GOPs. A `counter` is a picture's index in coding order.
// An open GOP begins with the B pictures that are shown before its I picture, so the first one is
// shorter than the rest.

namespace mivu {

// How many B pictures the first GOP lacks.
inline int leading_b_pictures(const VideoParams& params) {
  return params.closed_gop ? 0 : params.reference_distance - 1;
}

inline int64_t gop_index(const VideoParams& params, int64_t counter) {
  return (counter + leading_b_pictures(params)) / params.gop_length;
}

// The counter of the GOP's I picture, which is also the number of its first frame.
inline int64_t gop_start(const VideoParams& params, int64_t counter) {
  const int64_t start = gop_index(params, counter) * params.gop_length - leading_b_pictures(params);
  return std::max<int64_t>(start, 0);
}

inline bool starts_gop(const VideoParams& params, int64_t counter) {
  return counter == gop_start(params, counter);
}

// Whether it is an I or P picture.
inline bool is_anchor(const VideoParams& params, int64_t counter) {
  const int64_t position = params.closed_gop ? counter % params.gop_length : counter;
  return position == 0 || (position - 1) % params.reference_distance == 0;
}

struct GopPictures {
  int p;
  int b;
};

// What the GOP that begins at `start` will hold, as far as the declared total tells.
inline GopPictures gop_pictures(const VideoParams& params, int64_t start) {
  const int missing = start == 0 ? leading_b_pictures(params) : 0;
  int64_t pictures = params.gop_length - missing;
  if (params.total_frames > 0) pictures = std::min(pictures, params.total_frames - start);
  const int64_t p = (pictures + missing - 1) / params.reference_distance;
  return {static_cast<int>(p), static_cast<int>(pictures - p - 1)};
}

}  // namespace mivu
