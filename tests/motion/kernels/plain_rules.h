#pragma once

#include <cstdint>
#include <cstdlib>

#include "support/guarded_buffer.h"

namespace mivu {

// A rectangle of samples whose lowest or highest address lies against a guard.
class Area {
 public:
  Area(int width, int height, int stride, Guard guard)
      : buffer_((height - 1) * std::abs(stride) + width, guard),
        origin_(buffer_.data() + (stride < 0 ? (height - 1) * -stride : 0)),
        stride_(stride) {}

  uint8_t& at(int x, int y) const { return origin_[y * stride_ + x]; }
  uint8_t* origin() const { return origin_; }
  int stride() const { return stride_; }
  std::span<uint8_t> bytes() const { return buffer_.bytes(); }  // with the gaps between the rows

 private:
  GuardedBuffer buffer_;
  uint8_t* origin_;
  int stride_;
};

inline int average(int a, int b) { return (a + b + 1) / 2; }

// The sample at a position in half samples.
inline int interpolate(const Area& area, int half_x, int half_y) {
  const auto in_row = [&](int y) {
    return average(area.at(half_x / 2, y), area.at((half_x + 1) / 2, y));
  };
  return average(in_row(half_y / 2), in_row((half_y + 1) / 2));
}

}  // namespace mivu
