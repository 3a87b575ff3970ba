/*
 * Runs the encoder command in a shell on small inputs made on the spot, and judges it by what it
 * prints, its exit status and the files it leaves. The fixture builds Y4M video and WAV sound in
 * memory, some of it altered to be wrong, writes it to a scratch directory and runs the command
 * there. Results are decoded and compared with what went in, or matched against tables of
 * arguments and expected texts.
 */
#include <gmock/gmock.h>

#include "support/sound.h"
#include "support/video_decoder.h"

namespace mivu {
namespace {

using testing::HasSubstr;

class Example : public testing::Test {
 protected:
  // Its standard output and error, and a last line with its exit status.
  std::string run(const std::string& arguments) const {
    // The arguments reach the shell as they are, so a test can redirect standard input with <. The
    // echo depends on the cd: if that failed, no status line would be printed and a check for one
    // would fail.
    const Bytes printed = run_command("cd '" + directory.path().string() + "' && { " ENCODE " " +
                                      arguments + " 2>&1; echo status $?; }");
    return {printed.begin(), printed.end()};
  }

  void write(const std::string& name, const std::string& bytes) const {
    write_file(directory / name, Bytes(bytes.begin(), bytes.end()));
  }

  // A frame takes 6 bytes for its marker and 96 * 64 * 3 / 2 = 9216 for its samples, after a
  // header of 33 bytes with the default tags. Other tags change the header alone: the samples stay
  // 4:2:0.
  static std::string y4m(int frames, const std::string& tags = "F25:1 C420jpeg") {
    std::string file = "YUV4MPEG2 W96 H64 " + tags + "\n";
    for (int number = 0; number < frames; ++number) {
      const Image image = clip_image(96, 64, number);
      file += "FRAME\n";
      for (const Plane* plane : {&image.y, &image.cb, &image.cr}) {
        file.append(plane->samples.begin(), plane->samples.end());
      }
    }
    return file;
  }

  // With a chunk of odd length before the samples. A subformat makes it extensible.
  static std::string wav(const Bytes& pcm, uint32_t rate = 48000, uint32_t bits = 16,
                         uint32_t subformat = 0) {
    const auto word = [](uint32_t value) {
      return std::string(reinterpret_cast<char*>(&value), 4);
    };
    // Two 16-bit fields share a word, the first in the low half: 0x20001 is format tag 1, PCM,
    // with 2 channels. 0xFFFE is the extensible tag, which leaves the real one to the subformat.
    std::string format =
        word(subformat ? 0x2FFFE : 0x20001) + word(rate) + word(4 * rate) + word(bits << 16 | 4);
    if (subformat) {
      // The extension takes the chunk from 16 to 40 bytes. Its last three words are the fixed tail
      // of the GUID that begins with the format tag.
      format += word(bits << 16 | 22) + word(3) + word(subformat) + word(0x100000) +
                word(0xAA000080) + word(0x719B3800);
    }
    // The LIST chunk states 3 bytes but 4 follow, since RIFF pads odd chunks to an even length. A
    // reader that skips just 3 would miss the data chunk.
    return "RIFF" + word(0) + "WAVEfmt " + word(format.size()) + format + "LIST" + word(3) +
           word(0) + "data" + word(pcm.size()) + std::string(pcm.begin(), pcm.end());
  }

  // As a writer that streams it leaves it, with lengths that mean "to the end".
  static std::string unstated(std::string wav) {
    const std::string to_the_end(4, '\xFF');
    wav.replace(4, 4, to_the_end);
    wav.replace(wav.find("data") + 4, 4, to_the_end);
    return wav;
  }

