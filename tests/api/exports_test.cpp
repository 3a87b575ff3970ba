/*
 * Tests the exported functions as a host program would call them, mostly through Host, which holds
 * a context's handle and its settings. They cover how handles are numbered, what a context refuses
 * before, during and after an encode, which settings cannot be opened, and how output files are
 * named. Refusals are checked twice over: by a result of 0 and by the exact text on stdout, which
 * is empty for some kinds of misuse. Several tests encode afterwards to show that a refusal did no
 * damage.
 */
#include <gmock/gmock.h>

#include <functional>

#include "support/host.h"
#include "support/sound.h"
#include "support/video_decoder.h"

namespace mivu {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;

// The capture ends before the result is checked, because a failure message also goes to stdout and
// would be swallowed. Captures cannot be nested, so the call must not start one of its own.
std::string printed_by(const std::function<int32_t()>& refused_call) {
  testing::internal::CaptureStdout();
  const int32_t result = refused_call();
  const std::string text = testing::internal::GetCapturedStdout();
  EXPECT_EQ(result, 0) << text;
  return text;
}

const Bytes kSound = make_sound(2, 1920);

int32_t push_frame(MivuHandle handle) {
  // One YV12 picture of 176x144, 38'016 zero bytes. The temporary lives until the call returns.
  return MivuCompressVideoFrame(handle, Bytes(176 * 144 * 3 / 2).data(), 0, 0);
}

int32_t push_sound(MivuHandle handle) {
  const AudioInput input = {kSound.data(), static_cast<uint32_t>(kSound.size())};
  return MivuCompressAudioFrame(handle, &input, 0);
}

// The state of a context that was never opened, or whose opening failed: stamps and data are
// refused, each with its own message.
void expect_not_ready(MivuHandle handle) {
  EXPECT_EQ(printed_by([=] { return MivuSetVideoPTS(handle, 0, 0); }), "video PTS unavailable");
  EXPECT_EQ(printed_by([=] { return MivuSetAudioPTS(handle, 0, 0); }), "audio PTS unavailable");
  EXPECT_EQ(printed_by([=] { return push_frame(handle); }), "video data unavailable");
  EXPECT_EQ(printed_by([=] { return push_sound(handle); }), "audio data unavailable");
}

// Alternates one picture and one block of sound, and stops at the first refusal.
bool push_both(Host& host, int frames) {
  while (frames-- > 0) {
    if (!host.push_clip(1) || !host.push_pcm(kSound)) return false;
  }
  return true;
}

TEST(Handles, EachIsOneAboveTheHighestInUse) {
  for (const MivuHandle expected : {1, 2, 3}) EXPECT_EQ(MivuCreateMPEGContext(), expected);
  EXPECT_TRUE(MivuDeleteMPEGContext(3));
  // With 3 deleted the highest handle in use is 2, so 3 is given out again.
  EXPECT_EQ(MivuCreateMPEGContext(), 3u);
  EXPECT_TRUE(MivuDeleteMPEGContext(2));
  // Deleting 2 leaves a gap below 3, which is not filled.
  EXPECT_EQ(MivuCreateMPEGContext(), 4u);
  for (const MivuHandle handle : {1, 3, 4}) EXPECT_TRUE(MivuDeleteMPEGContext(handle));
  // Once no context is left, counting starts again at 1. The test relies on this itself, as it
  // expects 1 from its first call.
  EXPECT_EQ(Host().handle, 1u);
}

TEST(Handles, OneThatNamesNoContextFailsSilently) {
  const StreamSelection streams = {};
  const OpenSettings settings = usual_settings();
  // Real storage for the pointer arguments, so that null pointers are not what makes these calls
  // fail.
  uint8_t bytes[MIVU_AC3_INPUT_SIZE] = {};
  uint8_t* const planes[] = {bytes, bytes, bytes};
  uint32_t word;
  PcmFormatRecord format;
  MplexBuffer packs = {};
  FrameRecord record = {.payload = bytes};
  for (const MivuHandle h : {0, 7}) {
    const auto call_all = [&] {
      // The bitwise operator runs all the calls, where a logical one would stop at the first
      // success, and the result is 0 only if each of them returned 0. Negative stamps and early
      // data would print a message on an existing context; the empty text shows that an unknown
      // handle is turned away before that.
      return MivuDeleteMPEGContext(h) | MivuSetOutputMode(h, 0) | MivuSetEncoderMode(h, 0) |
             MivuSetEncoderModeEx(h, 0) | MivuSetInputMode(h, 0) | MivuSetAudioFormat(h, 1) |
             MivuSetFrameSize(h, 0, 0) | MivuSetEncoderBufferSize(h, 1) | MivuSetMinQuant(h, 1) |
             MivuSetFirstColorTransferFlag(h, 0, 0) | MivuStopLock(h) |
             MivuOpenEncoder(h, &streams, &settings) | MivuGetSeqHdr(h, bytes, &word) |
             MivuGetAudioFormat(h, &format, &word) | MivuSetVideoPTS(h, 0, -1) |
             MivuSetAudioPTS(h, 0, -1) | MivuSetLPCMPTS(h, 0, -1) | push_frame(h) | push_sound(h) |
             MivuCompressAudioLPCM(h, 0, bytes, 2) | MivuConvertFrame(h, planes, bytes) |
             MivuCompressAudioAC3(h, 0, reinterpret_cast<int16_t*>(bytes), 0) |
             MivuFinishEncoder(h) | MivuFinishVideo(h) | MivuFinishAudio(h) | MivuStopTranscode(h) |
             MivuDoMplex(h, &packs) | MivuSourceRequirement(h) | MivuGetVideoNum(h, &word, 1) |
             MivuGetAudioNum(h, &word, 1) | MivuGetVideoLeftNum(h, &word) |
             MivuGetAudioLeftNum(h, &word) | MivuIsBufferFull(h, &word, &word);
    };
    EXPECT_EQ(printed_by(call_all), "");
    // Stands apart because its failure is a code of its own, not 0.
    EXPECT_EQ(MivuGetFrameData(h, &record), MIVU_FRAME_ERROR);
  }
  // Takes no handle, and so succeeds.
  EXPECT_TRUE(MivuImageFormat(0, 0, 0));
}

TEST(NewContext, TakesModesButNoData) {
  const Host host;
  const MivuHandle h = host.handle;
  expect_not_ready(h);
  // These settings are accepted before the encoder is opened, unlike the stamps and data above.
  EXPECT_TRUE(MivuSetLPCMPTS(h, 0, 0) && MivuSetMinQuant(h, 5) && MivuStopLock(h) &&
              MivuSetFirstColorTransferFlag(h, 1, 2) && MivuStopTranscode(h));
  EXPECT_EQ(MivuSourceRequirement(h), MIVU_NEEDS_VIDEO);
  // Filled beforehand, so that the empty string must come from the call.
  char status[MIVU_STATUS_SIZE] = "x";
  MivuGetStatus(h, status);
  EXPECT_STREQ(status, "");

  uint8_t bytes[MIVU_MAX_SEQ_HDR_SIZE];
  uint8_t* const planes[] = {bytes, bytes, bytes};
  uint32_t length;
  // There is no header to fetch, no picture to convert and nothing to finish yet.
  EXPECT_FALSE(MivuGetSeqHdr(h, bytes, &length) | MivuConvertFrame(h, planes, bytes) |
               MivuFinishVideo(h) | MivuFinishAudio(h) | MivuFinishEncoder(h));
}

TEST(NewContext, HasNoRecordsAndKnowsOfBatchesOnlyInTheirOutputMode) {
  Host host;
  const MivuHandle h = host.handle;
  // Starting at 7 shows that the zeros expected below were really written.
  uint32_t count = 7, audio_full = 7, video_full = 7;
  // The same two calls succeed further down, once the output mode is that of records.
  EXPECT_FALSE(MivuSetEncoderBufferSize(h, 1) | MivuIsBufferFull(h, &audio_full, &video_full));

  host.set_output_mode(MIVU_OUTPUT_RECORDS);
  EXPECT_TRUE(MivuSetEncoderBufferSize(h, 1) && MivuSetEncoderBufferSize(h, 65535));
  // Sizes just outside 1 to 65535 are refused, and so is a last argument of 0 for MivuGetVideoNum.
  EXPECT_FALSE(MivuSetEncoderBufferSize(h, 0) | MivuSetEncoderBufferSize(h, 65536) |
               MivuGetVideoNum(h, &count, 0));
  EXPECT_TRUE(MivuGetVideoNum(h, &count, 1) && MivuIsBufferFull(h, &audio_full, &video_full));
  EXPECT_EQ(count | audio_full | video_full, 0u);
  FrameRecord record = {.payload = &count};
  // An empty queue is told apart from a bad call, which yields MIVU_FRAME_ERROR.
  EXPECT_EQ(MivuGetFrameData(h, &record), MIVU_FRAME_NONE);
}

TEST(OpenContext, RefusesNullPointersAndNegativeStampsAndGoesOn) {
  Host host;
  ASSERT_TRUE(host.open(true, true));
  const MivuHandle h = host.handle;
  // An input without samples prints a message, whereas a null pointer to the input is refused
  // silently below.
  const AudioInput no_samples = {};
  EXPECT_EQ(printed_by([&] { return MivuCompressAudioFrame(h, &no_samples, 0); }),
            "audio data unavailable");
  EXPECT_EQ(printed_by([&] { return MivuCompressVideoFrame(h, nullptr, 0, 0); }),
            "video data unavailable");
  EXPECT_EQ(printed_by([&] { return MivuSetVideoPTS(h, 0, -1); }), "video PTS unavailable");
  EXPECT_EQ(printed_by([&] { return MivuSetAudioPTS(h, 0, -1); }), "audio PTS unavailable");
  EXPECT_EQ(printed_by([&] { return MivuSetLPCMPTS(h, 0, -1); }), "audio PTS unavailable");
  // The sign sits in the last argument alone: a word of all ones before it is still a valid stamp.
  EXPECT_TRUE(MivuSetVideoPTS(h, 0xFFFFFFFF, 0));

  uint8_t byte;
  // Only the last plane is null, so looking at the array or its first entry is not enough.
  uint8_t* const planes[] = {&byte, &byte, nullptr};
  uint32_t word;
  PcmFormatRecord format;
  const StreamSelection streams = {};
  // Includes two attempts to open with a null argument. They must leave the running encode as it
  // is, since the test finishes it afterwards.
  const auto call_with_null = [&] {
    MivuGetStatus(h, nullptr);
    return MivuOpenEncoder(h, nullptr, &host.settings) | MivuOpenEncoder(h, &streams, nullptr) |
           MivuGetSeqHdr(h, nullptr, &word) | MivuGetSeqHdr(h, &byte, nullptr) |
           MivuGetAudioFormat(h, nullptr, &word) | MivuGetAudioFormat(h, &format, nullptr) |
           MivuConvertFrame(h, nullptr, &byte) | MivuConvertFrame(h, planes, &byte) |
           MivuCompressAudioFrame(h, nullptr, 0) | MivuDoMplex(h, nullptr) |
           MivuGetVideoNum(h, nullptr, 1) | MivuGetAudioNum(h, &word, 0) |
           MivuGetVideoLeftNum(h, nullptr) | MivuIsBufferFull(h, nullptr, nullptr);
  };
  EXPECT_EQ(printed_by(call_with_null), "");
  // The first record has no payload pointer; the second has one, but a type that names no stream.
  FrameRecord no_room = {}, no_stream = {.type = 2, .payload = &byte};
  for (FrameRecord* record : {&no_room, &no_stream, static_cast<FrameRecord*>(nullptr)}) {
    EXPECT_EQ(MivuGetFrameData(h, record), MIVU_FRAME_ERROR);
  }
  // After all those refusals the context still encodes and finishes.
  EXPECT_TRUE(push_both(host, 1) && host.finish());
}

TEST(Opening, FailsForSettingsThatCannotBeCoded) {
  // Takes the settings by value, so each row changes a copy of its own.
  const auto with = [](OpenSettings settings, uint32_t OpenSettings::*field, uint32_t value) {
    settings.*field = value;
    return settings;
  };
  // Most rows break one limit of size. 16384 is one above the MPEG-2 maximum; 4096 and 8192 are
  // below it, but their low 12 bits, the part that the sequence header carries, are all zero. 2800
  // interlaced lines are 175 macroblock rows, which an even count makes 176. The MPEG-1 kinds stop
  // at 4095x2800.
  for (const OpenSettings& settings : {
           with(usual_settings(), &OpenSettings::size, 105),
           with(usual_settings(), &OpenSettings::input_format, 6),
           usual_settings(5),
           usual_settings(MIVU_KIND_MPEG2, 0, 16),
           usual_settings(MIVU_KIND_MPEG2, 16, -16),
           usual_settings(MIVU_KIND_MPEG2, 16384, 16),
           usual_settings(MIVU_KIND_DVD, 16, 16384),
           usual_settings(MIVU_KIND_MPEG2, 4096, 16),
           usual_settings(MIVU_KIND_MPEG2, 16, 8192),
           with(usual_settings(MIVU_KIND_MPEG2, 16, 2800), &OpenSettings::progressive, 0),
           usual_settings(MIVU_KIND_MPEG1, 4097, 16),
           usual_settings(MIVU_KIND_VIDEO_CD, 16, 2801),
       }) {
    Host host(settings);
    EXPECT_FALSE(host.open(true, true));
    expect_not_ready(host.handle);
    // Settings are refused before an output file is created.
    EXPECT_THAT(host.directory.file_names(), IsEmpty());
  }
}

TEST(Opening, FailsForABadModeOrName) {
  Host host;
  // A base name of 256 characters is refused.
  const StreamSelection endless = stream_selection(true, true, std::u16string(256, u'a'));
  EXPECT_FALSE(MivuOpenEncoder(host.handle, &endless, &host.settings));

  // Video alone and audio alone, each into a directory that does not exist. This failure is
  // reported on stderr, not on stdout.
  for (const bool video : {false, true}) {
    testing::internal::CaptureStderr();
    EXPECT_FALSE(host.open(video, !video, "missing/out.mpg"));
    EXPECT_THAT(testing::internal::GetCapturedStderr(),
                testing::AllOf(HasSubstr("Unable to open file "), HasSubstr("mpg for writing.")));
    expect_not_ready(host.handle);
  }

  host.set_output_mode(MIVU_OUTPUT_RECORDS);
  // Audio alone cannot be opened for output as records, and an output mode of 3 cannot be opened
  // at all.
  EXPECT_FALSE(host.open(false, true));
  host.set_output_mode(3);
  EXPECT_FALSE(host.open(true, true));
}

TEST(Opening, AudioThatLayer2LacksIsSwitchedOffAndTheVideoMultiplexedAlone) {
  // Once with a sample rate of 22050 and once with an audio mode of 4. The opening succeeds all
  // the same, and only sound is refused later.
  for (const bool bad_mode : {false, true}) {
    Host host;
    (bad_mode ? host.settings.audio_mode = 4 : host.settings.audio_sample_rate = 22050);
    ASSERT_TRUE(host.open(true, true));
    EXPECT_EQ(printed_by([&] { return push_sound(host.handle); }), "audio data unavailable");
    ASSERT_TRUE(host.push_clip(6) && host.finish());
    // The fourth byte of a pack start code, 00 00 01 BA, so the output is a multiplex although it
    // carries video alone.
    EXPECT_EQ(host.output().at(3), 0xBA);
    EXPECT_EQ(decode_program_video(host.output()).size(), 6u);
  }
}

TEST(Opening, AgainFinishesTheOldStreamAndStartsLikeANewContext) {
  const auto encode = [](Host& host) {
    EXPECT_TRUE(host.open(true, true) && push_both(host, 7) && host.finish());
    return host.output();
  };
  Host fresh, used(usual_settings(MIVU_KIND_VIDEO_CD));
  // Both contexts get the same frame size, which leaves the earlier stream as the only difference
  // in their past.
  for (const Host* host : {&fresh, &used}) MivuSetFrameSize(host->handle, 100, 100);
  // Left unfinished on purpose: the next opening has to finish it.
  ASSERT_TRUE(used.open(true, true, "old.mpg") && push_both(used, 5));
  used.settings = fresh.settings;
  // Compared inside EXPECT_TRUE, so that a mismatch does not print both streams in full.
  EXPECT_TRUE(encode(used) == encode(fresh));
  // All 5 pictures are there, including any still held when the context was opened again.
  EXPECT_EQ(decode_program_video(used.output("old.mpg")).size(), 5u);
}

TEST(Finishing, EachSideEndsOnceAndThenTakesNoData) {
  Host host;
  ASSERT_TRUE(host.open(true, true) && push_both(host, 2));
  // The end of the video does not close the audio side.
  EXPECT_TRUE(MivuFinishVideo(host.handle) && push_sound(host.handle));
  EXPECT_TRUE(MivuFinishAudio(host.handle));
  // A second finish fails on either side, and so does data that comes after the end.
  EXPECT_FALSE(MivuFinishVideo(host.handle) | MivuFinishAudio(host.handle) |
               push_frame(host.handle) | push_sound(host.handle));
  // Finishing the whole remains possible after both sides have ended, even twice.
  EXPECT_TRUE(host.finish() && host.finish());
  EXPECT_EQ(decode_program_video(host.output()).size(), 2u);
}

TEST(AudioAlone, NeedsNoTemporaryFilesEvenWhenAMultiplexIsForced) {
  Host host;
  const SpillDirectory spills;
  host.settings.audio_bitrate_index = MIVU_AUDIO_384_KBPS;
  MivuSetEncoderModeEx(host.handle, MIVU_EX_FORCE_MULTIPLEX);
  // Nine million bytes of silence, enough to make buffering to disk show. The directory is looked
  // at while the stream is still open.
  ASSERT_TRUE(host.open(false, true) && host.push_pcm(Bytes(9'000'000)));
  EXPECT_THAT(spills.file_names(), IsEmpty());
}

TEST(Names, FollowFromTheBaseName) {
  // Known extensions are kept in either case, and a name without one gets .mpg. Forced audio alone
  // gets .mpa: clip.1.vob is cut at its first dot, clip.1.MPA stays, and clip. gains a second dot.
  // An empty base falls back to a fixed name.
  const struct {
    const char* base;
    bool video, audio, forced;
    const char* file;
  } cases[] = {
      {"clip", true, true, false, "clip.mpg"},
      {"clip", true, false, false, "clip.mpg"},
      {"clip", false, true, false, "clip.mpg"},
      {"clip.m1v", true, false, false, "clip.m1v"},
      {"clip.M2V", true, true, false, "clip.M2V"},
      {"clip", false, true, true, "clip.mpa"},
      {"clip.1.vob", false, true, true, "clip.mpa"},
      {"clip.1.MPA", false, true, true, "clip.1.MPA"},
      {"clip.", false, true, true, "clip..mpa"},
      {"", true, true, false, "KorvaneMpeg.mpg"},
  };
  for (const auto& test : cases) {
    Host host;
    // The dot in the directory's name must not be taken for the start of an extension.
    const std::filesystem::path dotted = host.directory / "d.x";
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::create_directory(dotted);
    // An empty base has no directory, so its file lands in the current one, which has to be this
    // one for the check below.
    std::filesystem::current_path(dotted);
    const std::u16string base = *test.base ? (dotted / test.base).u16string() : u"";
    const StreamSelection streams = stream_selection(test.video, test.audio, base);
    MivuSetEncoderModeEx(host.handle, test.forced ? MIVU_EX_FORCE_MULTIPLEX : 0);
    // Not an ASSERT, as leaving the test here would skip the step back to the previous directory,
    // which is shared by the whole process.
    EXPECT_TRUE(MivuOpenEncoder(host.handle, &streams, &host.settings) &&
                (!test.video || host.push_clip(1)) && (!test.audio || host.push_pcm(kSound)) &&
                host.finish());
    std::filesystem::current_path(previous);
    // Nothing may appear beside the directory, which would happen if the path were cut at the
    // wrong dot.
    EXPECT_THAT(host.directory.file_names(), ElementsAre("d.x"));
    EXPECT_FALSE(read_file(dotted / test.file).empty()) << test.file;
  }
}

}  // namespace
}  // namespace mivu
