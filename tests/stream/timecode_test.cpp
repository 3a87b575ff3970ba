#include "stream/timecode.h"

#include <gtest/gtest.h>

#include "support/files.h"

namespace mivu {
namespace {

using enum StreamKind;
using enum TimecodeField;

TEST(Timecode, KeepsCountingBeyondTheClocksRange) {
  for (const double ticks : {0.0, 301.0, -600.0, kClockRange - 1.0, 5.0 * kClockRange + 299}) {
    EXPECT_EQ(timecode_to_double(timecode_from_double(dvd, ticks)), ticks);
  }
  const Timecode27M late = timecode_from_double(video_cd, kClockRange - 1);
  const Timecode27M later = timecode_add(video_cd, late, timecode_from_double(video_cd, 901));
  EXPECT_EQ(timecode_to_double(later), kClockRange + 600);
  EXPECT_TRUE(timecode_not_before(late, later) && timecode_not_before(late, late));
  EXPECT_FALSE(timecode_not_before(later, late));
}

TEST(Timecode, EveryFrameRateHasAWholePeriod) {
  int code = MIVU_FPS_23_976;
  for (const int ticks :
       {1'126'125, 1'125'000, 1'080'000, 900'900, 900'000, 540'000, 450'450, 450'000}) {
    EXPECT_EQ(frame_period_ticks(code++), ticks);
  }
}

TEST(Timecode, FieldsHaveTheirPrefixAndMarkersAndWrap) {
  constexpr double kMixed = 0x1'2345'6789 * 300.0 + 299;
  const struct {
    StreamKind format;
    TimecodeField field;
    double ticks;
    Bytes bytes;
  } cases[] = {
      {mpeg1, scr, 0, {0x21, 0x00, 0x01, 0x00, 0x01}},
      {mpeg2, scr, 0, {0x44, 0x00, 0x04, 0x00, 0x04, 0x01}},
      {svcd, scr, kMixed, {0x66, 0x34, 0x57, 0x3C, 0x4E, 0x57}},
      {dvd, pts_alone, kMixed, {0x29, 0x8D, 0x15, 0xCF, 0x13}},
      {mpeg1, pts_before_dts, -600, {0x31, 0x00, 0x01, 0x00, 0x05}},
      {dvd, dts, kClockRange + 300.0, {0x11, 0x00, 0x01, 0x00, 0x03}},
  };
  for (const auto& [format, field, ticks, bytes] : cases) {
    uint8_t written[6];
    uint8_t* cursor = written;
    put_timecode_field(format, timecode_from_double(format, ticks), field, cursor);
    EXPECT_EQ(Bytes(written, cursor), bytes);
  }
}

}  // namespace
}  // namespace mivu
