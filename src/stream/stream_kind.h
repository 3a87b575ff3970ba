#pragma once

#include "mivu/mivu.h"

namespace mivu {

enum class StreamKind {
  mpeg1 = MIVU_KIND_MPEG1,
  video_cd = MIVU_KIND_VIDEO_CD,
  mpeg2 = MIVU_KIND_MPEG2,
  svcd = MIVU_KIND_SVCD,
  dvd = MIVU_KIND_DVD,
};

constexpr bool is_mpeg2(StreamKind kind) { return kind >= StreamKind::mpeg2; }

constexpr bool is_frame_rate_code(int code) {
  return code >= MIVU_FPS_23_976 && code <= MIVU_FPS_60;
}

// Frames a second (ISO/IEC 13818-2, Table 6-4); 25 for a code that the table lacks.
constexpr double frame_rate(int code) {
  constexpr double kRates[] = {24000.0 / 1001, 24, 25, 30000.0 / 1001, 30, 50, 60000.0 / 1001, 60};
  return kRates[(is_frame_rate_code(code) ? code : MIVU_FPS_25) - 1];
}

// The same as a period in 27 MHz ticks, which is a whole number for every code.
constexpr int frame_period_ticks(int code) {
  return static_cast<int>(double{MIVU_TICKS_PER_SECOND} / frame_rate(code) + 0.5);
}

}  // namespace mivu
