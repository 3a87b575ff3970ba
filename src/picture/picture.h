#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "picture/block.h"

namespace mivu {

// The size of a 4:2:0 picture that is padded to whole macroblocks. Rows have no gap between them,
// so a plane's width is also its stride.
struct PictureGeometry {
  int columns = 0;
  int rows = 0;

  static constexpr PictureGeometry covering(int width, int height) {
    return {(width + kMacroblockSize - 1) / kMacroblockSize,
            (height + kMacroblockSize - 1) / kMacroblockSize};
  }

  constexpr int macroblocks() const { return columns * rows; }
  constexpr int width() const { return columns * kMacroblockSize; }
  constexpr int height() const { return rows * kMacroblockSize; }
  constexpr int chroma_width() const { return width() / 2; }
  constexpr int chroma_height() const { return height() / 2; }
};

// Three planes that somebody else owns, each with its top row first.
struct Picture {
  uint8_t* y = nullptr;
  uint8_t* cb = nullptr;
  uint8_t* cr = nullptr;
};

// Owns the planes of a picture, each aligned to a cache line and with two spare rows below it.
class FrameStore {
 public:
  explicit FrameStore(PictureGeometry geometry) {
    const size_t luma = plane_lines(geometry.width(), geometry.height());
    const size_t chroma = plane_lines(geometry.chroma_width(), geometry.chroma_height());
    lines_ = std::make_unique_for_overwrite<CacheLine[]>(luma + 2 * chroma);
    const auto plane_at = [&](size_t line) { return reinterpret_cast<uint8_t*>(&lines_[line]); };
    picture_ = {plane_at(0), plane_at(luma), plane_at(luma + chroma)};
  }

  const Picture& picture() const { return picture_; }

 private:
  struct alignas(64) CacheLine {
    uint8_t bytes[64];
  };

  static size_t plane_lines(size_t width, size_t height) {
    constexpr size_t kSpareRows = 2;
    return (width * (height + kSpareRows) + sizeof(CacheLine) - 1) / sizeof(CacheLine);
  }

  std::unique_ptr<CacheLine[]> lines_;
  Picture picture_;
};

}  // namespace mivu
