// Times whole encodes, from memory and through the exports, against the decoders' times for the
// result. The machine's speed cancels out of those ratios.

#include <mivu/mivu.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <stdexcept>

#include "sources.h"

namespace {

namespace fs = std::filesystem;

// Odd, so that the sorted times have a middle one.
constexpr int kRuns = 7;
constexpr int kFrames = 960;
constexpr size_t kMaxStoredFrames = 60;
constexpr int kBitRate = 5'000'000;
constexpr int kFrameTicks = 900'900;  // 29.97 frames a second
constexpr int kSampleRate = 48000;
constexpr int kAudioSeconds = 300;

struct Clip {
  int width;
  int height;
  std::vector<std::vector<uint8_t>> frames;

  // Played forth and back.
  const uint8_t* frame(int number) const {
    // With 4 frames `last` is 3, and the numbers 0 to 6 give 0, 1, 2, 3, 2, 1, 0, so neither end
    // is shown twice in a row. A single frame needs its own case, since the remainder by `2 *
    // last` would divide by zero.
    const int last = static_cast<int>(frames.size()) - 1;
    return frames[last == 0 ? 0 : std::abs((number + last) % (2 * last) - last)].data();
  }

  // Partly covered macroblocks count whole: 1920 by 1080 has 120 * 68 = 8160.
  int macroblocks() const { return (width + 15) / 16 * ((height + 15) / 16); }
};

void require(bool condition, const char* complaint) {
  if (!condition) throw std::runtime_error(complaint);
}

Clip load(const VideoSource& video) {
  Clip clip = {video.width, video.height};
  // The frames are kept in memory so that reading them is not timed. The limit is tested first, so
  // no frame is read only to be dropped.
  for (std::vector<uint8_t> frame; clip.frames.size() < kMaxStoredFrames && video.read(frame);) {
    clip.frames.push_back(frame);
  }
  require(!clip.frames.empty(), "the clip is empty");
  return clip;
}

// Copies of the clip side by side, so that a macroblock is as hard to code at any size.
Clip tiled(const Clip& clip, int width, int height) {
  Clip result = {width, height};
  for (const std::vector<uint8_t>& frame : clip.frames) {
    std::vector<uint8_t>& tiles = result.frames.emplace_back();
    const uint8_t* plane = frame.data();
    // The luma plane comes first at full size, then two chroma planes at half the width and
    // height. Coordinates beyond the clip wrap around, so with a clip 640 wide, column 700 repeats
    // column 60.
    for (const int shift : {0, 1, 1}) {
      const int w = clip.width >> shift, h = clip.height >> shift;
      for (int y = 0; y < height >> shift; ++y) {
        for (int x = 0; x < width >> shift; ++x) tiles.push_back(plane[y % h * w + x % w]);
      }
      plane += w * h;
    }
  }
  return result;
}

// Stereo: struck notes with their overtones, over noise.
std::vector<int16_t> rich_sound() {
  constexpr int kNoteLength = kSampleRate / 4;
  std::minstd_rand random;
  std::vector<int16_t> samples;
  while (samples.size() < 2 * kAudioSeconds * kSampleRate) {
    // One pitch for each channel. The inner loop below pushes one sample for each, which
    // interleaves them.
    const double pitches[] = {0.01 + random() % 1000 * 1e-4, 0.01 + random() % 1000 * 1e-4};
    for (int i = 0; i < kNoteLength; ++i) {
      for (const double pitch : pitches) {
        const double note = std::sin(pitch * i + 6 * std::sin(2 * pitch * i));
        // The note fades from an amplitude of 12000 to almost nothing, and the noise adds at most
        // 512 either way, so the sum fits 16 bits.
        samples.push_back(static_cast<int16_t>(note * (kNoteLength - i) + random() % 1024 - 512));
      }
    }
  }
  return samples;
}

// The members are filled by position below, so their order matters. A null `clip` means sound
// alone, and an empty `sound` means video alone.
struct Encode {
  fs::path output;
  const Clip* clip = nullptr;
  std::vector<int16_t> sound;
  int frames = kFrames;
  uint32_t kind = MIVU_KIND_MPEG2;
  int bit_rate = kBitRate;

  OpenSettings settings() const {
    return {.size = sizeof(OpenSettings),
            .input_format = MIVU_INPUT_YV12,
            .gop_length = 15,
            .reference_distance = 3,
            .stream_kind = kind,
            .input_width = clip ? clip->width : 0,
            .input_height = clip ? clip->height : 0,
            .frame_rate_code = MIVU_FPS_29_97,
            .bit_rate = bit_rate,
            .level = clip && clip->height > 576 ? MIVU_LEVEL_HIGH : MIVU_LEVEL_MAIN,
            .progressive = 1,
            .audio_bitrate_index = MIVU_AUDIO_224_KBPS,
            .audio_sample_rate = kSampleRate};
  }

  // The sound is dealt out evenly among the frames.
  void operator()() const {
    StreamSelection streams = {clip != nullptr, !sound.empty()};
    // `copy` writes no terminator. A shorter name is ended by the zeros that initializing
    // `streams` left in the array.
    output.u16string().copy(streams.base_name, MIVU_MAX_NAME_LENGTH);
    const OpenSettings open_settings = settings();
    const MivuHandle handle = MivuCreateMPEGContext();
    bool ok = MivuOpenEncoder(handle, &streams, &open_settings);
    // Counts the samples of both channels together: 300 seconds are 28,800,000 samples, or 30,000
    // for each of 960 frames. The length passed on is in bytes, hence twice that.
    const size_t piece = sound.size() / frames;
    for (int number = 0; ok && number < frames; ++number) {
      const int64_t pts = int64_t{number} * kFrameTicks;
      const AudioInput input = {sound.data() + number * piece, static_cast<uint32_t>(2 * piece)};
      // The time stamp is set before the picture it belongs to. The first call to fail ends the
      // loop, and the check after it reports the failure.
      ok = (!clip || (MivuSetVideoPTS(handle, MIVU_LOW_WORD(pts), MIVU_HIGH_WORD(pts)) &&
                      MivuCompressVideoFrame(handle, clip->frame(number), 0, 0))) &&
           (sound.empty() || MivuCompressAudioFrame(handle, &input, 0));
    }
    require(ok && MivuFinishEncoder(handle), "an encode failed");
    MivuDeleteMPEGContext(handle);
  }
};

struct Work {
  std::function<void()> run;
  fs::path output;  // removed beforehand, since replacing a file takes time of its own

