#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "video/kernels/mmx_words.h"

// A colour converter is a Format that converts two rows of kStep pixels, each of kPixelBytes bytes,
// and says whether the host's frame is kBottomUp.

namespace mivu {
namespace {

// A place in two rows of the host's frame, and in the rows of the planes that they become.
struct RowPair {
  const uint8_t* src[2];
  uint8_t* y[2];
  uint8_t* cb;
  uint8_t* cr;
};

template <class Format>
RowPair advanced(const RowPair& at, ptrdiff_t chroma_samples) {
  const ptrdiff_t pixels = 2 * chroma_samples;
  const ptrdiff_t bytes = pixels * Format::kPixelBytes;
  return {{at.src[0] + bytes, at.src[1] + bytes},
          {at.y[0] + pixels, at.y[1] + pixels},
          at.cb + chroma_samples,
          at.cr + chroma_samples};
}

// Inlined into convert_rest, Clang would move MMX instructions past the emptying.
template <class Format>
[[gnu::flatten, gnu::noinline]] void convert_steps(RowPair rows, int steps) {
  for (ptrdiff_t step = 0; step < steps; ++step) {
    Format::convert(advanced<Format>(rows, step * (Format::kStep / 2)));
  }
  _mm_empty();
}

// Less than a step goes through copies, so that nothing beyond it is read or written.
template <class Format>
void convert_rest(const RowPair& at, size_t pixels) {
  uint8_t src[2][Format::kStep * Format::kPixelBytes] = {};
  uint8_t y[2][Format::kStep], cb[Format::kStep / 2], cr[Format::kStep / 2];
  for (int i = 0; i < 2; ++i) std::memcpy(src[i], at.src[i], pixels * Format::kPixelBytes);
  convert_steps<Format>({{src[0], src[1]}, {y[0], y[1]}, cb, cr}, 1);
  for (int i = 0; i < 2; ++i) std::memcpy(at.y[i], y[i], pixels);
  std::memcpy(at.cb, cb, pixels / 2);
  std::memcpy(at.cr, cr, pixels / 2);
}

template <class Format>
void convert_frame(uint8_t* y, uint8_t* cb, uint8_t* cr, const uint8_t* src, int height,
                   size_t src_width, unsigned width, size_t stride) {
  const auto src_row = [&](int row) {
    return src + (Format::kBottomUp ? height - 1 - row : row) * src_width * Format::kPixelBytes;
  };
  const unsigned rest = width % Format::kStep;
  for (int pair = 0; pair < height / 2; ++pair) {
    const int upper = 2 * pair, lower = upper + 1;
    const RowPair rows = {{src_row(upper), src_row(lower)},
                          {y + upper * stride, y + lower * stride},
                          cb + pair * (stride / 2),
                          cr + pair * (stride / 2)};
    convert_steps<Format>(rows, width / Format::kStep);
    if (rest > 0) convert_rest<Format>(advanced<Format>(rows, (width - rest) / 2), rest);
  }
}

inline MmxWords low_bytes(MmxWords x) { return x & MmxWords::splat(0xFF); }
inline MmxWords high_bytes(MmxWords x) { return shift_unsigned(x, 8); }

}  // namespace
}  // namespace mivu
