// The headers, in the decoder's own words.

#include "video/headers.h"

#include <gmock/gmock.h>

#include "support/changes.h"
#include "support/host.h"
#include "support/video_decoder.h"

namespace mivu {
namespace {

using testing::ElementsAre;
using testing::StartsWith;

// Pushes the same image for each frame, since only the headers matter to the callers. It checks
// with EXPECT because a function that returns a value cannot use ASSERT.
std::vector<std::string> describe_grey_film(const OpenSettings& settings, int frames) {
  const Image grey(settings.input_width, settings.input_height);
  Host host(settings);
  EXPECT_TRUE(host.open(true, false));
  while (frames-- > 0) EXPECT_TRUE(host.push_image(grey));
  EXPECT_TRUE(host.finish());
  return describe_video(host.output());
}

// The expected texts are in mpeg2dec's format, where maxBps counts bytes: 2'000'000 bit/s appear
// as 250000. The 90x70 case shows the coded size, 96x80, apart from the picture size.
TEST(Headers, TellTheDecoderHowToShowThePictures) {
  const Change wide = [](OpenSettings& settings) { settings.aspect_ratio = MIVU_ASPECT_16_9; };
  const Change bottom_first = [](OpenSettings& settings) { settings.top_field_first = 0; };
  const struct {
    uint32_t kind;
    int width, height;
    std::vector<Change> changes;
    const char *sequence, *gop, *picture;
  } cases[] = {
      {MIVU_KIND_VIDEO_CD,
       352,
       240,
       {ntsc},
       "CONST PROG 352x240 chroma 176x120 fps 29.97 maxBps 143750 vbv 40960 picture 352x240 "
       "display 352x240 pixel 10x11",
       "GOP  0:",
       "PROG fields 2 time_ref"},
      {MIVU_KIND_MPEG2,
       90,
       70,
       {gop(4, 3, 1), rate(1'000'000, 2'000'000)},
       "MPEG2 MP@ML PROG PAL BT.470-2/B,G 96x80 chroma 48x40 fps 25 maxBps 250000 vbv 229376 "
       "picture 90x70 display 90x70 pixel 28x27",
       "GOP CLOSED  0:",
       "PROG fields 2 time_ref"},
      {MIVU_KIND_SVCD,
       480,
       480,
       {ntsc, interlaced, bottom_first},
       "MPEG2 MP@ML NTSC COLORS (prim BT.470-2/M trans BT.470-2/M matrix BT.470-2/B,G) 480x480 "
       "chroma 240x240 fps 29.97 maxBps 187500 vbv 67584 picture 480x480 display 480x480 pixel 4x3",
       "GOP  0:",
       "fields 2 time_ref"},
      {MIVU_KIND_DVD,
       720,
       576,
       {interlaced, wide},
       "MPEG2 MP@ML PAL BT.470-2/B,G 720x576 chroma 360x288 fps 25 maxBps 187500 vbv 229376 "
       "picture 720x576 display 720x576 pixel 64x45",
       "GOP  0:",
       "fields 2 TFF time_ref"},
  };
  for (const auto& test : cases) {
    OpenSettings settings = usual_settings(test.kind, test.width, test.height);
    for (const Change& change : test.changes) change(settings);
    // Matches only the start of a line, up to the temporal reference, and leaves what follows it
    // open.
    const auto picture = [&](const std::string& type, const char* number) {
      return StartsWith("PICTURE " + type + ' ' + test.picture + ' ' + number);
    };
    // Three frames are coded as I0 P2 B1. ElementsAre allows no further line, so a repeated header
    // would fail too.
    EXPECT_THAT(
        describe_grey_film(settings, 3),
        ElementsAre(StartsWith(std::string("SEQUENCE ") + test.sequence), StartsWith(test.gop),
                    picture("I", "0"), picture("P", "2"), picture("B", "1"), "END"));
  }
}

// A GOP's time is that of the first picture that it shows, at 30 frames to the second for NTSC.
TEST(Headers, TheTimeCodeRunsOnPastAMinuteAndWrapsAfterADay) {
  OpenSettings settings = usual_settings(MIVU_KIND_MPEG2, 16, 16);
  // Change(ntsc) is spelled out because all elements of the braced list must have one type.
  for (const Change& change : {Change(ntsc), gop(930, 3, 0), rate(900'000, 900'000)})
    change(settings);
  std::vector<std::string> lines = describe_grey_film(settings, 1861);
  std::erase_if(lines, [](const std::string& line) { return !line.starts_with("GOP"); });
  EXPECT_THAT(lines, ElementsAre("GOP  0: 0: 0: 0", "GOP  0: 0:30:28", "GOP  0: 1: 1:28"));

  constexpr int kDay = 24 * 60 * 60 * 25;
  // The last frame of the day is 23:59:59:24. The digit groups are the drop-frame flag, hours,
  // minutes, marker bit, seconds and pictures.
  EXPECT_EQ(compute_time_code(MIVU_FPS_25, kDay - 1), 0b0'10111'111011'1'111011'011000u);
  EXPECT_EQ(compute_time_code(MIVU_FPS_25, kDay), compute_time_code(MIVU_FPS_25, 0));
}

}  // namespace
}  // namespace mivu
