// The presets and repairs, as the stream's own headers tell of them.

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <sstream>
#include <string_view>

#include "support/host.h"
#include "support/video_syntax.h"

namespace mivu {
namespace {

using namespace std::string_view_literals;

// These values go into stream_kind as they stand, so the order of the names matters.
enum { kMpeg1, kVcd, kMpeg2, kSvcd, kDvd };

// Codes one picture without audio. The picture takes its size from the settings before open, and
// the && chain stops at the first step that fails, so the bytes returned are then whatever the
// host holds by that point.
Bytes encode_one_frame(Host& host) {
  const Image grey(host.settings.input_width, host.settings.input_height);
  EXPECT_TRUE(host.open(true, false) && host.push_image(grey) && host.finish());
  return host.output();
}

// Like "size=352x288 rate=1150000", for the fields that `wanted` has.
std::string describe(const SequenceFields& s, const std::string& wanted) {
  const auto text = [](auto... values) {
    std::ostringstream out;
    (out << ... << values);
    return out.str();
  };
  // Values are joined with nothing between them, so the colour codes 4, 4 and 5 read as 445. The
  // level is the byte less 0x40, the bits of the Main profile, so 0x48 reads as 8.
  const std::map<std::string, std::string> fields = {
      {"size", text(s.width, 'x', s.height)},
      {"aspect", text(s.aspect)},
      {"fps", text(s.frame_rate_code)},
      {"rate", text(s.bit_rate)},
      {"vbv", text(s.vbv_size)},
      {"constrained", text(s.constrained)},
      {"level", text(s.profile_and_level - 0x40)},
      {"progressive", text(s.progressive)},
      {"top", text(s.top_field_first)},
      {"format", text(s.video_format)},
      {"colours", text(s.primaries, s.transfer, s.matrix)},
      {"dc", text(s.dc_precision)},
      {"closed", text(s.closed_gop)}};
  // Takes just the names from `wanted` and puts the stream's values in place of those given. Names
  // keep their order, so a caller can compare the result with the same string, and an empty string
  // gives an empty one.
  std::istringstream words(wanted);
  std::string result;
  for (std::string word; words >> word;) {
    const std::string name = word.substr(0, word.find('='));
    // at() throws on a name that the map lacks, so a misspelt field cannot pass unseen.
    result += text(result.empty() ? "" : " ", name, '=', fields.at(name));
  }
  return result;
}

using Change = std::function<void(OpenSettings&)>;

template <class Field>
Change set(Field OpenSettings::*field, int value) {
  // Captured by value, since the change runs after this function has returned.
  return [=](OpenSettings& settings) { settings.*field = value; };
}

Change rate(int bit_rate) { return set(&OpenSettings::bit_rate, bit_rate); }

Change vbr(int bit_rate, int average, int maximum) {
  return [=](OpenSettings& settings) {
    settings.vbr = 1;
    settings.bit_rate = bit_rate;
    settings.average_rate = average;
    settings.maximum_rate = maximum;
  };
}

// A row applies its changes to the usual settings, codes one frame and reads the sequence header
// back. Fields that the row does not name go unchecked.
TEST(Settings, ArePresetAndRepaired) {
  using S = OpenSettings;
  const Change ntsc = set(&S::video_format, MIVU_VIDEO_FORMAT_NTSC);
  // Field order counts only together with interlace: at height 400 top_first alone reads
  // progressive=1 top=0. At height 398 even the two together read so.
  const Change interlaced = set(&S::progressive, 0), top_first = set(&S::top_field_first, 1);
  // Several rows sit on either side of a limit. VideoCD keeps 1'100'000 and 1'151'929 but turns
  // 1'099'999 and 1'151'930 into 1150000. The header counts in steps of 400 bit/s, so 1'151'929
  // reads as 2880 * 400. Many vbv figures are rate / 45'000 without the fraction, as 4444 for
  // 200'000'000. But 540'000 would give 12 and reads 20, and 6'000'000 would give 133 and reads
  // 112 unless level 4 is set.
  const struct {
    uint32_t kind;
    int width, height;
    std::vector<Change> changes;
    const char* fields;
    const char* user_data = nullptr;
    uint32_t extended_mode = 0;
  } cases[] = {
      {kMpeg1, 64, 48, {}, "size=64x48 aspect=1 vbv=33 constrained=0", "Korvane MPEG-1 PAL"},
      {kVcd,
       320,
       288,
       {},
       "size=352x288 aspect=8 rate=1150000 vbv=20 constrained=1",
       "Korvane MPEG-1 VideoCD PAL"},
      {kVcd,
       352,
       240,
       {ntsc, rate(1'151'929)},
       "aspect=12 rate=1152000",
       "Korvane MPEG-1 VideoCD NTSC"},
      {kVcd,
       352,
       288,
       {set(&S::frame_rate_code, 4), rate(1'099'999)},
       "rate=1150000 constrained=0"},
      {kVcd, 720, 288, {}, "size=352x288 rate=1150000"},
      {kVcd, 64, 48, {rate(1'100'000)}, "rate=1100000"},
      {kVcd, 64, 48, {rate(1'151'930)}, "rate=1150000"},
      {kVcd, 64, 48, {set(&S::aspect_ratio, 3)}, "aspect=3", nullptr, MIVU_EX_LIVE},
      {kMpeg2,
       64,
       48,
       {ntsc, set(&S::level, 10)},
       "aspect=2 vbv=112 level=10 format=2 colours=445 dc=1",
       "Korvane MPEG-2 NTSC"},
      {kSvcd, 480, 480, {ntsc, set(&S::level, 4)}, "size=480x480 fps=4 vbv=33 level=8", ""},
      {kSvcd, 480, 480, {rate(1'000'000)}, "size=480x576 fps=3 rate=1000000 format=1 colours=555"},
      {kDvd, 360, 480, {set(&S::video_format, 0)}, "size=352x480 format=2", "MPEG-2 DVD NTSC"},
      {kDvd, 361, 48, {}, "size=361x48"},

      {kMpeg1, 4095, 16, {}, "size=4095x16"},
      {kMpeg1, 16, 2800, {}, "size=16x2800"},
      {kMpeg1, 64, 48, {rate(500'000)}, "rate=900000 vbv=20"},
      {kMpeg1, 64, 48, {rate(540'000)}, "rate=540000 vbv=20"},
      {kMpeg1, 64, 48, {rate(1'800'000)}, "vbv=39"},
      {kMpeg1, 64, 48, {vbr(1'000'000, 1'000'000, 2'000'000)}, "rate=1000000"},
      {kMpeg1, 64, 400, {rate(104'857'201), set(&S::level, 0)}, "rate=10000000 vbv=1023 closed=0"},
      {kMpeg2, 64, 400, {rate(104'857'200), set(&S::level, 4)}, "vbv=597 closed=1"},
      {kMpeg2, 64, 48, {set(&S::average_rate, 104'857'200)}, "closed=1"},
      {kMpeg2, 64, 48, {set(&S::maximum_rate, 104'857'200)}, "closed=1"},
      {kMpeg2, 64, 400, {rate(6'000'000)}, "rate=6000000 vbv=112"},
      {kMpeg2, 64, 400, {rate(6'000'000), set(&S::level, 4)}, "vbv=133"},
      {kMpeg2, 64, 400, {rate(200'000'000), set(&S::level, 0)}, "rate=200000000 vbv=4444"},
      {kMpeg2,
       64,
       400,
       {vbr(3'000'000, 0, 20'000'000), set(&S::level, 4)},
       "rate=12000000 vbv=266"},
      {kMpeg2, 360, 288, {rate(1'000'000)}, "rate=1000000"},
      {kMpeg2, 368, 288, {rate(1'000'000)}, "rate=1500000"},
      {kMpeg2, 368, 288, {vbr(1'000'000, 0, 0)}, "rate=3000000"},
      {kMpeg2, 352, 288, {rate(5'000'000)}, "rate=3000000"},
      {kMpeg2, 368, 288, {rate(5'000'000)}, "rate=4000000"},
      {kDvd, 368, 400, {rate(9'000'000)}, "rate=8000000"},
      {kDvd, 368, 400, {vbr(6'000'000, 6'000'000, 9'000'000)}, "rate=8000000"},
      {kDvd, 368, 400, {vbr(7'000'000, 8'500'000, 9'000'000)}, "rate=7000000"},

      {kMpeg2, 64, 48, {set(&S::frame_rate_code, 0), set(&S::video_format, 9)}, "fps=3 format=1"},
      {kMpeg2, 64, 48, {set(&S::aspect_ratio, 9)}, "aspect=9", nullptr, MIVU_EX_UNCHECKED_ASPECT},
      {kMpeg2, 64, 48, {set(&S::closed_gop, -1)}, "closed=0"},
      {kMpeg2, 64, 48, {set(&S::closed_gop, 1), set(&S::size, 119)}, "closed=0"},
      {kMpeg2, 64, 48, {set(&S::closed_gop, 1), set(&S::size, 120)}, "closed=1"},
      {kMpeg2, 64, 48, {set(&S::aspect_ratio, 1)}, "aspect=1"},
      {kMpeg1, 64, 48, {set(&S::aspect_ratio, 15)}, "aspect=1"},
      {kVcd, 352, 256, {set(&S::frame_rate_code, 4)}, "constrained=0"},
      {kVcd, 64, 592, {}, "constrained=0"},
      {kMpeg2, 64, 400, {interlaced, top_first}, "progressive=0 top=1"},
      {kMpeg2, 64, 400, {interlaced}, "progressive=0 top=0"},
      {kMpeg2, 64, 400, {top_first}, "progressive=1 top=0"},
      {kMpeg2, 64, 398, {interlaced, top_first}, "progressive=1 top=0"},
  };
  for (const auto& test : cases) {
    Host host(usual_settings(test.kind, test.width, test.height));
    for (const Change& change : test.changes) change(host.settings);
    MivuSetEncoderModeEx(host.handle, test.extended_mode);
    const SequenceFields sequence = VideoSyntax(encode_one_frame(host)).sequence;
    EXPECT_EQ(describe(sequence, test.fields), test.fields);
    // A null compares the text with itself and so checks nothing, whereas "" demands that there be
    // no user data.
    EXPECT_EQ(sequence.user_data, test.user_data ? test.user_data : sequence.user_data);
  }
}

// One set of settings goes through the five kinds in two video formats. What the header shows
// changed is the preset's doing: VideoCD replaces aspect 3 with 12 or 8 and the rate with 1150000,
// but leaves fps=2.
TEST(Settings, EachPresetOverridesItsOwnAndLeavesTheRest) {
  // None of these is what a preset would choose.
  OpenSettings settings = usual_settings(kMpeg1, 240, 400);
  settings.reference_distance = 2;
  settings.aspect_ratio = MIVU_ASPECT_16_9;
  settings.frame_rate_code = MIVU_FPS_24;
  settings.bit_rate = 2'000'000;
  settings.level = MIVU_LEVEL_HIGH;
  settings.progressive = 0;
  settings.top_field_first = 1;
  settings.user_data = "ab";
  settings.user_data_length = 2;
  constexpr int kComponent = 0, kPal = MIVU_VIDEO_FORMAT_PAL;
  // The MPEG-1 kinds leave `extensions` empty, since their syntax has no sequence extension.
  // `user_data` is a string_view because SVCD turns the first of the two bytes into a zero, where
  // a C string would end.
  const struct {
    uint32_t kind;
    int video_format;
    const char *fields, *extensions;
    std::string_view user_data;
  } cases[] = {
      {kMpeg1, kComponent, "size=240x400 aspect=3 fps=2 rate=2000000 vbv=44 constrained=0", "",
       "abKorvane MPEG-1 NTSC"},
      {kMpeg1, kPal, "size=240x400 aspect=3 fps=2 rate=2000000 vbv=44 constrained=0", "",
       "abKorvane MPEG-1 PAL"},
      {kVcd, kComponent, "size=352x400 aspect=12 fps=2 rate=1150000 vbv=20 constrained=1", "",
       "abKorvane MPEG-1 VideoCD NTSC"},
      {kVcd, kPal, "size=352x400 aspect=8 fps=2 rate=1150000 vbv=20 constrained=1", "",
       "abKorvane MPEG-1 VideoCD PAL"},
      {kMpeg2, kComponent, "size=240x400 aspect=3 fps=2 rate=2000000 vbv=112 constrained=0",
       "level=4 progressive=0 top=1 dc=1 format=0 colours=445", "abKorvane MPEG-2 NTSC"},
      {kMpeg2, kPal, "size=240x400 aspect=3 fps=2 rate=2000000 vbv=112 constrained=0",
       "level=4 progressive=0 top=1 dc=1 format=1 colours=555", "abKorvane MPEG-2 PAL"},
      {kSvcd, kComponent, "size=480x480 aspect=3 fps=4 rate=2000000 vbv=44 constrained=0",
       "level=8 progressive=0 top=1 dc=1 format=2 colours=445", "\0b"sv},
      {kSvcd, kPal, "size=480x576 aspect=3 fps=3 rate=2000000 vbv=44 constrained=0",
       "level=8 progressive=0 top=1 dc=1 format=1 colours=555", "\0b"sv},
      {kDvd, kComponent, "size=352x400 aspect=3 fps=2 rate=2000000 vbv=112 constrained=0",
       "level=8 progressive=0 top=1 dc=1 format=2 colours=445", "abMPEG-2 DVD NTSC"},
      {kDvd, kPal, "size=352x400 aspect=3 fps=2 rate=2000000 vbv=112 constrained=0",
       "level=8 progressive=0 top=1 dc=1 format=1 colours=555", "abMPEG-2 DVD PAL"},
  };
  for (const auto& test : cases) {
    // Tells the row by its index. This needs `test` to be a reference into the array, not a copy.
    SCOPED_TRACE(&test - cases);
    settings.stream_kind = test.kind;
    settings.video_format = test.video_format;
    const VideoSyntax syntax(encode_clip(settings, 4));
    EXPECT_EQ(describe(syntax.sequence, test.fields), test.fields);
    EXPECT_EQ(describe(syntax.sequence, test.extensions), test.extensions);
    EXPECT_EQ(syntax.sequence.user_data, test.user_data);
    const bool disc = test.kind != kMpeg1 && test.kind != kMpeg2;
    // The discs go back to a distance of 3, so picture 3 is coded ahead of 1 and 2. With the
    // distance of 2 set above, P2 goes ahead of B1, and picture 3 has no later anchor and becomes
    // a P itself.
    EXPECT_EQ(syntax.coding_order(), disc ? "I0 P3 B1 B2" : "I0 P2 B1 P3");
  }
}

// The host's text counts only if its pointer is set, its length is positive and the declared size
// reaches far enough. Text and name share 256 bytes: 250 of text leave room for 6 of the name, and
// 300 are cut to 256.
TEST(Settings, UserDataIsReadOnlyAsFarAsDeclared) {
  const std::string text(300, 'u'), name = "Korvane MPEG-2 PAL";
  constexpr uint32_t kWhole = sizeof(OpenSettings);
  // With two bytes fewer declared, just the low half of the length counts, so 0x7777'0002 is taken
  // as 2. With three fewer the length is treated as absent.
  const struct {
    uint32_t size;
    const char* data;
    int32_t length;
    std::string expected;
  } cases[] = {
      {kWhole, text.data(), 3, "uuu" + name},
      {kWhole, text.data(), 250, text.substr(0, 250) + "Korvan"},
      {kWhole, text.data(), 300, text.substr(0, 256)},
      {kWhole, text.data(), -1, name},
      {kWhole, nullptr, 3, name},
      {kWhole - 2, text.data(), 0x7777'0002, "uu" + name},
      {kWhole - 3, text.data(), 3, name},
      {MIVU_MIN_SETTINGS_SIZE, text.data(), 3, name},
  };
  for (const auto& test : cases) {
    Host host;
    host.settings.size = test.size;
    host.settings.user_data = test.data;
    host.settings.user_data_length = test.length;
    EXPECT_EQ(VideoSyntax(encode_one_frame(host)).sequence.user_data, test.expected);
  }
}

// Both kinds must give the same 86 bytes: 12 of header, 64 of one matrix and 10 of extension.
TEST(SequenceHeader, TheHostsCopyHasTheNominalRateAndAlwaysAnExtension) {
  for (const uint32_t kind : {MIVU_KIND_MPEG1, MIVU_KIND_MPEG2}) {
    Host host(usual_settings(kind, 720, 576));
    host.settings.aspect_ratio = MIVU_ASPECT_16_9;
    vbr(6'000'000, 0, 9'000'000)(host.settings);
    // The call is told no capacity, so the buffer has the largest size from the start.
    Bytes copy(MIVU_MAX_SEQ_HDR_SIZE);
    uint32_t length = 0;
    ASSERT_TRUE(host.open(true, false) && MivuGetSeqHdr(host.handle, copy.data(), &length));
    EXPECT_EQ(length, 86u);
    // 0x2D0 and 0x240 are 720 and 576, and 0x33 is aspect 3 with frame rate code 3. The top 18
    // bits of 0E A6 23 are 15000, which times 400 is the nominal 6'000'000 and not the maximum.
    // The last three bytes begin the matrix.
    EXPECT_EQ(Bytes(&copy[0], &copy[15]),
              (Bytes{0, 0, 1, 0xB3, 0x2D, 0x02, 0x40, 0x33, 0x0E, 0xA6, 0x23, 0x81, 16, 17, 17}));
    // After the start code, 0x14 0x8A holds the extension's id 1, then 0x48 for profile and level,
    // then the progressive flag.
    EXPECT_EQ(Bytes(&copy[76], &copy[86]), (Bytes{0, 0, 1, 0xB5, 0x14, 0x8A, 0, 1, 0, 0}));
  }
}

TEST(SequenceEnd, FollowsPaddingInAShortStreamAndNothingInAnEmptyOne) {
  Host host;
  const Bytes stream = encode_one_frame(host);
  EXPECT_EQ(stream.size(), 18004u);
  EXPECT_TRUE(VideoSyntax(stream).ends);
  // Opens the same host a second time. The earlier bytes must be gone, and without a picture not
  // even the 4 bytes of the end code may appear.
  EXPECT_TRUE(host.open(true, false) && host.finish() && host.output().empty());
}

}  // namespace
}  // namespace mivu
