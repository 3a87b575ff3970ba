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
    const Bytes printed = run_command("cd '" + directory.path().string() + "' && { " ENCODE " " +
                                      arguments + " 2>&1; echo status $?; }");
    return {printed.begin(), printed.end()};
  }

  void write(const std::string& name, const std::string& bytes) const {
    write_file(directory / name, Bytes(bytes.begin(), bytes.end()));
  }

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

  // With a chunk of odd length before the samples.
  static std::string wav(const Bytes& pcm, uint32_t rate = 48000, uint32_t bits = 16) {
    const auto word = [](uint32_t value) {
      return std::string(reinterpret_cast<char*>(&value), 4);
    };
    return "RIFF" + word(0) + "WAVEfmt " + word(16) + word(0x20001) + word(rate) + word(4 * rate) +
           word(bits << 16 | 4) + "LIST" + word(3) + word(0) + "data" + word(pcm.size()) +
           std::string(pcm.begin(), pcm.end());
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
  ASSERT_THAT(run("-b 1000 -o film - in.wav < in.y4m"), HasSubstr("film.mpg: 10 frames, 1.0 s"));
  const std::vector<Image> frames = decode_program_video(read_file(directory / "film.mpg"));
  ASSERT_EQ(frames.size(), 10u);
  EXPECT_GT(psnr(clip_image(96, 64, 9).cb, frames[9].cb), 35);
}

TEST_F(Example, EncodesEitherStreamAlone) {
  const Bytes pcm = make_sound(2, 20 * 1152);
  write("in.y4m", y4m(3));
  write("in.wav", wav(pcm));
  ASSERT_THAT(run("-o video.m2v in.y4m"), HasSubstr("status 0"));
  ASSERT_THAT(run("-o audio.mp2 -a 384 in.wav"), HasSubstr("status 0"));
  EXPECT_EQ(decode_video(read_file(directory / "video.m2v")).size(), 3u);
  EXPECT_GT(sound_snr(pcm, decode_audio(read_file(directory / "audio.mp2")), 2), 15);
}

TEST_F(Example, SaysWhatIsWrongAndFails) {
  write("good.y4m", y4m(1));
  write("cut.y4m", y4m(2).substr(0, 12000));
  write("empty.y4m", y4m(0));
  write("colours.y4m", y4m(1, "F25:1 C444"));
  write("film.y4m", y4m(1, "F24:1"));
  write("slow.y4m", y4m(1, "F15:1"));
  write("text.wav", "no sound at all");
  write("deep.wav", wav({}, 48000, 24));
  write("low.wav", wav({}, 8000));
  const std::pair<const char*, const char*> cases[] = {
      {"nowhere.y4m", "cannot be opened"},
      {"cut.y4m", "ends too early"},
      {"empty.y4m", "is empty"},
      {"colours.y4m", "4:2:0"},
      {"slow.y4m", "frame rate"},
      {"text.wav", "not a WAV file"},
      {"deep.wav", "16-bit"},
      {"low.wav", "48000"},
      {"-k laserdisc", "unknown kind"},
      {"-b 5x", "bad bit rate"},
      {"-a 100", "Layer II"},
      {"-o", "needs a value"},
      {"-k svcd film.y4m", "25 or 29.97"},
      {"-o good.y4m good.y4m", "also an input"},
      {"-o /dev/null/out good.y4m", "cannot be written"}};
  for (const auto& [arguments, complaint] : cases) {
    EXPECT_THAT(run(arguments), testing::AllOf(HasSubstr(complaint), HasSubstr("status 1")));
  }
}

}  // namespace
}  // namespace mivu
