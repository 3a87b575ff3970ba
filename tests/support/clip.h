#pragma once

#include <cstdint>

#include "support/files.h"

namespace mivu {

struct Plane {
  int width = 0;
  int height = 0;
  Bytes samples;

  Plane() = default;
  Plane(int w, int h, uint8_t value = 0) : width(w), height(h), samples(w * h, value) {}

  uint8_t& at(int x, int y) { return samples[y * width + x]; }

  // Beyond the plane its nearest edge repeats.
  uint8_t at(int x, int y) const;
};

// 4:2:0. The chroma planes are half the size, rounded up.
struct Image {
  Plane y, cb, cr;

  Image() = default;
  Image(int width, int height, uint8_t value = 128)
      : y(width, height, value), cb((width + 1) / 2, (height + 1) / 2, value), cr(cb) {}
};

// Frame `number` of a textured scene that pans by kPanX, kPanY pixels a frame.
inline constexpr int kPanX = 4;
inline constexpr int kPanY = 2;
Image pan_image(int width, int height, int number);

// The same, with a square that crosses it and changes as it goes.
Image clip_image(int width, int height, int number);

// Tiles of 3 by 2 macroblocks, from calm to busy. Some stand still, some pan together, and the rest
// each move their own way, by up to three pixels a frame in steps of a half.
Image tiles_image(int width, int height, int number);

// Every sample anywhere from 0 to 255.
Image noise_image(int width, int height, int number);

// An image as a host's frame of a MIVU_INPUT_... format.
Bytes host_frame(const Image& image, uint32_t input_format);

// In dB over the whole of `decoded`, and at most 99.
double psnr(const Plane& source, const Plane& decoded);

}  // namespace mivu
