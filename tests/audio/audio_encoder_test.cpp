/*
 * Tests the audio encoder beneath the host interface: the repair of its parameters, its frames,
 * and the stamps for the multiplexer. PCM pushed into a TestEncoder gathers until a frame of 1152
 * samples per channel is full. The frame is then coded, and in a multiplexed stream a unit with
 * its size and stamp is queued. Stamps come from a clock of 27 MHz that runs on by the length of
 * the frames and can be set anew between pushes.
 */
#include "audio/audio_encoder.h"

#include <gmock/gmock.h>

#include <algorithm>

#include "support/sound.h"
#include "test_encoder.h"

namespace mivu {
namespace {

using testing::ElementsAre;
using testing::ElementsAreArray;
using testing::Pair;

constexpr AudioParams kStereo48 = {MIVU_AUDIO_STEREO, MIVU_AUDIO_224_KBPS, 48000};
constexpr AudioParams kStereo44 = {MIVU_AUDIO_STEREO, MIVU_AUDIO_224_KBPS, 44100};
constexpr int64_t kPalPeriod = 1'080'000;

uint32_t header_of(const Bytes& frame) {
  return static_cast<uint32_t>(frame[0] << 24 | frame[1] << 16 | frame[2] << 8 | frame[3]);
}

// The size and the stamp of every unit that waits.
std::vector<std::pair<uint32_t, int64_t>> take_units(TestEncoder& encoder) {
  // Popping empties the queue, so a second call would return only units queued since.
  std::vector<std::pair<uint32_t, int64_t>> units;
  while (const auto unit = encoder.stream.units.pop()) {
    units.emplace_back(unit->size, static_cast<int64_t>(timecode_to_double(unit->pts)));
  }
  return units;
}

TEST(AudioParams, BitRateIsRepaired) {
  // Modes 0 to 2 take the indices 1 to 14 and fall back to 11. Mono, mode 3, takes 1 to 10 and
  // falls back to 10.
  const struct {
    uint32_t mode;
    int index, repaired;
  } cases[] = {{0, 0, 11}, {1, 15, 11}, {2, -1, 11}, {0, 1, 1}, {0, 14, 14},
               {3, 0, 10}, {3, 11, 10}, {3, 10, 10}, {3, 1, 1}};
  for (const auto& c : cases) {
    AudioParams params = {c.mode, c.index, 32000};
    EXPECT_TRUE(fix_audio_params(params));
    EXPECT_EQ(params.audio_bitrate_index, c.repaired) << c.mode << ", " << c.index;
  }
}

TEST(AudioParams, ModeOrRateThatLayer2LacksSwitchesAudioOff) {
  for (AudioParams params : {AudioParams{0, 11, 22050},
                             {0, 11, 0},
                             {0, 11, UINT32_MAX},
                             {4, 11, 48000},
                             {UINT32_MAX, 11, 48000}}) {
    EXPECT_FALSE(fix_audio_params(params)) << params.audio_mode << ", " << params.audio_sample_rate;
  }
}

TEST(AudioEncoder, HeaderAndFormatRecordFollowTheParameters) {
  // In 0xFFFDB400 the B is bit rate index 11, the 4 says 48 kHz without padding, and the next
  // digit holds the mode. The 2 in 0xFFFD8280 is 44.1 kHz with the padding bit set, so there even
  // the first frame is padded.
  const struct {
    AudioParams params;
    uint32_t header, channels;
  } cases[] = {{kStereo48, 0xFFFDB400, 2},
               {{MIVU_AUDIO_DUAL_CHANNEL, MIVU_AUDIO_128_KBPS, 44100}, 0xFFFD8280, 2},
               {{MIVU_AUDIO_MONO, MIVU_AUDIO_192_KBPS, 32000}, 0xFFFDA8C0, 1}};
  for (const auto& c : cases) {
    TestEncoder encoder(c.params);
    encoder.push_silence(1);
    EXPECT_EQ(header_of(encoder.frames.at(0)), c.header);
    const PcmFormatRecord format = get_audio_format(encoder.state);
    EXPECT_EQ(format.channels, c.channels);
    EXPECT_EQ(format.block_align, 2 * c.channels);
    EXPECT_EQ(uint32_t{format.bytes_per_second}, 2 * c.channels * c.params.audio_sample_rate);
  }
}

// A frame should have 224'000 * 144 / 44'100 = 731 3/7 bytes, so three frames in seven get one
// byte more.
TEST(AudioEncoder, PaddingSlotsAreDealtOutByABalance) {
  TestEncoder encoder(kStereo44);
  encoder.push_silence(14);
  std::vector<size_t> sizes;
  for (const Bytes& frame : encoder.frames) sizes.push_back(frame.size());
  EXPECT_THAT(sizes, ElementsAreArray(
                         {731, 732, 731, 732, 731, 732, 731, 731, 732, 731, 732, 731, 732, 731}));
}

TEST(AudioEncoder, PushesOfAnySizeGiveTheSameBytes) {
  for (const uint32_t mode : {MIVU_AUDIO_JOINT_STEREO, MIVU_AUDIO_MONO}) {
    const AudioParams params = {mode, MIVU_AUDIO_128_KBPS, 44100};
    const size_t frame_bytes = mode == MIVU_AUDIO_MONO ? 2304 : 4608;
    const Bytes pcm = make_sound(mode == MIVU_AUDIO_MONO ? 1 : 2, 9 * kSamplesPerFrame - 1);
    TestEncoder whole(params);
    whole.push(pcm);
    ASSERT_EQ(whole.frames.size(), 8u);

    // Besides single bytes and whole frames, these end one byte before or after a frame's edge.
    // The 0 is an empty push, which must change nothing.
    const std::vector<size_t> cuts[] = {
        {1}, {frame_bytes}, {frame_bytes - 1, 0}, {frame_bytes + 1}, {1000, 3 * frame_bytes + 101}};
    for (const std::vector<size_t>& sizes : cuts) {
      TestEncoder pieces(params);
      for (size_t done = 0, turn = 0; done < pcm.size(); ++turn) {
        const size_t size = std::min(sizes[turn % sizes.size()], pcm.size() - done);
        pieces.push(Bytes(pcm.begin() + done, pcm.begin() + done + size));
        done += size;
        // A frame must come out in the very push that completes it.
        ASSERT_EQ(pieces.frames.size(), done / frame_bytes);
      }
      EXPECT_TRUE(pieces.bytes == whole.bytes) << "mode " << mode << ", pushes of " << sizes[0];
    }
  }
}

// Of two stamps set in a row the later one wins. A frame at 48 kHz lasts 1152 * 27'000'000 /
// 48'000 = 648'000 ticks. The clock ends at the start of the last frame, not at its end.
TEST(AudioClock, RunsOnFromTheLatestStamp) {
  TestEncoder encoder(kStereo48);
  encoder.push_silence(2);
  set_audio_pts(encoder.state, 5);
  set_audio_pts(encoder.state, 9'000'001);
  encoder.push_silence(2);
  EXPECT_THAT(take_units(encoder),
              ElementsAre(Pair(672, kPalPeriod), Pair(672, kPalPeriod + 648'000),
                          Pair(672, kPalPeriod + 9'000'001), Pair(672, kPalPeriod + 9'648'001)));
  EXPECT_EQ(encoder.state.audio_clock, 9'648'001);
}

// At 23.976 fps a picture lasts 1'126'125 ticks. VideoCD cuts that to a multiple of 300, which is
// 1'125'900. The codes 0 and 9 count as 25 fps.
TEST(AudioClock, StampsLieOneVideoFrameLater) {
  const struct {
    StreamKind format;
    int frame_rate_code;
    int64_t pts;
  } cases[] = {{StreamKind::dvd, MIVU_FPS_23_976, 1'126'125},
               {StreamKind::video_cd, MIVU_FPS_23_976, 1'125'900},
               {StreamKind::dvd, 0, kPalPeriod},
               {StreamKind::dvd, 9, kPalPeriod}};
  for (const auto& c : cases) {
    TestEncoder encoder(kStereo48, {.format = c.format, .frame_rate_code = c.frame_rate_code});
    encoder.push_silence(1);
    EXPECT_THAT(take_units(encoder), ElementsAre(Pair(672, c.pts)));
  }
}

TEST(AudioClock, SaturatesInAStreamThatQueuesNothing) {
  TestEncoder encoder(kStereo48, {.multiplexed = false});
  // One more frame would overflow the clock, so it must stop at the largest value.
  set_audio_pts(encoder.state, INT64_MAX - 1);
  encoder.push_silence(3);
  EXPECT_EQ(encoder.state.audio_clock, INT64_MAX);
  EXPECT_THAT(take_units(encoder), testing::IsEmpty());
}

TEST(RateChange, UnitsAndClockFollowTheFramesThatAreWritten) {
  TestEncoder encoder(kStereo44);
  encoder.push_silence(2);
  // One byte short of a frame when the rate changes. The next push completes it and fills another,
  // and both are coded at 32 kHz. The stamp of the first still follows from the two frames at 44.1
  // kHz, of 705'306 ticks each.
  encoder.push(Bytes(4607));
  set_sample_rate(encoder.state, 32000);
  encoder.push(Bytes(4609));

  EXPECT_THAT(take_units(encoder),
              ElementsAre(Pair(731, kPalPeriod), Pair(732, kPalPeriod + 705'306),
                          Pair(1008, kPalPeriod + 2 * 705'306),
                          Pair(1008, kPalPeriod + 2 * 705'306 + 972'000)));
  EXPECT_EQ(encoder.bytes.size(), 731u + 732 + 2 * 1008);
  EXPECT_EQ(header_of(encoder.frames.at(2)), 0xFFFDB800);
  EXPECT_THAT(encoder.stream.info, testing::FieldsAre(2, MIVU_AUDIO_224_KBPS, 0));
}

// The frames go on at 48 kHz, while the format record repeats the rate that was asked for.
TEST(RateChange, RateThatLayer2LacksIsOnlyReported) {
  TestEncoder encoder(kStereo48);
  set_sample_rate(encoder.state, 96000);
  encoder.push_silence(1);
  EXPECT_EQ(header_of(encoder.frames.at(0)), 0xFFFDB400);
  EXPECT_EQ(uint32_t{get_audio_format(encoder.state).samples_per_second}, 96000u);
}

TEST(RateChange, JointStereoGoesOnInTheModeOfItsLastFrame) {
  const Bytes sound = make_sound(2, kSamplesPerFrame);
  for (const bool last_was_joint : {false, true}) {
    TestEncoder encoder({MIVU_AUDIO_JOINT_STEREO, MIVU_AUDIO_112_KBPS, 44100});
    // Silence is coded as plain stereo and this sound as joint stereo, so the first push decides
    // the mode that must outlast the change of rate.
    encoder.push(last_was_joint ? sound : Bytes(sound.size()));
    set_sample_rate(encoder.state, 48000);
    encoder.push(sound);
    for (const Bytes& frame : encoder.frames) {
      EXPECT_EQ(frame[3] >> 6, last_was_joint ? MIVU_AUDIO_JOINT_STEREO : MIVU_AUDIO_STEREO);
    }
  }
}

}  // namespace
}  // namespace mivu
