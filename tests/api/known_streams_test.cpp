// Whole encodes, pinned byte for byte.
//
// A digest that changes means that hosts get other streams than before. After a change that was
// meant to keep them, such as a faster kernel, that is a fault. After one that was meant to alter
// them, see that only the expected rows fail and that the other tests pass, and then copy the new
// digests from the failures into the table.

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>

#include "support/changes.h"
#include "support/host.h"
#include "support/processor_paths.h"
#include "support/sound.h"

namespace mivu {
namespace {

// The material is made with integers alone, so that it is the same everywhere.

Image fast_image(int width, int height, int number) {
  return number < 8 ? tiles_image(width, height, 3 * number)
                    : clip_image(width, height, number * number / 4);
}

// The noise drains the decoder's buffer, and the still fills it to the brim.
Image burst_image(int width, int height, int number) {
  if (number >= 8 && number < 22) return noise_image(width, height, number);
  return number >= 28 && number < 52 ? Image(width, height) : tiles_image(width, height, number);
}

// Short scenes of noise of any strength, which stands still, boils, or flashes up between the
// anchors. Their sudden changes drive the targets of rate control to their bounds.
Image scenes_image(int width, int height, int number) {
  std::minstd_rand random;
  uint32_t scene = 0;
  for (int end = 0; end <= number; end += 1 + random() % 20) scene = random();
  const int kind = scene % 3, faintness = scene / 3 % 6;
  if (kind == 2 && number % 3 == 0) return Image(width, height);
  Image image = noise_image(width, height, kind == 0 ? 0 : number);
  for (Plane* plane : {&image.y, &image.cb, &image.cr}) {
    for (uint8_t& sample : plane->samples) sample = 128 + ((sample - 128) >> faintness);
  }
  return image;
}

// Tiles so faint that half a sample of motion is much of their error.
Image faint_image(int width, int height, int number) {
  Image image = tiles_image(width, height, number);
  for (Plane* plane : {&image.y, &image.cb, &image.cr}) {
    for (uint8_t& sample : plane->samples) sample = 128 + ((sample - 128) >> 2);
  }
  return image;
}

// In each channel a triangle wave that rises at its own pace, over a noise that comes and goes.
Bytes sweeps(int channels, int length) {
  std::minstd_rand random;
  Samples samples;
  for (int64_t time = 0; time < length; ++time) {
    for (int channel = 0; channel < channels; ++channel) {
      const int phase = time * (900 + time / (3 + 4 * channel)) % 65536;
      const int noise = static_cast<int>(random() % 16384) - 8192;
      samples.push_back(((std::abs(phase - 32768) - 16384) >> time / 5000 % 4 * 2) +
                        (noise >> (time / 1700 + 5 * channel) % 14));
    }
  }
  return to_pcm(samples);
}

// 64-bit FNV-1a
std::string digest_of(const Bytes& stream) {
  uint64_t digest = 0xCBF29CE484222325;
  for (const uint8_t byte : stream) digest = (digest ^ byte) * 0x100000001B3;
  return (testing::Message() << std::hex << digest).GetString();
}

Change average(int bit_rate) {
  return [=](OpenSettings& settings) { settings.average_rate = bit_rate; };
}

Change total(int frames) {
  return [=](OpenSettings& settings) { settings.total_frames = frames; };
}

Change sound(uint32_t mode, int bitrate_index, uint32_t sample_rate) {
  return [=](OpenSettings& settings) {
    settings.audio_mode = mode;
    settings.audio_bitrate_index = bitrate_index;
    settings.audio_sample_rate = sample_rate;
  };
}

struct Known {
  const char* name;
  const char* digest;
  ProcessorPath path;
  std::vector<Change> changes;  // there is audio if one of them sets its rate
  int frames = 25;
  Image (*make)(int width, int height, int number) = nullptr;  // null: no video
  uint32_t kind = MIVU_KIND_MPEG2;
  int width = 352, height = 288;
};

void PrintTo(const Known& known, std::ostream* out) { *out << known.name; }

using enum ProcessorPath;

// On a 32-bit target the plain forms of the audio kernels compute on the x87, with that target's
// maths library. Their last bits differ there, and this stream alone turns on them.
#if !defined(__i386__)
constexpr const char* kStereoMmx = "eee4172fc9a0d3cc";
#elif defined(_WIN32)
constexpr const char* kStereoMmx = "5624e1eeb07478c5";
#else
constexpr const char* kStereoMmx = "278e584941c3c1d";
#endif

// clang-format off
const Known kKnown[] = {
    {"Mpeg1Mmx", "1b80177419d6fb24", mmx, {rate(1'200'000), input(MIVU_INPUT_RGB24)},
     16, tiles_image, MIVU_KIND_MPEG1},
    {"Mpeg1Sse", "d00643f1b1dceaca", sse,
     {rate(900'000), gop(7, 2, 1), interlaced, input(MIVU_INPUT_YUY2)},
     16, fast_image, MIVU_KIND_MPEG1, 120, 420},
    {"Mpeg1Underflow", "2a8d0cb595736eac", sse2, {rate(900'000)},
     60, burst_image, MIVU_KIND_MPEG1},
    {"Mpeg2Mmx", "e3ea1d878ca3fca8", mmx, {rate(3'000'000), gop(6, 1, 0), input(MIVU_INPUT_UYVY)},
     16, fast_image, MIVU_KIND_MPEG2, 200, 150},
    {"Mpeg2Sse", "cdf77151bd7737c2", sse, {rate(2'000'000), interlaced, input(MIVU_INPUT_RGB32)},
     16, tiles_image, MIVU_KIND_MPEG2, 192, 400},
    {"Mpeg2FastMotion", "8803e061508bbb0f", sse2, {rate(1'500'000), gop(10, 3, 1)},
     22, fast_image},
    {"Mpeg2Underflow", "15aacb57b6b192d1", sse2, {rate(540'000)},
     60, burst_image},
    {"VariableRate", "1bacd2d4b97c75d4", sse2, {rate(1'000'000, 2'500'000), gop(7, 3, 1)},
     30, fast_image},
    {"VariableRateUnderflow", "a2a8f845e2a29fa9", sse2, {rate(1'000'000, 1'200'000), gop(9, 3, 0)},
     60, burst_image, MIVU_KIND_SVCD},
    {"Mpeg1Scenes", "51499bd48b45448f", sse2, {rate(540'000), total(200)},
     200, scenes_image, MIVU_KIND_MPEG1, 176, 144},
    {"Mpeg2Scenes", "656ecd51b0aa8f9d", sse2, {rate(900'000), gop(18, 3, 0), total(200)},
     200, scenes_image, MIVU_KIND_MPEG2, 176, 144},
    {"VariableRateScenes", "ca40ba469f868591", sse2,
     {rate(900'000, 1'000'000), average(520'000), total(200)},
     200, scenes_image, MIVU_KIND_MPEG2, 176, 144},
    {"SmallBufferScenes", "a20cd0a208c827b6", sse2, {rate(900'000, 1'000'000), gop(6, 3, 0)},
     200, scenes_image, MIVU_KIND_SVCD, 176, 144},
    {"SmallBufferLongGops", "f06ba26d60b03e96", sse2, {rate(2'000'000, 2'000'000), gop(18, 3, 0)},
     200, scenes_image, MIVU_KIND_SVCD, 240, 176},
    {"Mpeg1Faint", "b6ba2d91b8e86e90", sse2, {rate(540'000)}, 25, faint_image, MIVU_KIND_MPEG1},
    {"Mpeg1LargeScenes", "3b91672e1a75249a", sse2, {rate(540'000)},
     40, scenes_image, MIVU_KIND_MPEG1},
    {"Mpeg1Noise", "8e376a3779746020", sse2, {rate(540'000)}, 40, noise_image, MIVU_KIND_MPEG1},
    {"DvdVariableRate", "31eaf50138d01b98", sse2, {rate(6'000'000, 9'000'000)},
     14, noise_image, MIVU_KIND_DVD, 176, 144},

    // The rows from here on also rest on the maths library, and beyond MMX on the processor's
    // estimates of roots and reciprocals. On x86-64 none of them turns on the last bits of either.
    {"StereoMmx", kStereoMmx, mmx, {sound(MIVU_AUDIO_STEREO, MIVU_AUDIO_384_KBPS, 48000)}},
    {"StereoSse", "e271ae2d9cd7ee18", sse, {sound(MIVU_AUDIO_STEREO, MIVU_AUDIO_224_KBPS, 44100)}},
    {"JointStereoMmx", "764bf90dbc272638", mmx,
     {sound(MIVU_AUDIO_JOINT_STEREO, MIVU_AUDIO_192_KBPS, 44100)}},
    {"JointStereoSse2", "dd85ee1080f6fc1c", sse2,
     {sound(MIVU_AUDIO_JOINT_STEREO, MIVU_AUDIO_128_KBPS, 48000)}},
    {"DualChannel", "ff940b2444a5e427", mmx,
     {sound(MIVU_AUDIO_DUAL_CHANNEL, MIVU_AUDIO_96_KBPS, 32000)}},
    {"Mono", "36657a23272cd160", sse2, {sound(MIVU_AUDIO_MONO, MIVU_AUDIO_48_KBPS, 44100)}},

    {"Mpeg1Program", "50030cf3badfddc6", sse2, {sound(MIVU_AUDIO_MONO, MIVU_AUDIO_96_KBPS, 32000)},
     30, clip_image, MIVU_KIND_MPEG1, 176, 144},
    {"VideoCd", "331241df9f06c0a6", sse2,
     {ntsc, sound(MIVU_AUDIO_STEREO, MIVU_AUDIO_224_KBPS, 44100)},
     30, tiles_image, MIVU_KIND_VIDEO_CD, 352, 240},
    {"Mpeg2Program", "6fdcf5c236f71583", sse2,
     {rate(1'000'000, 3'000'000), sound(MIVU_AUDIO_STEREO, MIVU_AUDIO_192_KBPS, 48000)},
     60, burst_image, MIVU_KIND_MPEG2, 176, 144},
    {"Svcd", "8320cb02482f0bb8", sse2,
     {rate(2'400'000), ntsc, interlaced, sound(MIVU_AUDIO_STEREO, MIVU_AUDIO_224_KBPS, 44100)},
     14, clip_image, MIVU_KIND_SVCD, 480, 480},
    {"Dvd", "63e86e3381e6d248", sse2,
     {rate(8'000'000), interlaced, sound(MIVU_AUDIO_STEREO, MIVU_AUDIO_256_KBPS, 48000)},
     14, tiles_image, MIVU_KIND_DVD, 720, 576},
};
// clang-format on

class KnownStream : public testing::TestWithParam<Known> {};
INSTANTIATE_TEST_SUITE_P(Encodes, KnownStream, testing::ValuesIn(kKnown),
                         testing::PrintToStringParamName());

TEST_P(KnownStream, HasNotChanged) {
  const Known& known = GetParam();
  const ProcessorLimit limit(known.path);
  Host host(usual_settings(known.kind, known.width, known.height));
  host.settings.audio_sample_rate = 0;
  for (const Change& change : known.changes) change(host.settings);

  const int channels = host.settings.audio_mode == MIVU_AUDIO_MONO ? 1 : 2;
  const Bytes pcm = sweeps(channels, known.frames * host.settings.audio_sample_rate / 25);
  const size_t share = pcm.size() / known.frames;
  ASSERT_TRUE(host.open(known.make, !pcm.empty()));
  for (int number = 0; number < known.frames; ++number) {
    ASSERT_TRUE(!known.make || host.push_image(known.make(known.width, known.height, number)));
    ASSERT_TRUE(pcm.empty() || host.push_pcm({&pcm[number * share], share}));
  }
  ASSERT_TRUE(host.finish());
  EXPECT_EQ(digest_of(host.output()), known.digest);
}

}  // namespace
}  // namespace mivu
