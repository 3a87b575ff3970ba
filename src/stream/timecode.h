#pragma once

#include <cstdint>

#include "stream/stream_kind.h"

namespace mivu {

inline constexpr int kTicksPerSecond = MIVU_TICKS_PER_SECOND;
inline constexpr int kTicksPerBaseUnit = 300;

// The 27 MHz ticks after which the 33-bit fields of a program stream wrap.
inline constexpr int64_t kClockRange = (int64_t{1} << 33) * kTicksPerBaseUnit;

// A time in 27 MHz ticks, split as the system layers carry it. It keeps counting where the written
// field wraps.
struct Timecode27M {
  uint64_t base = 0;       // 90 kHz units
  uint32_t extension = 0;  // 0 to 299; always 0 in the MPEG-1 formats
  bool negative = false;
};

enum class TimecodeField { scr, pts_alone, pts_before_dts, dts };

double timecode_to_double(const Timecode27M& time);
Timecode27M timecode_from_double(StreamKind format, double ticks);
Timecode27M timecode_add(StreamKind format, const Timecode27M& a, const Timecode27M& b);

// Whether `b` is not before `a`.
bool timecode_not_before(const Timecode27M& a, const Timecode27M& b);

// Writes the time's magnitude and moves the cursor past it: 6 bytes for an MPEG-2 SCR, else 5.
void put_timecode_field(StreamKind format, const Timecode27M& time, TimecodeField field,
                        uint8_t*& cursor);

}  // namespace mivu
