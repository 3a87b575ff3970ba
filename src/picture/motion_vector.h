#pragma once

namespace mivu {

// Positive is right and down.
struct MotionVector {
  int x = 0;
  int y = 0;

  bool operator==(const MotionVector&) const = default;
};

// How a prediction is interpolated: not at all, horizontally, vertically, or both.
enum class HalfPel { full, hx, hy, hxy };
inline constexpr int kHalfPelModes = 4;

// The HalfPel of a half-pel vector, as the index into a family of kernels.
constexpr int half_pel_mode(MotionVector vector) { return 2 * (vector.y & 1) + (vector.x & 1); }

// The index into a family of bidirectional kernels.
constexpr int half_pel_mode(MotionVector forward, MotionVector backward) {
  return kHalfPelModes * half_pel_mode(forward) + half_pel_mode(backward);
}

// From a block to the first sample that its prediction by a half-pel vector reads.
constexpr int sample_offset(MotionVector vector, int stride) {
  return (vector.y >> 1) * stride + (vector.x >> 1);
}

}  // namespace mivu