  double seconds() const {
    // Done before the clock starts. A decoder's work has no output path, so its input is left in
    // place.
    if (!output.empty()) fs::remove(output);
    const auto start = std::chrono::steady_clock::now();
    run();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
};

// Only a reference to the encode is kept, which spares a copy of the sound but means that the
// encode must outlive the work.
Work encoding(const Encode& encode) { return {std::cref(encode), encode.output}; }

Work decoding(const std::string& decoder, const fs::path& file) {
  const std::string command = decoder + " '" + file.string() + "' 2> /dev/null";
  // A decoder that is missing or rejects the file gives a nonzero status and stops the benchmark,
  // so that its short time is never used in a ratio.
  return {[command] { require(std::system(command.c_str()) == 0, "a decoder failed"); }};
}

// The median time of each, from runs in turn.
std::vector<double> medians(const std::vector<Work>& works) {
  std::vector<std::vector<double>> times(works.size());
  // Taking turns spreads a change in the machine's speed over all the works, where finishing one
  // before the next would skew their ratios. It also means that a decoder finds the file that the
  // encode listed before it has just written.
  for (int run = 0; run < kRuns; ++run) {
    for (size_t i = 0; i < works.size(); ++i) times[i].push_back(works[i].seconds());
  }
  std::vector<double> result;
  for (std::vector<double>& series : times) {
    std::sort(series.begin(), series.end());
    result.push_back(series[kRuns / 2]);
  }
  return result;
}

void time_video(const Clip& clip) {
  const Encode video = {"video.m2v", &clip};
  const auto times = medians({encoding(video), decoding("mpeg2dec -o null", video.output)});
  std::printf("MPEG-2 video, %d by %d: %.0f frames a second, %.2f times mpeg2dec's time\n",
              clip.width, clip.height, kFrames / times[0], times[0] / times[1]);
}

void time_audio(const std::vector<int16_t>& sound) {
  const Encode audio = {"audio.mp2", nullptr, sound};
  const auto times = medians({encoding(audio), decoding("mpg123 -t -q", audio.output)});
  std::printf("Layer II audio: %.0f times real time, %.2f times mpg123's time\n",
              kAudioSeconds / times[0], times[0] / times[1]);
}

void time_multiplex(const Clip& clip, std::vector<int16_t> sound) {
  // Cuts the sound to the length of the video, about 32 seconds for 960 frames. The product needs
  // 64 bits before the division.
  sound.resize(2 * int64_t{kFrames} * kFrameTicks * kSampleRate / MIVU_TICKS_PER_SECOND);
  // The video alone is coded as the DVD kind too, so that both encodes of it have the same
  // settings. A printed ratio of 1 would mean that multiplexing costs nothing.
  const Encode video = {"video.m2v", &clip, {}, kFrames, MIVU_KIND_DVD};
  const Encode audio = {"audio.mp2", nullptr, sound};
  const Encode both = {"both.mpg", &clip, sound, kFrames, MIVU_KIND_DVD};
  const auto times = medians({encoding(video), encoding(audio), encoding(both)});
  std::printf("DVD multiplex: %.2f times the time of its two streams apart\n",
              times[2] / (times[0] + times[1]));
}

void time_large_pictures(const Clip& clip) {
  const Clip small = tiled(clip, 640, 480), large = tiled(clip, 1920, 1080);
  // 8160 macroblocks against 1200 give 6.8. The bit rate grows by the same factor, to 34,000,000,
  // so that each macroblock has as many bits at either size.
  const double scale = static_cast<double>(large.macroblocks()) / small.macroblocks();
  const Encode usual = {"video.m2v", &small};
  const Encode high = {"large.m2v", &large,          {},
                       kFrames / 4, MIVU_KIND_MPEG2, static_cast<int>(kBitRate * scale)};
  const auto times = medians({encoding(usual), encoding(high)});
  // The last figure divides the time of a large frame by 6.8 and then by the time of a small
  // frame, so 1 means equal cost for each macroblock.
  std::printf(
      "1920 by 1080: %.0f frames a second, %.2f times the time a macroblock of 640 by 480\n",
      high.frames / times[1], times[1] / high.frames / scale / (times[0] / usual.frames));
}

}  // namespace

// speed WORK_DIRECTORY [CLIP.y4m]
int main(int argc, char** argv) try {
  require(argc == 2 || argc == 3, "usage: scripts/bench [CLIP.y4m]");
  // The clip is opened before the working directory changes, because its name may be relative to
  // the directory the program was started in.
  const Clip clip = load(argc == 3 ? open_y4m(argv[2]) : test_card(640, 480, 29.97, kFrames));
  const std::vector<int16_t> sound = rich_sound();
  fs::current_path(argv[1]);
  time_video(clip);
  time_audio(sound);
  time_multiplex(clip, sound);
  time_large_pictures(clip);
  return 0;
} catch (const std::exception& error) {
  std::fprintf(stderr, "speed: %s\n", error.what());
  return 1;
}
