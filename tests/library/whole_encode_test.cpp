// Whole encodes through the real library, held to the same figures on every target.

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>

#include "platform/cpu.h"
#include "support/host.h"
#include "support/sound.h"
#include "support/video_decoder.h"

namespace mivu {
namespace {

constexpr double kLeastPsnr = 47;  // dB, of any plane
constexpr int kFrames = 14;
constexpr size_t kPcmBytesPerFrame = 48000 / 25 * 4;

// MMX code that was not emptied leaves every x87 register tagged as in use.
bool floating_point_stack_is_empty() {
  uint32_t environment[7];
  asm volatile("fnstenv %0; fldenv %0" : "=m"(environment));
  return (environment[2] & 0xFFFF) == 0xFFFF;
}

TEST(WholeEncode, ProgramStreamsShowTheClip) {
  const std::pair<uint32_t, uint32_t> cases[] = {
      {MIVU_KIND_MPEG1, MIVU_INPUT_YV12},  {MIVU_KIND_MPEG1, MIVU_INPUT_RGB24},
      {MIVU_KIND_MPEG2, MIVU_INPUT_YUY2},  {MIVU_KIND_MPEG2, MIVU_INPUT_UYVY},
      {MIVU_KIND_MPEG2, MIVU_INPUT_RGB32},
  };
  const Bytes sound = make_sound(2, kFrames * kPcmBytesPerFrame / 4);
  for (const auto& [kind, input_format] : cases) {
    SCOPED_TRACE(testing::Message() << "kind " << kind << ", input format " << input_format);
    Host host(usual_settings(kind));
    host.settings.input_format = input_format;
    ASSERT_TRUE(host.open(true, true));
    for (int i = 0; i < kFrames; ++i) {
      ASSERT_TRUE(host.push_clip(1) && floating_point_stack_is_empty());
      ASSERT_TRUE(host.push_pcm({&sound[i * kPcmBytesPerFrame], kPcmBytesPerFrame}));
    }
    ASSERT_TRUE(host.finish() && floating_point_stack_is_empty());

    const std::vector<Image> frames = decode_program_video(host.output());
    ASSERT_EQ(frames.size(), size_t{kFrames});
    double worst = 99;
    for (int i = 0; i < kFrames; ++i) {
      const Image source = clip_image(host.settings.input_width, host.settings.input_height, i);
      worst = std::min({worst, psnr(source.y, frames[i].y), psnr(source.cb, frames[i].cb),
                        psnr(source.cr, frames[i].cr)});
    }
    EXPECT_GE(worst, kLeastPsnr);
  }
}

// The hearing model of the MMX path differs from the others, so the figure also shows which path
// the library has chosen.
TEST(WholeEncode, AudioStreamPlaysTheSound) {
  const double expected_snr = detect_cpu_features() == ProcessorPath::mmx ? 41.2 : 36.7;
  const Bytes sound = make_sound(2, 20 * 1152, 8);
  Host host;
  ASSERT_TRUE(host.open(false, true) && host.push_pcm(sound) && host.finish());
  EXPECT_NEAR(sound_snr(sound, decode_audio(host.output()), 2), expected_snr, 1);
}

}  // namespace
}  // namespace mivu
