/*
 * Checks how host frames become the encoder's padded planes. convert runs MivuConvertFrame on a
 * generated image, and expect_plane works out for each output sample which input sample it must
 * equal. The shapes cover cutting, narrowing and padding, and further tests cover fields and odd
 * rows. The last test compares whole streams to see when a new frame size takes effect.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "support/host.h"

namespace mivu {
namespace {

struct Shape {
  uint32_t kind;
  int input_width, input_height;
  uint32_t wished_width, wished_height;  // of MivuSetFrameSize
  int padded_width, padded_height;
  int columns, rows;  // that come from the input
  // Output column x comes from input column offset + x * step. Narrowing 100 columns to 30 takes
  // every third, which spans 90, and half of the 10 left over gives the offset of 5.
  int offset = 0, step = 1;
};

// In these rows a frame is narrowed only where the wished height equals the input height; with
// another height, or 0, its left part is kept.
constexpr Shape kShapes[] = {
    {MIVU_KIND_MPEG2, 50, 34, 0, 0, 64, 48, 50, 34},
    {MIVU_KIND_MPEG2, 51, 35, 0, 0, 64, 48, 51, 35},
    {MIVU_KIND_MPEG2, 100, 60, 64, 20, 64, 32, 64, 20},        // cut
    {MIVU_KIND_MPEG2, 100, 60, 0, 51, 112, 64, 100, 51},       // cut within the padding
    {MIVU_KIND_MPEG2, 100, 60, 30, 0, 32, 64, 30, 60},         // cut, for want of a height
    {MIVU_KIND_MPEG2, 100, 60, 30, 60, 32, 64, 30, 60, 5, 3},  // narrowed
    {MIVU_KIND_MPEG2, 100, 61, 90, 61, 96, 64, 90, 61, 5, 1},  // narrowed to its middle
    {MIVU_KIND_MPEG2, 100, 60, 200, 200, 112, 64, 100, 60},    // cannot grow
    {MIVU_KIND_VIDEO_CD, 720, 32, 360, 32, 352, 32, 352, 32, 8, 2},
    {MIVU_KIND_VIDEO_CD, 720, 32, 0, 0, 352, 32, 352, 32},  // its left part
    {MIVU_KIND_VIDEO_CD, 100, 32, 0, 0, 352, 32, 100, 32},
    {MIVU_KIND_DVD, 720, 32, 360, 32, 352, 32, 352, 32, 8, 2},
    {MIVU_KIND_SVCD, 500, 100, 0, 0, 480, 576, 480, 100},
};

Image convert(const Host& host, const Image& source, int padded_width, int padded_height) {
  // The zero fill makes samples that the call leaves alone predictable, which the test for fields
  // relies on.
  Image planes(padded_width, padded_height, 0);
  uint8_t* const pointers[] = {planes.y.samples.data(), planes.cb.samples.data(),
                               planes.cr.samples.data()};
  // An ASSERT cannot stand in a function that returns a value.
  EXPECT_TRUE(MivuConvertFrame(host.handle, pointers,
                               host_frame(source, host.settings.input_format).data()));
  return planes;
}

void expect_plane(const Plane& plane, const Plane& source, int columns, int rows, int offset,
                  int step) {
  for (int y = 0; y < plane.height; ++y) {
    for (int x = 0; x < plane.width; ++x) {
      // Beyond the last column or row that comes from the input, the index stays at the edge. With
      // 50 columns in a plane of 64, x = 60 must repeat column 49.
      ASSERT_EQ(plane.at(x, y),
                source.at(offset + std::min(x, columns - 1) * step, std::min(y, rows - 1)))
          << "at " << x << ", " << y << " of " << plane.width << " by " << plane.height;
    }
  }
}

TEST(FrameConversion, EverySampleComesFromTheFrameOrRepeatsItsEdge) {
  for (const Shape& shape : kShapes) {
    for (const uint32_t format : {MIVU_INPUT_YV12, MIVU_INPUT_UYVY, MIVU_INPUT_YUY2}) {
      Host host(usual_settings(shape.kind, shape.input_width, shape.input_height));
      host.settings.input_format = format;
      MivuSetFrameSize(host.handle, shape.wished_width, shape.wished_height);
      ASSERT_TRUE(host.open(true, false));
      const Image source = noise_image(shape.input_width, shape.input_height, 0);
      const Image planes = convert(host, source, shape.padded_width, shape.padded_height);

      // A planar frame has no chroma for an odd last row.
      const bool lacks_row = format == MIVU_INPUT_YV12 && shape.rows == shape.input_height;
      const int chroma_rows = (shape.rows + !lacks_row) / 2;
      expect_plane(planes.y, source.y, shape.columns, shape.rows, shape.offset, shape.step);
      for (const auto plane : {&Image::cb, &Image::cr}) {
        // The offset is halved because chroma has half the columns, but the step between samples
        // stays the same.
        expect_plane(planes.*plane, source.*plane, shape.columns / 2, chroma_rows, shape.offset / 2,
                     shape.step);
      }
    }
  }
}

TEST(FrameConversion, TheHostsPlanesGetNoPaddingForFields) {
  constexpr int kRows = 400;  // an odd number of macroblocks
  for (const int input_height : {kRows, kRows + 10}) {
    Host host(usual_settings(MIVU_KIND_MPEG2, 16, input_height));
    host.settings.progressive = 0;
    ASSERT_TRUE(MivuSetFrameSize(host.handle, 0, kRows) && host.open(true, false));
    const Image source = noise_image(16, input_height, 0);
    // The planes get 16 rows more than the picture, so that padding written there would show.
    const Image planes = convert(host, source, 16, kRows + 16);
    for (const auto plane : {&Image::y, &Image::cb, &Image::cr}) {
      Bytes expected = (source.*plane).samples;
      // First cuts the source to the 400 rows kept, then grows it with zeros to the size of the
      // planes, matching the fill in convert.
      expected.resize(plane == &Image::y ? 16 * kRows : 8 * kRows / 2);
      expected.resize((planes.*plane).samples.size());
      EXPECT_TRUE((planes.*plane).samples == expected) << input_height;
    }
  }
}

TEST(FrameConversion, TheOddLastRowOfABottomUpFrameIsKept) {
  Host host(usual_settings(MIVU_KIND_MPEG1, 1, 3));
  host.settings.input_format = MIVU_INPUT_RGB24;
  ASSERT_TRUE(host.open(true, false));
  Image source(1, 3);
  // Only the last row is bright. If it were lost, row 2 would repeat the 16 above it.
  source.y.samples = {16, 16, 235};
  const Image planes = convert(host, source, 16, 16);
  expect_plane(planes.y, source.y, 1, 3, 0, 1);
  expect_plane(planes.cb, source.cb, 1, 1, 0, 1);
}

TEST(FrameConversion, ANewFrameSizeLeavesTheRunningStreamAlone) {
  Host host;
  ASSERT_TRUE(host.open(true, false) && host.push_clip(3));
  // Each call succeeds in the middle of a stream, yet the 3 + 2 + 2 frames must come out as one
  // stream of 7 in the old size.
  EXPECT_TRUE(MivuSetFrameSize(host.handle, 720, 576) && host.push_clip(2));
  EXPECT_TRUE(MivuSetFrameSize(host.handle, 50, 50) && host.push_clip(2) && host.finish());
  EXPECT_TRUE(host.output() == encode_clip(host.settings, 7));

  // The finish has forgotten it.
  ASSERT_TRUE(host.open(true, false) && host.push_clip(1) && host.finish());
  // Would differ if the 50 by 50 asked for during the first stream still applied to the second.
  EXPECT_TRUE(host.output() == encode_clip(host.settings, 1));
}

}  // namespace
}  // namespace mivu
