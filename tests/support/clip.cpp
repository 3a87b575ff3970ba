#include "support/clip.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "mivu/mivu.h"

namespace mivu {
namespace {

uint32_t hash(uint32_t x, uint32_t y, uint32_t seed) {
  uint32_t value = x * 0x9E3779B1 + y * 0x85EBCA77 + seed * 0xC2B2AE3D;
  value = (value ^ value >> 15) * 0x2C1B3C6D;
  return (value ^ value >> 13) * 0x297A2D39;
}

// Random values from -128 to 127 on a grid of 2^scale pixels, and a smooth course between them.
int texture(int x, int y, int scale, uint32_t seed) {
  const int cell = 1 << scale, right = x & (cell - 1), down = y & (cell - 1);
  const auto row = [&](int dy) {
    const auto corner = [&](int dx) {
      return static_cast<int>(hash((x >> scale) + dx, (y >> scale) + dy, seed) >> 24) - 128;
    };
    return corner(0) * (cell - right) + corner(1) * right;
  };
  return (row(0) * (cell - down) + row(1) * down) >> 2 * scale;
}

// At a place in luma pixels.
int tile_sample(int x, int y, int number, uint32_t seed) {
  const uint32_t tile = hash(x / 48, y / 32, 0) >> 8;
  const auto speed = [&](int pan, uint32_t own) {
    return tile % 4 == 0 ? 0 : tile % 4 == 1 ? pan : static_cast<int>(own % 13) - 6;
  };
  const int u = 2 * x + number * speed(2 * kPanX, tile >> 4);
  const int v = 2 * y + number * speed(-2 * kPanY, tile >> 12);
  const int contrast = 1 + (tile >> 20) % 4;
  return 128 + (2 * texture(u, v, 5, seed) + texture(u, v, 3, seed)) * contrast / 14;
}

void paint(Plane& plane, auto sample) {
  for (int y = 0; y < plane.height; ++y) {
    for (int x = 0; x < plane.width; ++x) plane.at(x, y) = static_cast<uint8_t>(sample(x, y));
  }
}

void append_plane(Bytes& frame, const Plane& plane, int width, int height) {
  for (int y = 0; y < height; ++y) {
    const auto row = plane.samples.begin() + y * plane.width;
    frame.insert(frame.end(), row, row + width);
  }
}

Bytes planar_frame(const Image& image) {
  const int width = image.y.width, height = image.y.height;
  Bytes frame = image.y.samples;
  append_plane(frame, image.cr, width / 2, height / 2);
  frame.resize(width * height + width * height / 4);
  append_plane(frame, image.cb, width / 2, height / 2);
  return frame;
}

Bytes packed_frame(const Image& image, bool luma_first) {
  Bytes frame;
  for (int y = 0; y < image.y.height; ++y) {
    for (int x = 0; x < image.y.width; ++x) {
      const uint8_t luma = image.y.at(x, y),
                    chroma = (x % 2 ? image.cr : image.cb).at(x / 2, y / 2);
      frame.insert(frame.end(), {luma_first ? luma : chroma, luma_first ? chroma : luma});
    }
  }
  return frame;
}

// ITU-R BT.601
Bytes rgb_frame(const Image& image, bool padded) {
  Bytes frame;
  for (int y = image.y.height - 1; y >= 0; --y) {
    for (int x = 0; x < image.y.width; ++x) {
      const int luma = 298 * (image.y.at(x, y) - 16) + 256;
      const int cb = image.cb.at(x / 2, y / 2) - 128, cr = image.cr.at(x / 2, y / 2) - 128;
      for (const int colour : {516 * cb, -100 * cb - 208 * cr, 409 * cr}) {
        frame.push_back(static_cast<uint8_t>(std::clamp((luma + colour) >> 8, 0, 255)));
      }
      if (padded) frame.push_back(0xAA);
    }
  }
  return frame;
}

}  // namespace

uint8_t Plane::at(int x, int y) const {
  return samples[std::min(y, height - 1) * width + std::min(x, width - 1)];
}

Image pan_image(int width, int height, int number) {
  const int dx = kPanX * number, dy = kPanY * number;
  Image image(width, height);
  paint(image.y, [&](int x, int y) {
    return 126 + texture(x + dx, y + dy, 5, 1) / 3 + texture(x + dx, y + dy, 2, 2) / 6;
  });
  paint(image.cb, [&](int x, int y) { return 128 + texture(x + dx / 2, y + dy / 2, 3, 3) / 6; });
  paint(image.cr, [&](int x, int y) { return 128 + texture(x + dx / 2, y + dy / 2, 3, 4) / 6; });
  return image;
}

Image clip_image(int width, int height, int number) {
  Image image = pan_image(width, height, number);
  const int side = std::min(width, height) / 3;
  const int left = number * 3 % (width - side), top = number * 5 / 2 % (height - side);
  for (int y = 0; y < side; ++y) {
    for (int x = 0; x < side; ++x) {
      const int glow = std::abs(number * 5 % 80 - 40);
      image.y.at(left + x, top + y) = 100 + glow + texture(x, y, 3, 5 + number / 7) / 4;
    }
  }
  return image;
}

Image tiles_image(int width, int height, int number) {
  Image image(width, height);
  paint(image.y, [&](int x, int y) { return tile_sample(x, y, number, 1); });
  paint(image.cb, [&](int x, int y) { return tile_sample(2 * x, 2 * y, number, 2); });
  paint(image.cr, [&](int x, int y) { return tile_sample(2 * x, 2 * y, number, 3); });
  return image;
}

Image noise_image(int width, int height, int number) {
  Image image(width, height);
  uint32_t seed = 3 * number;
  for (Plane* plane : {&image.y, &image.cb, &image.cr}) {
    paint(*plane, [&](int x, int y) { return hash(x, y, seed) >> 24; });
    ++seed;
  }
  return image;
}

Bytes host_frame(const Image& image, uint32_t input_format) {
  switch (input_format) {
    case MIVU_INPUT_RGB24: return rgb_frame(image, false);
    case MIVU_INPUT_RGB32: return rgb_frame(image, true);
    case MIVU_INPUT_YV12: return planar_frame(image);
    default: return packed_frame(image, input_format != MIVU_INPUT_UYVY);
  }
}

double psnr(const Plane& source, const Plane& decoded) {
  int64_t squares = 0;
  for (int y = 0; y < decoded.height; ++y) {
    for (int x = 0; x < decoded.width; ++x) {
      const int error = decoded.at(x, y) - source.at(x, y);
      squares += error * error;
    }
  }
  return squares == 0 ? 99 : 10 * std::log10(255.0 * 255 * decoded.samples.size() / squares);
}

}  // namespace mivu
