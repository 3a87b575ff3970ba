/*
 * Encodes sound without video through the host interface and checks the bytes that come out and
 * the format record. A test fills in the settings, opens with video off and audio on, and pushes
 * PCM. The sample rate in the settings is looked at again on a push, so it can change while the
 * stream runs.
 */
#include <gmock/gmock.h>

#include "support/host.h"
#include "support/sound.h"

namespace mivu {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

constexpr size_t kFrameSamples = 1152;
// 224'000 bit/s * 1152 / 48'000 / 8 = 672.
constexpr size_t kFrameBytesAt48 = 672;

std::vector<uint32_t> audio_format(const Host& host) {
  PcmFormatRecord format = {};
  uint32_t length = 0;
  EXPECT_TRUE(MivuGetAudioFormat(host.handle, &format, &length));
  EXPECT_EQ(length, 14u);
  return {format.format_tag, format.channels, format.samples_per_second, format.bytes_per_second,
          format.block_align};
}

TEST(AudioAlone, WholeFramesGoToTheFile) {
  // One sample short of six frames, so five are written and the rest is dropped at the end. The
  // cut at 5001 bytes falls inside a sample.
  const Bytes pcm = make_sound(2, 6 * kFrameSamples - 1);
  for (const uint32_t mode : {MIVU_OUTPUT_FILE, MIVU_OUTPUT_PACKS}) {
    Host host;
    host.settings.frame_rate_code = 0;
    ASSERT_TRUE(host.set_output_mode(mode) && host.open(false, true));
    EXPECT_TRUE(host.push_pcm(std::span(pcm).first(5001)));
    EXPECT_TRUE(host.push_pcm(std::span(pcm).subspan(5001)));
    EXPECT_TRUE(host.finish());
    EXPECT_EQ(host.output().size(), 5 * kFrameBytesAt48);
    EXPECT_GT(sound_snr(pcm, decode_audio(host.output()), 2), 14);
  }
}

TEST(AudioAlone, PushOfAnyLengthIsCodedWhole) {
  // More than a megabyte of the largest frames that one channel has.
  constexpr size_t kFrames = 1200, kFrameBytes = 864;
  Host host;
  host.settings.audio_mode = MIVU_AUDIO_MONO;
  host.settings.audio_sample_rate = 32000;
  ASSERT_TRUE(host.open(false, true));
  EXPECT_TRUE(host.push_pcm(Bytes(kFrames * kFrameSamples * 2)) && host.finish());
  EXPECT_EQ(host.output().size(), kFrames * kFrameBytes);
  EXPECT_EQ(decode_audio(host.output()).size(), kFrames * kFrameSamples);
}

TEST(AudioAlone, RateOfAPushTakesEffectAndIsReported) {
  // 0 and 22050 leave the rate as it was. 96000 is reported, yet the frames keep the 1008 bytes of
  // 32000.
  const struct {
    uint32_t pushed, reported;
    size_t frame_bytes;
  } pushes[] = {{0, 48000, 672},
                {22050, 48000, 672},
                {32000, 32000, 1008},
                {96000, 96000, 1008},
                {44100, 44100, 731}};
  const Bytes pcm = make_sound(2, kFrameSamples);
  Host host;
  EXPECT_THAT(audio_format(host), ElementsAre(1, 0, 0, 0, 0));
  ASSERT_TRUE(host.open(false, true));
  size_t bytes = 0;
  for (const auto& push : pushes) {
    host.settings.audio_sample_rate = push.pushed;
    EXPECT_TRUE(host.push_pcm(pcm));
    EXPECT_EQ(host.output().size(), bytes += push.frame_bytes) << push.pushed;
    EXPECT_THAT(audio_format(host), ElementsAre(1, 2, push.reported, 4 * push.reported, 4));
  }
  ASSERT_TRUE(host.finish());
  EXPECT_THAT(audio_format(host), ElementsAre(1, 2, 44100, 4 * 44100, 4));
}

TEST(AudioAlone, RateThatLayer2LacksLeavesAudioOff) {
  Host host;
  host.settings.audio_sample_rate = 22050;
  ASSERT_TRUE(host.open(false, true));
  host.settings.audio_sample_rate = 48000;
  // Audio that was off at open stays off, even though the rate is now a good one.
  EXPECT_FALSE(host.push_pcm(make_sound(2, kFrameSamples)));
  EXPECT_THAT(audio_format(host), ElementsAre(1, 0, 22050, 0, 0));
  EXPECT_THAT(host.directory.file_names(), IsEmpty());
}

}  // namespace
}  // namespace mivu
