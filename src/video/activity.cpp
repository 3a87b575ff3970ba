/*
 * Rates how busy each macroblock is and turns that into a quantiser offset relative to the
 * picture's average. Measuring fills the activities that the offsets are computed from, so it has
 * to come first. The sum over a picture also serves pictures with predicted macroblocks, whose
 * distortion counts instead.
 */
#include "video/activity.h"

namespace mivu {
namespace {

// Bounds of a macroblock's activity, in tenths of the average.
constexpr int kVeryCalm = 7;
constexpr int kCalm = 9;
constexpr int kBusy = 11;
constexpr int kVeryBusy = 15;

// For a busy macroblock that has neighbours on all sides.
int busy_offset(const MacroblockInfo* mb, int columns, int average) {
  const auto between_calm_ones = [&](int step) {
    return mb[-step].activity < average && mb[step].activity < average;
  };
  // Calm on two opposite sides means a thin upright or level line, where errors would show. A
  // slanted line, tested next, merely keeps the offset at 0.
  if (between_calm_ones(1) || between_calm_ones(columns)) return -1;
  if (between_calm_ones(columns - 1) || between_calm_ones(columns + 1)) return 0;
  return 10 * mb->activity > kVeryBusy * average ? 2 : 1;
}

}  // namespace

void measure_picture_activity(const MotionKernels& kernels, PictureGeometry geometry,
                              const uint8_t* luma, std::span<MacroblockInfo> info) {
  const int stride = geometry.width();
  auto mb = info.begin();
  for (int y = 0; y < geometry.height(); y += kMacroblockSize) {
    for (int x = 0; x < geometry.width(); x += kMacroblockSize, ++mb) {
      mb->activity = kernels.activity16(luma + y * stride + x, stride);
      mb->mb_type = kMbIntra;
    }
  }
}

float sum_picture_activity(std::span<const MacroblockInfo> info) {
  int64_t sum = 0;
  for (const MacroblockInfo& mb : info) sum += mb.mb_type & kMbIntra ? mb.activity : mb.distortion;
  return static_cast<float>(sum);
}

int set_activity_offsets(PictureGeometry geometry, std::span<MacroblockInfo> info) {
  // Starting from half the divisor rounds the average to nearest: activities adding up to 10 over
  // 4 macroblocks give 3.
  int64_t sum = geometry.macroblocks() / 2;
  for (const MacroblockInfo& mb : info) sum += mb.activity;
  const int average = static_cast<int>(sum / geometry.macroblocks());

  MacroblockInfo* mb = info.data();
  for (int row = 0; row < geometry.rows; ++row) {
    for (int column = 0; column < geometry.columns; ++column, ++mb) {
      const int tenfold = 10 * mb->activity;
      // busy_offset reads all eight neighbours, so a macroblock at the border must not get there.
      // However busy, it ends up with 0.
      const bool inner =
          row > 0 && row < geometry.rows - 1 && column > 0 && column < geometry.columns - 1;
      // Each comparison that holds takes off 1. With an average of 100, an activity of 65 gives
      // -2, 80 gives -1 and 95 gives 0, while an inner 160 without calm pairs around it gives 2.
      mb->quant_offset = inner && tenfold > kBusy * average
                             ? busy_offset(mb, geometry.columns, average)
                             : -(tenfold < kCalm * average) - (tenfold < kVeryCalm * average);
    }
  }
  return average;
}

}  // namespace mivu
