// Holds what the encoder believes of its pictures against what the decoder makes of them.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "support/processor_paths.h"
#include "support/video_decoder.h"
#include "video/video_encoder.h"

namespace mivu {
namespace {

constexpr PictureGeometry kGeometry = {18, 12};
constexpr int kWidth = kGeometry.width(), kHeight = kGeometry.height();
constexpr int kFrames = 16;
constexpr int kDistance = 3;

// The I and P pictures as the encoder has decoded them, in display order.
struct Anchors : PictureSink {
  explicit Anchors(const VideoEncoder& source) : encoder(source) {}

  void frame_held(int64_t) override {}

  bool picture_coded(const CodedPicture& picture) override {
    if (picture.type == PictureType::b) return true;
    Image& image = images.emplace_back(kWidth, kHeight);
    const auto copy = [](const uint8_t* from, Plane& to) {
      std::copy_n(from, to.samples.size(), to.samples.begin());
    };
    copy(encoder.new_reference.y, image.y);
    copy(encoder.new_reference.cb, image.cb);
    copy(encoder.new_reference.cr, image.cr);
    return true;
  }

  const VideoEncoder& encoder;
  std::vector<Image> images;
};

// No sample is off by more than `most`, and no plane of a macroblock by more than `mean` on
// average.
void expect_close(const Image& image, const Image& decoded, int most, double mean) {
  for (const auto plane : {&Image::y, &Image::cb, &Image::cr}) {
    const int side = plane == &Image::y ? kMacroblockSize : kBlockSize;
    for (int mb = 0; mb < kGeometry.macroblocks(); ++mb) {
      int largest = 0, sum = 0;
      for (int i = 0; i < side * side; ++i) {
        const int x = mb % kGeometry.columns * side + i % side;
        const int y = mb / kGeometry.columns * side + i / side;
        const int error = std::abs((image.*plane).at(x, y) - (decoded.*plane).at(x, y));
        largest = std::max(largest, error);
        sum += error;
      }
      ASSERT_LE(largest, most) << "macroblock " << mb;
      ASSERT_LE(sum, mean * side * side) << "macroblock " << mb;
    }
  }
}

struct Case {
  const char* name;
  StreamKind kind;
  int bit_rate;
  int speed;       // of the clip
  double b_error;  // the mean that the quantiser explains at this rate
};

void PrintTo(const Case& test, std::ostream* out) { *out << test.name; }

constexpr Case kCases[] = {
    {"Mpeg1Fine", StreamKind::mpeg1, 1'200'000, 1, 4.5},
    {"Mpeg1Coarse", StreamKind::mpeg1, 600'000, 3, 7.5},
    {"Mpeg2Fine", StreamKind::mpeg2, 1'200'000, 3, 4.5},
    {"Mpeg2Coarse", StreamKind::mpeg2, 600'000, 1, 6.5},
};

VideoParams params_of(const Case& test) {
  VideoParams params = {.kind = test.kind,
                        .input_size = {kWidth, kHeight},
                        .coded_size = {kWidth, kHeight},
                        .gop_length = 12,
                        .reference_distance = kDistance,
                        .bit_rate = test.bit_rate,
                        .vbv_buffer_size = kMainLevelVbvSize,
                        .intra_dc_precision = 1};
  check_video_params(params, false);
  return params;
}

class Reconstruction : public testing::TestWithParam<Case> {};
INSTANTIATE_TEST_SUITE_P(Tiles, Reconstruction, testing::ValuesIn(kCases),
                         testing::PrintToStringParamName());

// An anchor may differ a little: the encoder has a transform of its own, rounds a diagonal
// prediction twice and intra coefficients downwards, and has mismatch control only in the predicted
// blocks of MPEG-2. It decodes no B picture, so those are held to their source.
TEST_P(Reconstruction, AgreesWithTheDecoderInEveryMacroblock) {
  const Case& test = GetParam();
  std::vector<Image> clip;
  for (int n = 0; n < kFrames; ++n) clip.push_back(tiles_image(kWidth, kHeight, n * test.speed));

  for (const ProcessorPath path : runnable_paths()) {
    VideoStream stream("video", false);
    VideoEncoder encoder(params_of(test), path, stream);
    Anchors anchors(encoder);
    for (const Image& image : clip) {
      ASSERT_TRUE(
          encode_video_frame(encoder, host_frame(image, MIVU_INPUT_YV12).data(), 0, anchors));
    }
    ASSERT_TRUE(drain_held_frames(encoder, anchors));
    end_video_sequence(encoder);

    const std::vector<Image> frames = decode_video(bit_writer_bytes(stream.writer));
    ASSERT_EQ(frames.size(), clip.size());
    for (int n = 0; n < kFrames; ++n) {
      SCOPED_TRACE(testing::PrintToString(path) + ", frame " + std::to_string(n));
      if (n % kDistance == 0) {
        expect_close(anchors.images.at(n / kDistance), frames[n], 6, 1.75);
      } else {
        expect_close(clip[n], frames[n], 255, test.b_error);
      }
    }
  }
}

}  // namespace
}  // namespace mivu
