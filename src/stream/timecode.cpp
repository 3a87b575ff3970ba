/*
 * Converts times between a signed count of 27 MHz ticks in a double and the split into base and
 * extension, and writes them as marked header fields. Sums and comparisons go through the double,
 * so the sign needs no separate handling. Only the written field is cut to 33 bits.
 */
#include "stream/timecode.h"

#include <cmath>

#include "stream/big_endian.h"

namespace mivu {
namespace {

// The 33 bits of a base as groups of 3, 15 and 15, each followed by a marker bit.
constexpr int kMarkedBaseBits = 36;

uint64_t marked_base(uint64_t base) {
  // The masks drop whatever lies above bit 32, which is where a long time wraps. A base of 1
  // becomes 0x100010003, with its three markers at bits 32, 16 and 0.
  const uint64_t high = base >> 30 & 0x7, middle = base >> 15 & 0x7FFF, low = base & 0x7FFF;
  return (high << 1 | 1) << 32 | (middle << 1 | 1) << 16 | (low << 1 | 1);
}

uint64_t field_prefix(TimecodeField field) {
  switch (field) {
    case TimecodeField::dts: return 0b0001;
    case TimecodeField::pts_before_dts: return 0b0011;
    // A PTS alone and an MPEG-1 SCR share this prefix.
    default: return 0b0010;
  }
}

}  // namespace

double timecode_to_double(const Timecode27M& time) {
  const double ticks = static_cast<double>(time.base * kTicksPerBaseUnit + time.extension);
  return time.negative ? -ticks : ticks;
}

Timecode27M timecode_from_double(StreamKind format, double ticks) {
  // The fraction is cut off, not rounded. 1000 ticks give base 3 and extension 100, or extension 0
  // in the MPEG-1 formats.
  const auto whole = static_cast<uint64_t>(std::fabs(ticks));
  return {.base = whole / kTicksPerBaseUnit,
          .extension = is_mpeg2(format) ? static_cast<uint32_t>(whole % kTicksPerBaseUnit) : 0,
          .negative = ticks < 0};
}

Timecode27M timecode_add(StreamKind format, const Timecode27M& a, const Timecode27M& b) {
  return timecode_from_double(format, timecode_to_double(a) + timecode_to_double(b));
}

bool timecode_not_before(const Timecode27M& a, const Timecode27M& b) {
  return timecode_to_double(b) >= timecode_to_double(a);
}

void put_timecode_field(StreamKind format, const Timecode27M& time, TimecodeField field,
                        uint8_t*& cursor) {
  if (field == TimecodeField::scr && is_mpeg2(format)) {
    // ISO/IEC 13818-1, 2.5.3.3: '01', the base, nine bits of extension and a marker.
    const uint64_t base = uint64_t{0b01} << kMarkedBaseBits | marked_base(time.base);
    put_big_endian(base << 10 | time.extension << 1 | 1, 6, cursor);
  } else {
    // Four bits of prefix and 36 of marked base fill the five bytes.
    put_big_endian(field_prefix(field) << kMarkedBaseBits | marked_base(time.base), 5, cursor);
  }
}

}  // namespace mivu
