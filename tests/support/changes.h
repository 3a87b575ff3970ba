#pragma once

#include <functional>

#include "mivu/mivu.h"

// Ways for a table of cases to depart from usual_settings().

namespace mivu {

using Change = std::function<void(OpenSettings&)>;

// Variable if it has a maximum.
inline Change rate(int bit_rate, int maximum_rate = 0) {
  return [=](OpenSettings& settings) {
    settings.bit_rate = bit_rate;
    settings.vbr = maximum_rate != 0;
    settings.maximum_rate = maximum_rate;
  };
}

inline Change gop(int n, int m, int closed) {
  return [=](OpenSettings& settings) {
    settings.gop_length = n;
    settings.reference_distance = m;
    settings.closed_gop = closed;
  };
}

inline Change input(uint32_t format) {
  return [=](OpenSettings& settings) { settings.input_format = format; };
}

inline void ntsc(OpenSettings& settings) {
  settings.video_format = MIVU_VIDEO_FORMAT_NTSC;
  settings.frame_rate_code = MIVU_FPS_29_97;
}

inline void interlaced(OpenSettings& settings) {
  settings.progressive = 0;
  settings.top_field_first = 1;
}

}  // namespace mivu
