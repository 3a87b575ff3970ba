// The multiplexer behind the exports, fed by both encoders.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>

#include "mux/program_stream.h"
#include "support/host.h"
#include "support/sound.h"
#include "support/video_decoder.h"

namespace mivu {
namespace {

// At 224 kbit/s, 672 bytes last 672 * 8 / 224000 s = 24 ms, or 1152 samples at 48 kHz. The 30
// pictures last 1.2 s, which is 57600 samples and so exactly 50 frames, with no part of one left
// over.
constexpr size_t kFrameBytes = 672;
constexpr size_t kSamplesPerPicture = 48000 / 25;
// Two channels of two bytes a sample: 4 * 1920 = 7680 bytes.
constexpr size_t kPcmPerPicture = 4 * kSamplesPerPicture;
constexpr int kPictures = 30;

const Bytes& sound() {
  static const Bytes pcm = make_sound(2, kPictures * kSamplesPerPicture);
  return pcm;
}

// The sound that goes with a picture.
bool push_sound(Host& host, int picture) {
  // The picture number must stay below kPictures, since a subspan that reaches past the end is
  // undefined.
  return host.push_pcm(std::span(sound()).subspan(picture * kPcmPerPicture, kPcmPerPicture));
}

bool push_film(Host& host) {
  for (int n = 0; n < kPictures; ++n) {
    if (!host.push_clip(1) || !push_sound(host, n)) return false;
  }
  return true;
}

Bytes encode_film(const OpenSettings& settings) {
  Host host(settings);
  EXPECT_TRUE(host.open(true, true) && push_film(host) && host.finish());
  return host.output();
}

const Bytes& audio_stream() {
  static const Bytes stream = [] {
    Host host;
    // With no video opened and multiplexing not forced, the output is the bare audio stream, which
    // other tests compare with what they demultiplex.
    EXPECT_TRUE(host.open(false, true) && host.push_pcm(sound()) && host.finish());
    return host.output();
  }();
  return stream;
}

// Takes packs until MivuDoMplex returns 0.
void collect(const Host& host, Bytes& packs) {
  for (bool more = true; more;) {
    uint8_t pack[MIVU_MAX_PACK_SIZE];
    // A new buffer starts bytes_written at zero, so it counts what this one call put into the
    // pack.
    MplexBuffer buffer = {.destination = pack, .free_bytes = sizeof pack};
    more = MivuDoMplex(host.handle, &buffer);
    packs.insert(packs.end(), pack, pack + buffer.bytes_written);
  }
}

// The times follow from each picture's place in the stream and its temporal_reference.
std::vector<UnitPlace> find_pictures(const Bytes& video, int64_t delay) {
  constexpr uint8_t kPictureCode = 0x00, kSequenceCode = 0xB3;
  constexpr size_t kLeadBytes = 4;  // of the picture before, which travel with a sequence header
  std::vector<UnitPlace> places;
  size_t headers = 0;
  int64_t gop_start = 0;
  // Six bytes must be left, because temporal_reference reaches into the sixth.
  for (size_t at = 0; at + 6 <= video.size(); ++at) {
    if (video[at] != 0 || video[at + 1] != 0 || video[at + 2] != 1) continue;
    const int64_t count = std::ssize(places);
    if (video[at + 3] == kSequenceCode) {
      headers = at;
      // The next picture gets this very number, which is how it is known to open the GOP.
      gop_start = count;
    } else if (video[at + 3] == kPictureCode) {
      const bool opens_gop = count == gop_start;
      // Until the next picture is found, a picture is taken to reach the end of the stream.
      // Headers in front of a GOP go with the new picture, so the one before ends where they
      // begin.
      if (count > 0) places.back().end = opens_gop ? headers : at;
      // The ten bits lie in one whole byte and the top two bits of the next: 0x01 and 0x40 give 1
      // << 2 | 1 = 5. They count from the start of the GOP.
      const int64_t shown = gop_start + (video[at + 4] << 2 | video[at + 5] >> 6);
      // Headers at byte 1000 make the unit begin at 996, four bytes before the end of the previous
      // one; headers at byte 0 leave it at 0. If the second picture of the stream has
      // temporal_reference 3, its PTS is 4 periods and its DTS 1, plus the delay.
      places.push_back({.begin = opens_gop ? std::max(headers, kLeadBytes) - kLeadBytes : at,
                        .start = at,
                        .end = video.size(),
                        .pts = delay + (shown + 1) * kPicturePeriod,
                        .dts = delay + count * kPicturePeriod});
    }
  }
  return places;
}

// The first frame is heard as the first picture is shown.
std::vector<UnitPlace> find_frames(const Bytes& audio, int64_t delay) {
  std::vector<UnitPlace> places;
  int64_t time = delay + kPicturePeriod;
  for (size_t at = 0; at < audio.size(); at += kFrameBytes, time += kFramePeriod) {
    places.push_back({at, at, at + kFrameBytes, time, time});
  }
  return places;
}

void expect_plays(StreamKind kind, const ProgramStream& program) {
  expect_shape_of(kind, program);
  const auto pictures = find_pictures(program.video, start_delay(kind));
  const auto frames = find_frames(program.audio, start_delay(kind));
  // The places are read from the program itself, so a lost picture would be missing from both
  // sides of the checks below. The count catches that.
  EXPECT_EQ(std::ssize(pictures), kPictures);
  expect_stamps(program, kVideo, pictures);
  expect_stamps(program, kAudio, frames);
  expect_decodable(program, kVideo, pictures);
  expect_decodable(program, kAudio, frames);
}

OpenSettings typical_settings(StreamKind kind) {
  constexpr struct {
    int width, height, bit_rate;
  } kTypical[] = {{352, 288, 1'500'000},
                  {352, 288, 1'150'000},
                  {352, 288, 3'000'000},
                  {480, 576, 2'300'000},
                  {720, 576, 6'000'000}};
  // The rows stand in the order of StreamKind's values, so a new kind needs its row at the
  // matching place.
  const auto& typical = kTypical[static_cast<int>(kind)];
  OpenSettings settings =
      usual_settings(static_cast<uint32_t>(kind), typical.width, typical.height);
  settings.bit_rate = typical.bit_rate;
  return settings;
}

class EachKind : public testing::TestWithParam<StreamKind> {};
INSTANTIATE_TEST_SUITE_P(, EachKind, testing::ValuesIn(kAllKinds));

TEST_P(EachKind, CarriesTheElementaryStreamsInStepAndInTime) {
  const OpenSettings settings = typical_settings(GetParam());
  const Bytes video_stream = encode_clip(settings, kPictures);

  const Bytes film = encode_film(settings);
  const ProgramStream program = demultiplex(film);
  expect_plays(GetParam(), program);
  EXPECT_TRUE(program.video == video_stream);
  EXPECT_TRUE(program.audio == audio_stream());

  const std::vector<Image> frames = decode_program_video(film);
  ASSERT_EQ(std::ssize(frames), kPictures);
  const Image last = clip_image(settings.input_width, settings.input_height, kPictures - 1);
  EXPECT_GT(psnr(last.y, frames.back().y), 28);
  EXPECT_EQ(decode_audio(program.audio).size(), sound().size() / sizeof(int16_t));

  Host silent(settings);
  // A lone stream is not multiplexed unless this is asked for.
  MivuSetEncoderModeEx(silent.handle, MIVU_EX_FORCE_MULTIPLEX);
  ASSERT_TRUE(silent.open(true, false) && silent.push_clip(kPictures) && silent.finish());
  const ProgramStream silent_program = demultiplex(silent.output());
  expect_plays(GetParam(), silent_program);
  EXPECT_TRUE(silent_program.video == video_stream);
}

TEST_P(EachKind, AStreamThatIsNeverFedLeavesTheOtherAlone) {
  Host host(usual_settings(static_cast<uint32_t>(GetParam())));
  ASSERT_TRUE(host.open(true, true) && host.push_clip(4) && host.finish());
  EXPECT_TRUE(demultiplex(host.output()).video == encode_clip(host.settings, 4));
  // The same host is opened again, and this time the video goes unfed.
  ASSERT_TRUE(host.open(true, true) && host.push_pcm(sound()) && host.finish());
  const ProgramStream program = demultiplex(host.output());
  expect_shape_of(GetParam(), program);
  EXPECT_TRUE(program.audio == audio_stream());
}

TEST_P(EachKind, DroppedFramesLeaveThePicturesInOrderAndInTime) {
  // The capture misses every seventh frame, and five seconds both within a GOP and before one.
  const auto time_of = [](int64_t n) { return n + n / 6 + 125 * ((n >= 14) + (n >= 22)); };
  Host host(typical_settings(GetParam()));
  ASSERT_TRUE(host.open(true, true));
  for (int n = 0; n < kPictures; ++n) {
    // In picture periods, frame 6 gets time 7, frame 13 time 15, frame 14 time 14 + 2 + 125 = 141
    // and frame 22 time 22 + 3 + 250 = 275. The sound takes the same leaps.
    const int64_t stamp = time_of(n) * kPicturePeriod;
    host.frames_pushed = time_of(n);
    ASSERT_TRUE(MivuSetAudioPTS(host.handle, MIVU_LOW_WORD(stamp), MIVU_HIGH_WORD(stamp)) &&
                host.push_clip(1) && push_sound(host, n));
  }
  ASSERT_TRUE(host.finish());

  const ProgramStream program = demultiplex(host.output());
  const int64_t delay = start_delay(GetParam());
  // With a delay of 0, a PTS is the frame's number plus one, in periods. The loop gets the number
  // back from that and looks up when the frame was captured; the DTS keeps its distance from the
  // PTS.
  std::vector<UnitPlace> pictures = find_pictures(program.video, 0);
  for (UnitPlace& picture : pictures) {
    const int64_t lead = picture.pts - picture.dts;
    picture.pts = delay + (time_of(picture.pts / kPicturePeriod - 1) + 1) * kPicturePeriod;
    picture.dts = picture.pts - lead;
  }
  // A reference coded ahead of frames from before a pause now has a DTS that is too late, and
  // decoding times must rise. Say frame 15, with a lead of 3, is coded just before frame 13, which
  // has none: their times without the delay are 143 - 3 = 140 and 16, so the first becomes 15.
  for (size_t n = 1; n < pictures.size(); ++n) {
    int64_t& before = pictures[n - 1].dts;
    if (before >= pictures[n].dts) before = pictures[n].dts - kPicturePeriod;
  }
  pictures[22].begin = pictures[21].end;  // no byte waits for the headers behind the pause
  expect_stamps(program, kVideo, pictures);

  auto picture = pictures.begin();
  int64_t last_dts = 0;
  for (const ParsedPack& pack : program.packs_of(kVideo)) {
    while (picture->end <= pack.begin) ++picture;
    // The iterator stands at the first picture that still has bytes in this pack, and they must
    // arrive before it is decoded.
    EXPECT_LT(pack.scr, picture->dts);
    if (!pack.pts) continue;
    // A pack that gives a PTS alone means a DTS equal to it.
    const int64_t dts = pack.dts.value_or(*pack.pts);
    // The exchange hands back the previous DTS while it stores this one, so the times must rise
    // strictly.
    EXPECT_GT(dts, std::exchange(last_dts, dts));
  }
}

TEST(Multiplex, GoesByTheLevelAndFrameRateThatThePresetLeaves) {
  const struct {
    StreamKind kind;
    size_t buffer_kb;  // at main level it has room for the VBV too
    int64_t picture_period;
  } cases[] = {{StreamKind::mpeg1, 50 + 33, kPicturePeriod / 2},
               {StreamKind::mpeg2, 50, kPicturePeriod / 2},
               {StreamKind::svcd, 230, kPicturePeriod}};
  // The two MPEG kinds follow the level and rate set here, so their period is halved at 50 frames
  // a second. The svcd preset overrides both and keeps its 230 KB and the full period.
  for (const auto& test : cases) {
    Host host(usual_settings(static_cast<uint32_t>(test.kind)));
    host.settings.level = MIVU_LEVEL_LOW;
    host.settings.frame_rate_code = MIVU_FPS_50;
    ASSERT_TRUE(host.open(true, true) && host.push_clip(1) && push_sound(host, 0) && host.finish());
    const ProgramStream program = demultiplex(host.output());
    EXPECT_EQ(program.packs_of(kVideo).at(0).buffer_bytes, test.buffer_kb * 1024);
    // The first sound is due when the first picture is shown, one period after the delay, so its
    // stamp tells which frame rate is in use.
    EXPECT_EQ(program.packs_of(kAudio).at(0).pts, start_delay(test.kind) + test.picture_period);
  }
}

TEST(HostPacks, FeedingWhatIsAskedForGivesTheFile) {
  Host host(usual_settings(MIVU_KIND_VIDEO_CD, 352, 288));
  ASSERT_TRUE(host.set_output_mode(MIVU_OUTPUT_PACKS) && host.open(true, true));
  Bytes packs;
  // A request for a stream that has been finished fails the test.
  for (int pictures = 0, sounds = 0; pictures <= kPictures || sounds <= kPictures;) {
    // Both counts run to 31: 30 portions, then the call that ends the stream.
    if (MivuSourceRequirement(host.handle) == MIVU_NEEDS_VIDEO) {
      ASSERT_TRUE(pictures++ < kPictures ? host.push_clip(1) : MivuFinishVideo(host.handle));
    } else {
      ASSERT_TRUE(sounds < kPictures ? push_sound(host, sounds) : MivuFinishAudio(host.handle));
      ++sounds;
    }
    collect(host, packs);
  }
  EXPECT_TRUE(host.finish());
  collect(host, packs);
  EXPECT_TRUE(packs == encode_film(host.settings));
  // In this mode the packs go to the host and no file is left behind.
  EXPECT_TRUE(host.directory.file_names().empty());
}

TEST(HostPacks, MayBeTakenOnAnotherThread) {
  Host host(usual_settings(MIVU_KIND_DVD, 352, 288));
  ASSERT_TRUE(host.set_output_mode(MIVU_OUTPUT_PACKS) && host.open(true, true));
  Bytes packs;
  std::atomic<bool> finished = false;
  std::thread taker([&] {
    while (!finished) {
      collect(host, packs);
      MivuSourceRequirement(host.handle);
      std::this_thread::yield();
    }
    // Takes the packs that were made between the last round and the setting of the flag.
    collect(host, packs);
  });
  // An ASSERT here would return with the thread still joinable, and destroying it then ends the
  // whole program.
  EXPECT_TRUE(push_film(host) && host.finish());
  finished = true;
  taker.join();
  EXPECT_TRUE(packs == encode_film(host.settings));
}

TEST(HostPacks, OneStreamAloneIsMultiplexedOnlyWhenThatIsForced) {
  for (const bool video : {true, false}) {
    for (const uint32_t flags : {0u, MIVU_EX_FORCE_MULTIPLEX}) {
      Host host;
      MivuSetEncoderModeEx(host.handle, flags);
      ASSERT_TRUE(host.set_output_mode(MIVU_OUTPUT_PACKS) && host.open(video, !video));
      ASSERT_TRUE((video ? host.push_clip(4) : host.push_pcm(sound())) && host.finish());
      Bytes packs;
      collect(host, packs);
      // Without the flag there is no multiplexer for a lone stream, so MivuDoMplex has no packs to
      // give.
      ASSERT_EQ(packs.empty(), flags == 0);
      if (packs.empty()) continue;
      const ProgramStream program = demultiplex(packs);
      EXPECT_EQ(program.mpeg2, video);  // audio alone is MPEG-1, whatever the kind
      EXPECT_TRUE(program.video == (video ? encode_clip(host.settings, 4) : Bytes()));
      EXPECT_TRUE(program.audio == (video ? Bytes() : audio_stream()));
    }
  }
}

TEST(HostPacks, EveryCallTellsTheCountEvenWithoutAMultiplexerOrAfterAFailure) {
  Host host;
  const auto packs_written = [&] {
    // Starts at 99 so that a call which leaves the count alone is noticed.
    MplexBuffer buffer = {.packs_written = 99};
    EXPECT_FALSE(MivuDoMplex(host.handle, &buffer));
    return +buffer.packs_written;
  };
  EXPECT_EQ(packs_written(), 0u);
  // Opening succeeds although the folder is missing, because the file is not created until there
  // is a pack to write.
  ASSERT_TRUE(host.open(true, true, "missing/out.mpg") && !push_film(host));
  EXPECT_EQ(packs_written(), 0u);
}

TEST(ProgramFile, KeepsUpWithVideoThatComesAfterItsAudio) {
  Host host;
  ASSERT_TRUE(host.open(true, true) && host.push_pcm(sound()) && host.push_clip(kPictures));
  // Measured before finish, so it tells how much was written while the video was still coming in.
  const size_t size_so_far = host.output().size();
  ASSERT_TRUE(host.finish());
  EXPECT_GT(size_so_far, host.output().size() * 2 / 3);
}

TEST(ProgramFile, AllVideoBeforeAnyAudioGoesByWayOfTheDisk) {
  // Stuffing brings these few small pictures up to more than the FIFO keeps in memory.
  OpenSettings settings = usual_settings(MIVU_KIND_MPEG2, 352, 400);
  settings.level = MIVU_LEVEL_HIGH;
  settings.bit_rate = 30'000'000;
  const SpillDirectory spill;
  Host host(settings);
  // At 25 pictures a second, 30 of them at 30 Mbit/s come to about 36 Mbit, or 4.5 MB, which has
  // to be kept somewhere while the audio is missing.
  ASSERT_TRUE(host.open(true, true) && host.push_clip(kPictures));
  EXPECT_FALSE(spill.file_names().empty());
  ASSERT_TRUE(host.push_pcm(sound()) && host.finish());
  EXPECT_TRUE(spill.file_names().empty());
  // encode_film feeds the streams in turns, so the order of feeding must leave no trace in the
  // file.
  EXPECT_TRUE(host.output() == encode_film(settings));
}

TEST(ProgramFile, OneThatCannotBeCreatedFailsTheCallAndAllAfterIt) {
  Host host;
  ASSERT_TRUE(host.open(true, true, "missing/out.mpg") && host.push_clip(4));
  // The pictures alone gave no pack to write. The sound lets the multiplexer start, so this is the
  // call that meets the missing folder.
  EXPECT_FALSE(push_sound(host, 0));
  EXPECT_FALSE(host.push_clip(1));
  EXPECT_FALSE(host.finish());
}

#ifndef _WIN32
TEST(ProgramFile, AFullDiskFailsTheCallThatMeetsIt) {
  const size_t size = encode_film(usual_settings()).size();
  // At half the size a write fails while the film is being fed; one byte short, the failure comes
  // only in finish.
  for (const size_t limit : {size / 2, size - 1}) {
    Host host;
    const FileSizeLimit full_disk(limit);
    ASSERT_TRUE(host.open(true, true));
    EXPECT_EQ(push_film(host), limit == size - 1);
    EXPECT_FALSE(host.finish());
    EXPECT_EQ(host.output().size(), limit);
  }
}
#endif

TEST(ProgramFile, StampsMayLeapByLessThanTheClocksRange) {
  // The 27 MHz clock has a 33-bit base with 300 ticks to a step, so it wraps after 300 * 2^33
  // ticks, about 26.5 hours.
  constexpr int64_t kRange = int64_t{300} << 33;
  for (const uint32_t kind : {MIVU_KIND_MPEG1, MIVU_KIND_MPEG2}) {
    Host host(usual_settings(kind));
    const Bytes frame = host_frame(clip_image(176, 144, 0), MIVU_INPUT_YV12);
    const auto push_at = [&](int64_t stamp) {
      return MivuSetVideoPTS(host.handle, MIVU_LOW_WORD(stamp), MIVU_HIGH_WORD(stamp)) &&
             MivuSetAudioPTS(host.handle, MIVU_LOW_WORD(stamp), MIVU_HIGH_WORD(stamp)) &&
             MivuCompressVideoFrame(host.handle, frame.data(), 0, 0) && push_sound(host, 0);
    };
    ASSERT_TRUE(host.open(true, true));
    EXPECT_FALSE(push_at(kRange));
    EXPECT_FALSE(push_at(INT64_MAX));
    // Seven leaps of one tick less than the range are accepted, and so is the fall back to zero
    // after them.
    for (int n = 0; n < 8; ++n) ASSERT_TRUE(push_at(n * (kRange - 1)));
    ASSERT_TRUE(push_at(0) && host.finish());
    // A leap must not be bridged with hours of padding.
    EXPECT_LT(host.output().size(), 1'000'000u);
    // Eight pictures and one more: the two refused stamps left no picture behind.
    EXPECT_EQ(decode_program_video(host.output()).size(), 9u);
  }
}

}  // namespace
}  // namespace mivu
