/*
 * Encodes generated frames and judges the streams from outside, by decoding them and by reading
 * their syntax. expect_frames is the common check: it makes each source frame again from its
 * number and compares it with the decoded one. The Encoding cases run on each runnable processor
 * path. The other tests look at picture order, the frame total, the size of predicted pictures,
 * overflowing levels and encoding in several threads.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "support/changes.h"
#include "support/host.h"
#include "support/processor_paths.h"
#include "support/video_decoder.h"
#include "support/video_syntax.h"

namespace mivu {
namespace {

using ImageMaker = Image(int width, int height, int number);

// Neighbouring frames of the clip are about 24 dB apart.
void expect_frames(const Bytes& stream, const OpenSettings& settings, int count, double floor = 33,
                   ImageMaker* make = clip_image) {
  // The decoder gives display order, so the index of a decoded frame is also the number of its
  // source.
  const std::vector<Image> frames = decode_video(stream);
  // The loop indexes frames by count, so a wrong count has to stop here. The ASSERT leaves only
  // this function; the calling test runs on.
  ASSERT_EQ(std::ssize(frames), count);
  for (int number = 0; number < count; ++number) {
    const Image source = make(settings.input_width, settings.input_height, number);
    for (const auto plane : {&Image::y, &Image::cb, &Image::cr}) {
      // With a floor of 33 dB, a neighbouring frame in the wrong place fails as surely as a badly
      // coded one.
      ASSERT_GT(psnr(source.*plane, frames[number].*plane), floor) << "frame " << number;
    }
  }
}

// One row of the parameterised test. The changes are applied in order on top of the usual
// settings, and frames is both the number pushed and the number expected back.
struct Case {
  const char* name;
  uint32_t kind;
  int width, height;
  int frames;
  std::vector<Change> changes;
};

// googletest finds this by argument-dependent lookup, and PrintToStringParamName makes the test's
// name from it. Each name must therefore be unique and hold only letters, digits and underscores.
void PrintTo(const Case& test, std::ostream* out) { *out << test.name; }

// Some sizes stand at limits of the syntax. A width of 4112 needs more than the header's 12 bits.
// 2832 rows are 177 rows of macroblocks, more than the 175 slice start codes from 01 to AF. 486
// rows round up to 31 macroblocks, an odd number, while interlaced frames need an even one.
const Case kCases[] = {
    {"Mpeg1Pal", MIVU_KIND_MPEG1, 176, 144, 26},
    {"Mpeg1Ntsc", MIVU_KIND_MPEG1, 176, 120, 8, {ntsc}},
    {"VideoCdPal", MIVU_KIND_VIDEO_CD, 352, 288, 8},
    {"VideoCdNtsc", MIVU_KIND_VIDEO_CD, 352, 240, 8, {ntsc}},
    {"Mpeg2Pal", MIVU_KIND_MPEG2, 176, 144, 26},
    {"Mpeg2Ntsc", MIVU_KIND_MPEG2, 176, 120, 8, {ntsc}},
    {"SvcdPal", MIVU_KIND_SVCD, 480, 576, 5, {rate(2'500'000), interlaced}},
    {"SvcdNtsc", MIVU_KIND_SVCD, 480, 480, 5, {rate(2'500'000), interlaced, ntsc}},
    {"DvdPal", MIVU_KIND_DVD, 720, 576, 4, {rate(6'000'000), interlaced}},
    {"DvdNtsc", MIVU_KIND_DVD, 720, 480, 4, {rate(6'000'000), interlaced, ntsc}},
    {"IntraOnly", MIVU_KIND_MPEG2, 96, 64, 4, {gop(1, 1, 0)}},
    {"NoBPictures", MIVU_KIND_MPEG1, 96, 64, 14, {gop(6, 1, 0)}},
    {"OneBPicture", MIVU_KIND_MPEG2, 96, 64, 14, {gop(6, 2, 0)}},
    {"ClosedWithOneBPicture", MIVU_KIND_MPEG1, 96, 64, 14, {gop(5, 2, 1)}},
    {"ClosedWithTwoBPictures", MIVU_KIND_MPEG2, 96, 64, 17, {gop(7, 3, 1)}},
    {"VariableRate", MIVU_KIND_MPEG2, 176, 144, 40, {rate(1'500'000, 3'000'000)}},
    {"Rgb24", MIVU_KIND_MPEG2, 90, 70, 5, {input(MIVU_INPUT_RGB24)}},
    {"Rgb32", MIVU_KIND_MPEG1, 91, 71, 5, {input(MIVU_INPUT_RGB32)}},
    {"Uyvy", MIVU_KIND_MPEG2, 90, 71, 5, {input(MIVU_INPUT_UYVY)}},
    {"Yuy2", MIVU_KIND_MPEG1, 91, 70, 5, {input(MIVU_INPUT_YUY2)}},
    {"Yuy2Alt", MIVU_KIND_MPEG2, 96, 64, 5, {input(MIVU_INPUT_YUY2_ALT)}},
    {"OddSize", MIVU_KIND_MPEG2, 97, 65, 5},
    {"OneMacroblock", MIVU_KIND_MPEG1, 6, 4, 5},
    {"NarrowerThanVideoCd", MIVU_KIND_VIDEO_CD, 320, 200, 5},
    {"SmallerThanSvcd", MIVU_KIND_SVCD, 200, 150, 4},
    {"InterlacedWithOddRows", MIVU_KIND_MPEG2, 64, 486, 5, {rate(2'000'000), interlaced, ntsc}},
    {"WiderThan4095", MIVU_KIND_MPEG2, 4112, 16, 4},
    {"TallerThan2800", MIVU_KIND_MPEG2, 16, 2832, 4},
};

class Encoding : public testing::TestWithParam<Case> {};
INSTANTIATE_TEST_SUITE_P(Settings, Encoding, testing::ValuesIn(kCases),
                         testing::PrintToStringParamName());

TEST_P(Encoding, DecodesToEveryFrameThatWentIn) {
  const Case& test = GetParam();
  OpenSettings settings = usual_settings(test.kind, test.width, test.height);
  for (const Change& change : test.changes) change(settings);
  for (const ProcessorPath path : runnable_paths()) {
    SCOPED_TRACE(testing::PrintToString(path));
    // Has to outlive the encoding below, so it is a named object in the loop's scope.
    const ProcessorLimit limit(path);
    expect_frames(encode_clip(settings, test.frames), settings, test.frames);
  }
}

TEST(Gops, PicturesComeInCodingOrder) {
  const struct {
    int n, m, closed, total, frames;
    const char* order;
  } cases[] = {
      {12, 3, 0, 14, 14, "I0 P3 B1 B2 P6 B4 B5 P9 B7 B8 I12 B10 B11 P13"},
      {12, 3, 0, 12, 12, "I0 P3 B1 B2 P6 B4 B5 P9 B7 B8 I11 B10"},
      {10, 3, 1, 12, 12, "I0 P3 B1 B2 P6 B4 B5 P9 B7 B8 I10 P11"},
      {4, 2, 0, 0, 7, "I0 P2 B1 I4 B3 P6 B5"},
      {3, 1, 0, 0, 5, "I0 P1 P2 I3 P4"},
      // Short streams, and one that ends before its total.
      {12, 3, 0, 1, 1, "I0"},
      {12, 3, 0, 2, 2, "I0 P1"},
      {12, 3, 0, 3, 3, "I0 P2 B1"},
      {12, 3, 0, 100, 6, "I0 P3 B1 B2 P5 B4"},
      {12, 3, 0, -5, 3, "I0 P2 B1"},
      // N and M that have to be fitted to each other.
      {8, 3, 0, 0, 7, "I0 P3 B1 B2 I6 B4 B5"},
      {2, 3, 0, 0, 5, "I0 I2 B1 I4 B3"},
      {6, 5, 1, 0, 6, "I0 P3 B1 B2 I4 P5"},
      {7, 4, 1, 0, 6, "I0 P3 B1 B2 I4 P5"},
      {0, 0, 1, 0, 3, "I0 I1 I2"},
  };
  for (const auto& test : cases) {
    OpenSettings settings = usual_settings(MIVU_KIND_MPEG2, 48, 32);
    gop(test.n, test.m, test.closed)(settings);
    settings.total_frames = test.total;
    const Bytes stream = encode_clip(settings, test.frames);
    // The order alone would not show wrong references, so the same stream is also decoded and
    // compared.
    EXPECT_EQ(VideoSyntax(stream).coding_order(), test.order);
    expect_frames(stream, settings, test.frames);
  }
}

TEST(Gops, AFrameBeyondTheTotalIsRefused) {
  Host host;
  host.settings.total_frames = 5;
  ASSERT_TRUE(host.open(true, false) && host.push_clip(5));
  // The sixth frame is refused, yet finish must still succeed and leave the first five whole.
  EXPECT_FALSE(host.push_clip(1));
  ASSERT_TRUE(host.finish());
  expect_frames(host.output(), host.settings, 5);
}

TEST(Prediction, MakesAPanCheap) {
  Host host(usual_settings(MIVU_KIND_MPEG2, 352, 288));
  rate(1'500'000, 3'000'000)(host.settings);
  host.settings.average_rate = 400'000;  // more would be spent on refining the first picture
  ASSERT_TRUE(host.open(true, false));
  for (int number = 0; number < 10; ++number)
    ASSERT_TRUE(host.push_image(pan_image(352, 288, number)));
  ASSERT_TRUE(host.finish());
  // Checked before the sizes, so that small pictures cannot come from lost detail.
  expect_frames(host.output(), host.settings, 10, 33, pan_image);

  const std::vector<PictureFields> pictures = VideoSyntax(host.output()).pictures;
  // From the picture start code to the end of the last slice, so headers of a following GOP are
  // not counted.
  const size_t intra_size = pictures[0].end - pictures[0].start;
  for (const PictureFields& picture : std::span(pictures).subspan(1)) {
    EXPECT_LT(picture.end - picture.start, intra_size / 3) << picture.type << picture.number;
  }
}

// Hard edges at the finest quantiser have levels beyond MPEG-1's 255, in every type of picture.
// So has a change of colour in the second macroblock, which is predicted as its luma stays the
// same.
TEST(Mpeg1, RaisesTheQuantiserWhenALevelOverflows) {
  // Fills one luma block of the first macroblock with two halves of 250 and 5, which change sides
  // when number % 3 becomes or stops being 0. The Cb columns from 8 on belong to the second
  // macroblock and alternate between 16 and 240.
  const auto stripes = [](int width, int height, int number) {
    Image image(width, height);
    for (int place = 0; place < 64; ++place) {
      image.y.at(place % 8, place / 8) = (place % 8 < 4) == (number % 3 == 0) ? 250 : 5;
      image.cb.at(8 + place % 8, place / 8) = number % 2 ? 240 : 16;
    }
    return image;
  };
  Host host(usual_settings(MIVU_KIND_MPEG1, 32, 16));
  host.settings.gop_length = 6;
  ASSERT_TRUE(host.open(true, false));
  for (int number = 0; number < 8; ++number) ASSERT_TRUE(host.push_image(stripes(32, 16, number)));
  ASSERT_TRUE(host.finish());
  // The floor is 40 dB here, as levels cut off at 255 would flatten these edges.
  expect_frames(host.output(), host.settings, 8, 40, stripes);
}

TEST(Contexts, EncodeSideBySideAsTheyDoAlone) {
  // Sized before the threads start, so each writes to an element of its own and nothing is moved
  // meanwhile.
  std::vector<Bytes> together(4);
  const auto encode = [](int number) {
    return encode_clip(usual_settings(number % 2 ? MIVU_KIND_MPEG1 : MIVU_KIND_MPEG2), 12 + number);
  };
  std::vector<std::thread> threads;
  for (int number = 0; number < 4; ++number) {
    // The number is captured by value, since the loop variable changes while the thread runs.
    threads.emplace_back([&, number] { together[number] = encode(number); });
  }
  for (std::thread& thread : threads) thread.join();
  // Compared inside EXPECT_TRUE, so a failure does not print whole streams.
  for (int number = 0; number < 4; ++number) EXPECT_TRUE(together[number] == encode(number));
}

}  // namespace
}  // namespace mivu
