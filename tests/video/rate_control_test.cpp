/*
 * Encodes synthetic clips through the host interface and judges the rate control from the finished
 * stream. The constant-rate test replays the decoder's buffer from the parsed picture positions
 * and delays, and the variable-rate test compares the bits spent on still and moving stretches.
 * The noise and extreme-settings tests push the rate control to its limits and require every frame
 * to decode.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>

#include "support/host.h"
#include "support/video_decoder.h"
#include "support/video_syntax.h"

namespace mivu {
namespace {

constexpr int kFramesPerSecond = 25;

// Failures are recorded but do not stop the run, so the output returned may then be incomplete.
// The callback may return an image by value or by reference.
Bytes encode(const OpenSettings& settings, int frames, auto image_at) {
  Host host(settings);
  EXPECT_TRUE(host.open(true, false));
  for (int number = 0; number < frames; ++number) EXPECT_TRUE(host.push_image(image_at(number)));
  EXPECT_TRUE(host.finish());
  return host.output();
}

// Twenty seconds that move to and fro, stand still for six, and then jump elsewhere.
Bytes encode_scenes(const OpenSettings& settings) {
  std::vector<Image> images;
  for (int number = 0; number <= 20; ++number) {
    images.push_back(clip_image(settings.input_width, settings.input_height, number));
  }
  return encode(settings, 20 * kFramesPerSecond, [&](int number) -> const Image& {
    // Images run 20 down to 0 and back every 40 frames. Frames 150 to 299 hold image 3, and frame
    // 300 resumes at image 0, since 300 % 40 is 20.
    return images[number >= 150 && number < 300 ? 3 : std::abs(number % 40 - 20)];
  });
}

// The decoder of ISO/IEC 13818-2, Annex C: bits arrive at the rate, and a picture leaves at once.
void expect_buffer_holds(const VideoSyntax& syntax) {
  const double rate = syntax.sequence.bit_rate, capacity = syntax.sequence.vbv_size * 16384.0;
  // The delay counts from the arrival of the last byte of the picture start code, four bytes long,
  // in units of 1/90000 second.
  const auto arrival = [&](const PictureFields& picture) { return (picture.start + 4) * 8 / rate; };
  double time = arrival(syntax.pictures[0]) + syntax.pictures[0].vbv_delay / 90000.0;
  size_t removed = 0;
  for (const PictureFields& picture : syntax.pictures) {
    // At its decoding time the whole picture must have arrived. The next check takes the fullness
    // just before removal, so removed still has to mark the end of the previous picture.
    ASSERT_LE(picture.end * 8, time * rate) << "underflow at " << picture.number;
    ASSERT_LE(time * rate - removed * 8, capacity) << "overflow at " << picture.number;
    // The encoder has to announce the delay before it knows the length of the headers.
    ASSERT_NEAR(picture.vbv_delay / 90000.0, time - arrival(picture), 2000 / rate);
    removed = picture.end;
    time += 1.0 / kFramesPerSecond;
  }
}

TEST(ConstantRate, KeepsToTheRateAndTheDecodersBuffer) {
  for (const uint32_t kind : {MIVU_KIND_VIDEO_CD, MIVU_KIND_MPEG2}) {
    SCOPED_TRACE(kind);
    const Bytes stream = encode_scenes(usual_settings(kind, 352, 240));
    const VideoSyntax syntax(stream);
    const double bits = 20.0 * syntax.sequence.bit_rate;
    // Allows 2% and one full decoder buffer, since the stream may end with the buffer at another
    // level than it began.
    EXPECT_NEAR(stream.size() * 8, bits, 0.02 * bits + syntax.sequence.vbv_size * 16384);
    expect_buffer_holds(syntax);
  }
}

TEST(VariableRate, SavesOnStillsAndStaysNearTheAverage) {
  OpenSettings settings = usual_settings(MIVU_KIND_MPEG2, 352, 240);
  settings.vbr = 1;
  settings.average_rate = 900'000;
  settings.maximum_rate = 2'500'000;
  const std::vector<PictureFields> pictures = VideoSyntax(encode_scenes(settings)).pictures;
  // Average bits per second from the start of one picture to the start of another.
  const auto rate_between = [&](int first, int last) {
    return 8.0 * (pictures.at(last).start - pictures[first].start) * kFramesPerSecond /
           (last - first);
  };
  EXPECT_NEAR(rate_between(0, 499), 900'000, 0.15 * 900'000);
  // Both spans begin some frames after the changes at 150 and 300, so the cost of the transitions
  // stays out of the comparison.
  EXPECT_LT(rate_between(178, 298), 0.8 * rate_between(322, 490));
  // In MPEG-2 this value marks a stream whose buffer is not described by delays.
  EXPECT_EQ(pictures[0].vbv_delay, 0xFFFF);
}

TEST(Noise, StarvesBPicturesButStillDecodes) {
  for (const uint32_t kind : {MIVU_KIND_MPEG1, MIVU_KIND_MPEG2}) {
    OpenSettings settings = usual_settings(kind, 640, 480);
    const Bytes stream =
        encode(settings, 10, [](int number) { return noise_image(640, 480, number); });
    const std::vector<Image> frames = decode_video(stream);
    ASSERT_EQ(frames.size(), 10u);
    // With bits this short, pictures 7 and 8 come out as exact copies of their nearer neighbours,
    // 6 and 9.
    EXPECT_TRUE(frames[7].y.samples == frames[6].y.samples);
    EXPECT_TRUE(frames[8].y.samples == frames[9].y.samples);
  }
}

TEST(Noise, APictureOfMegabytesComesOutWhole) {
  OpenSettings settings = usual_settings(MIVU_KIND_MPEG2, 1280, 720);
  settings.bit_rate = 400'000'000;
  settings.level = 0;
  const Image noise = noise_image(1280, 720, 0);
  const Bytes stream = encode(settings, 1, [&](int) { return noise; });
  // Makes sure that the picture really is over a megabyte, as otherwise the quality check would
  // prove little.
  EXPECT_GT(stream.size(), 1'100'000u);
  EXPECT_GT(psnr(noise.y, decode_video(stream).at(0).y), 35);
}

// Under the sanitizers this also shows that no sum overflows.
TEST(ExtremeSettings, GiveStreamsThatDecode) {
  const struct {
    int vbr, bit_rate, average_rate, maximum_rate, gop_length;
  } cases[] = {
      {1, 0, 0, 0, 12},
      {1, 1'000'000, -1, INT_MAX, 12},
      {1, 1'000'000, 1, 0, 1},
      {1, INT_MAX, INT_MAX, INT_MAX, INT_MAX},
      {0, INT_MIN, 0, 0, INT_MAX},
      {0, 540'000, 0, 0, INT_MIN},
  };
  // Zero, negative and huge values must not stop the encoder: each case has to yield all 15
  // frames, with groups of one picture as well as of unbounded length.
  for (const auto& test : cases) {
    OpenSettings settings = usual_settings(MIVU_KIND_MPEG2, 16, 400);
    settings.vbr = test.vbr;
    settings.bit_rate = test.bit_rate;
    settings.average_rate = test.average_rate;
    settings.maximum_rate = test.maximum_rate;
    settings.gop_length = test.gop_length;
    EXPECT_EQ(decode_video(encode_clip(settings, 15)).size(), 15u);
  }
}

}  // namespace
}  // namespace mivu