  const ScratchDirectory directory;
};

TEST_F(Example, EncodesATestCardWithoutInput) {
  EXPECT_THAT(run("-k vcd"),
              testing::AllOf(HasSubstr("out.mpg: 125 frames"), HasSubstr("status 0")));
  EXPECT_EQ(decode_program_video(read_file(directory / "out.mpg")).size(), 125u);
}

TEST_F(Example, EncodesVideoFromStandardInputWithSound) {
  write("in.y4m", y4m(10));
  write("in.wav", wav(make_sound(2, 48000)));
  // 10 frames at 25 a second last 0.4 s, so the 1.0 s comes from the 48000 samples of sound. The
  // encoder adds .mpg to the bare name.
  ASSERT_THAT(run("-b 1000 -o film - in.wav < in.y4m"), HasSubstr("film.mpg: 10 frames, 1.0 s"));
  const std::vector<Image> frames = decode_program_video(read_file(directory / "film.mpg"));
  ASSERT_EQ(frames.size(), 10u);
  EXPECT_GT(psnr(clip_image(96, 64, 9).cb, frames[9].cb), 35);
}

TEST_F(Example, EncodesEitherStreamAlone) {
  const Bytes pcm = make_sound(2, 20 * 1152);
  write("in.y4m", y4m(3));
  write("in.wav", wav(pcm));
  write("piped.wav", unstated(wav(pcm)));
  ASSERT_THAT(run("-o video.m2v in.y4m"), HasSubstr("status 0"));
  ASSERT_THAT(run("-o audio.mp2 -a 384 in.wav"), HasSubstr("status 0"));
  ASSERT_THAT(run("-o piped.mp2 -a 384 piped.wav"), HasSubstr("status 0"));
  EXPECT_EQ(decode_video(read_file(directory / "video.m2v")).size(), 3u);
  EXPECT_GT(sound_snr(pcm, decode_audio(read_file(directory / "audio.mp2")), 2), 15);
  EXPECT_EQ(read_file(directory / "piped.mp2"), read_file(directory / "audio.mp2"));
}

TEST_F(Example, HelpsOrWarnsAndSucceeds) {
  const Bytes pcm = make_sound(2, 1152);
  write("small.y4m", y4m(1));
  write("sif.y4m", "YUV4MPEG2 W352 H288 F25:1\nFRAME\n" + std::string(352 * 288 * 3 / 2, 'x'));
  write("ntsc-film.y4m", y4m(1, "F24000:1001"));
  write("ntsc.y4m", y4m(1, "F30000:1001"));
  write("cd.wav", wav(pcm, 44100));
  write("extensible.wav", wav(pcm, 48000, 16, 1));
  // Help wins over a missing file and a -k without a value. 1118 for video and 256 for sound make
  // 1374, exactly what a vcd has room for, so that case must pass without a warning.
  const std::pair<const char*, std::string> cases[] = {
      {"nowhere.y4m --help -k", "usage:"},
      {"-k vcd small.y4m", "warning: vcd is 352 by 288"},
      {"-k dvd small.y4m", "warning: dvd is 720 by 576"},
      {"-k dvd ntsc.y4m", "warning: dvd is 720 by 480"},
      {"-k vcd ntsc-film.y4m", "warning: vcd is 352 by 240"},
      {"-k dvd sif.y4m cd.wav", "warning: dvd has 48000"},
      {"-k dvd sif.y4m extensible.wav", "out.mpg: 1 frames"},
      {"-k vcd -b 1118 -a 256 sif.y4m cd.wav", "out.mpg: 1 frames"},
      {"-k svcd -b 2700 sif.y4m", "warning: svcd is 480 by 576"}};
  for (const auto& [arguments, text] : cases) {
    const std::string printed = run(arguments);
    EXPECT_THAT(printed, testing::AllOf(HasSubstr(text), HasSubstr("status 0")));
    // Works both ways: a case that expects other text fails if a warning appears.
    EXPECT_EQ(printed.find("warning") != printed.npos, text.starts_with("warning")) << printed;
  }
}

TEST_F(Example, SaysWhatIsWrongAndFails) {
  const std::string sound = wav(make_sound(2, 2 * 1152));
  write("good.y4m", y4m(1));
  // The header and first frame are as long as y4m(1), so the newline lands right before the second
  // FRAME marker.
  write("junk.y4m", y4m(2).insert(y4m(1).size(), "\n"));
  // The first frame ends at 33 + 9222 = 9255 bytes, so the cut falls inside the second, which
  // would end at 18477.
  write("cut.y4m", y4m(2).substr(0, 12000));
  write("empty.y4m", y4m(0));
  write("colours.y4m", y4m(1, "F25:1 C444"));
  write("film.y4m", y4m(1, "F24:1"));
  write("slow.y4m", y4m(1, "F15:1"));
  write("fast.y4m", y4m(1, "F50:1"));
  write("good.wav", sound);
  write("cut.wav", sound.substr(0, sound.size() - 4));
  write("empty.wav", wav({}));
  write("short.wav", wav(make_sound(2, 1151)));
  write("short-piped.wav", unstated(wav(make_sound(2, 1151))));
  write("float.wav", wav(make_sound(2, 1152), 48000, 16, 3));
  write("text.wav", "no sound at all");
  write("deep.wav", wav({}, 48000, 24));
  write("low.wav", wav({}, 8000));
  const std::pair<const char*, const char*> cases[] = {
      {"nowhere.y4m", "cannot be opened"},
      {"cut.y4m", "ends too early"},
      {"junk.y4m", "damaged frame"},
      {"empty.y4m", "is empty"},
      {"empty.y4m good.wav", "is empty"},
      {"colours.y4m", "4:2:0"},
      {"slow.y4m", "frame rate"},
      {"cut.wav", "ends too early"},
      {"good.y4m empty.wav", "shorter than one audio frame"},
      {"short.wav", "shorter than one audio frame"},
      {"short-piped.wav", "shorter than one audio frame"},
      {"float.wav", "PCM"},
      {"text.wav", "not a WAV file"},
      {"deep.wav", "16-bit"},
      {"low.wav", "48000"},
      {"-k laserdisc", "unknown kind"},
      {"-b 5x", "bad bit rate"},
      {"-a 100", "Layer II"},
      {"-o", "needs a value"},
      {"-k svcd film.y4m", "svcd needs 25 or 29.97 frames a second"},
      {"-k dvd film.y4m", "dvd needs 25 or 29.97 frames a second"},
      {"-k dvd fast.y4m", "dvd needs 25 or 29.97 frames a second"},
      {"-k vcd fast.y4m", "vcd needs 23.976, 25 or 29.97 frames a second"},
      {"-k vcd -b 1099", "1100 to 1150"},
      {"-k vcd -b 1151 good.y4m", "1100 to 1150"},
      {"-k vcd -a 256", "room for 1374"},
      {"-k svcd -b 2477", "room for 2700"},
      {"-o good.y4m good.y4m", "also an input"},
      {"-o /dev/null/out good.y4m", "/dev/null/out.mpg: cannot be written"},
      {"-o /dev/null/out.m2v good.y4m", "opened for /dev/null/out.m2v"}};
  for (const auto& [arguments, complaint] : cases) {
    EXPECT_THAT(run(arguments), testing::AllOf(HasSubstr(complaint), HasSubstr("status 1")));
  }
}

TEST_F(Example, EndsTheOutputWhenAnInputEndsEarly) {
  const std::string sound = wav(make_sound(2, 48000));
  write("good.y4m", y4m(10));
  write("cut.y4m", y4m(10).substr(0, y4m(10).size() - 100));
  write("good.wav", sound);
  write("cut.wav", sound.substr(0, sound.size() / 2));
  const std::tuple<const char*, const char*, size_t> cases[] = {
      {"cut.y4m", "cut.y4m: ends too early", 9},
      {"cut.y4m good.wav", "cut.y4m: ends too early", 9},
      {"good.y4m cut.wav", "cut.wav: ends too early", 10}};
  for (const auto& [arguments, complaint, frames] : cases) {
    EXPECT_THAT(run(arguments), testing::AllOf(HasSubstr(complaint), HasSubstr("status 1")));
    const Bytes stream = read_file(directory / "out.mpg");
    // From a stream shorter than 4 bytes it takes what there is, so the comparison fails without
    // an iterator leaving the buffer.
    const Bytes end_code(stream.end() - std::min<size_t>(stream.size(), 4), stream.end());
    EXPECT_EQ(end_code, (Bytes{0, 0, 1, 0xB9})) << arguments;
    EXPECT_EQ(decode_program_video(stream).size(), frames) << arguments;
  }

  // The sound that was read before the cut is coded too, at 384 kbit/s and 48 kHz.
  constexpr size_t kFrames = 21, kPcmFrameBytes = 4 * 1152, kFrameBytes = 1152;
  // A Layer II frame holds 1152 samples, here 384000 * 1152 / 48000 / 8 = 1152 bytes. wav({})
  // measures the header, and the 4 extra bytes are one stereo sample of frame 22, which must not
  // be coded.
  write("cut-in-a-frame.wav", sound.substr(0, wav({}).size() + kFrames * kPcmFrameBytes + 4));
  EXPECT_THAT(run("-a 384 -o sound.mp2 cut-in-a-frame.wav"), HasSubstr("status 1"));
  EXPECT_EQ(read_file(directory / "sound.mp2").size(), kFrames * kFrameBytes);
}

}  // namespace
}  // namespace mivu
