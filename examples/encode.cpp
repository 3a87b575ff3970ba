// A whole host: encodes a YUV4MPEG2 file, a WAV file or both.

#include <mivu/mivu.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <sstream>
#include <stdexcept>

#include "sources.h"

namespace {

constexpr char kUsage[] = R"(usage: encode [OPTION]... [VIDEO.y4m | -] [AUDIO.wav]
Without input it encodes a test card with a tone.
  -k KIND    mpeg1, vcd, mpeg2 (the default), svcd or dvd
  -b KBIT/S  the video's bit rate; the default suits the kind
  -a KBIT/S  the audio's bit rate, 32 to 384; the default is 224
  -o NAME    the output; the default is out.mpg. Video alone is left unmultiplexed
             when the name ends in .m1v or .m2v, and audio alone always is.
)";

// The sizes are those for 25 frames a second. `describe_video` derives the height for other rates
// from them.
struct Kind {
  const char* name;
  uint32_t code;
  int usual_kbps;
  int pal_width;
  int pal_height;
  int room_kbps = 0;                       // on a CD, for video and audio together
  std::array<double, 3> frame_rates = {};  // that a disc plays; none for any
};

// The default of `Job::kind` indexes this table with `MIVU_KIND_MPEG2`, so that row must stay at
// the position its code gives. Fields left out are zero, which the checks below take as no limit.
constexpr Kind kKinds[] = {
    {"mpeg1", MIVU_KIND_MPEG1, 1500, 352, 288},
    {"vcd", MIVU_KIND_VIDEO_CD, 1150, 352, 288, 1150 + 224, {23.976, 25, 29.97}},
    {"mpeg2", MIVU_KIND_MPEG2, 5000, 720, 576},
    {"svcd", MIVU_KIND_SVCD, 2400, 480, 576, 2700, {25, 29.97}},
    {"dvd", MIVU_KIND_DVD, 6000, 720, 576, 0, {25, 29.97}}};

struct Job {
  Kind kind = kKinds[MIVU_KIND_MPEG2];
  // Empty unless `-b` is given. The kind's usual rate is filled in only when the settings are
  // made, so `-k` may come before or after `-b`.
  std::optional<int> video_kbps;
  int audio_kbps = 224;
  std::filesystem::path output = "out.mpg";
  std::vector<std::string> inputs;
  std::optional<VideoSource> video;
  std::optional<AudioSource> audio;
};

void require(bool condition, const std::string& complaint) {
  if (!condition) throw std::runtime_error(complaint);
}

int parse_kbps(const std::string& text) {
  std::istringstream digits(text);
  int kbps = 0;
  // The test for the end of the text refuses leftovers, as in "224k" or "1.5". The upper limit
  // keeps the rate within an int once it is multiplied by 1000.
  require(digits >> kbps && digits.eof() && kbps > 0 && kbps <= 1'000'000, "bad bit rate " + text);
  return kbps;
}

Kind parse_kind(const std::string& name) {
  for (const Kind& kind : kKinds) {
    if (name == kind.name) return kind;
  }
  throw std::runtime_error("unknown kind " + name);
}

void set_option(Job& job, const std::string& option, const std::string& value) {
  if (option == "-k") job.kind = parse_kind(value);
  if (option == "-b") job.video_kbps = parse_kbps(value);
  if (option == "-a") job.audio_kbps = parse_kbps(value);
  if (option == "-o") job.output = value;
}

void add_input(Job& job, const std::string& name) {
  const bool is_audio = name.ends_with(".wav") || name.ends_with(".WAV");
  // Tested before the file is opened, so that a second input of a sort cannot replace the first.
  // Whatever does not end in .wav or .WAV counts as video, "-" included.
  require(is_audio ? !job.audio : !job.video, "more than one input like " + name);
  job.inputs.push_back(name);
  if (is_audio) job.audio = open_wav(name);
  if (!is_audio) job.video = open_y4m(name);
}

Job parse_arguments(const std::vector<std::string>& arguments) {
  Job job;
  for (auto argument = arguments.begin(); argument != arguments.end(); ++argument) {
    // Refers to the element and not to the iterator, so it still names the option after `argument`
    // has moved on to the value.
    const std::string& word = *argument;
    if (word == "-k" || word == "-b" || word == "-a" || word == "-o") {
      require(++argument != arguments.end(), word + " needs a value");
      set_option(job, word, *argument);
    } else {
      require(word == "-" || !word.starts_with('-'), "unknown option " + word + "; try --help");
      add_input(job, word);
    }
  }
  // Must come before the comparison with the inputs, which needs the final name: "movie" becomes
  // "movie.mpg".
  if (!job.output.has_extension()) job.output += ".mpg";
  for (const std::string& input : job.inputs) {
    std::error_code missing;
    // Compares the files and not their names, so a link or another spelling of the path is caught
    // as well. When the output does not exist yet, the call reports an error through `missing` and
    // returns false, which lets the job go on.
    require(!std::filesystem::equivalent(input, job.output, missing),
            "the output is also an input");
  }
  // Left until all the options are read, since the card's size and the tone's sample rate depend
  // on the kind. Both sources last 5 seconds.
  if (job.inputs.empty()) {
    constexpr int kSeconds = 5;
    job.video = test_card(job.kind.pal_width, job.kind.pal_height, 25, kSeconds * 25);
    job.audio = test_tone(job.kind.code == MIVU_KIND_DVD ? 48000 : 44100, kSeconds);
  }
  return job;
}

// Near enough for 30000/1001 to be 29.97.
bool is_about(double value, double known) { return std::abs(known - value) < 0.01; }

// The codes of both tables count from 1.
int code_of(double value, std::initializer_list<double> table, const std::string& complaint) {
  // Entries must stand in the order of their codes: 25 is third among the frame rates and gets
  // code 3, and 224 is eleventh among the bit rates and gets 11. The tolerance of 0.01 still tells
  // 23.976 from 24.
  const auto entry = std::find_if(table.begin(), table.end(),
                                  [&](double known) { return is_about(value, known); });
  require(entry != table.end(), complaint);
  return static_cast<int>(entry - table.begin()) + 1;
}

int aspect_code(const Job& job) {
  const VideoSource& video = *job.video;
  if (job.kind.code < MIVU_KIND_MPEG2) return MIVU_ASPECT_SQUARE;
  if (job.kind.code == MIVU_KIND_MPEG2 && video.pixel_aspect == 1) return MIVU_ASPECT_SQUARE;
  // Compares the shape of the displayed picture with 1.55, which lies between 4:3 (1.33) and 16:9
  // (1.78). At 720 by 576 with a pixel aspect of 1.067, 768 is below 892.8, so the picture is 4:3.
  return video.pixel_aspect * video.width > 1.55 * video.height ? MIVU_ASPECT_16_9
                                                                : MIVU_ASPECT_4_3;
}

bool is_disc_size(const Job& job, int width, int height) {
  const int w = job.video->width, h = job.video->height;
  if (job.kind.code != MIVU_KIND_DVD) return w == width && h == height;
  // DVD has several sizes: widths of 720, 704 and 352 at full height, and 352 at half height, such
  // as 352 by 240.
  return (h == height && (w == width || w == 704 || w == 352)) || (h == height / 2 && w == 352);
}

// The library would take these rates too, and replace them or deliver the pictures late.
void check_disc_rates(const Job& job, int video_kbps) {
  require(job.kind.code != MIVU_KIND_VIDEO_CD || (video_kbps >= 1100 && video_kbps <= 1150),
          "vcd needs 1100 to 1150 kbit/s of video");
  const int room = job.kind.room_kbps;
  // Sound counts only when there is some. An SVCD at its usual 2400 has room for 224 of audio,
  // 2624 in all, but not for 384, which would make 2784.
  require(room == 0 || video_kbps + (job.audio ? job.audio_kbps : 0) <= room,
          job.kind.name + (" has room for " + std::to_string(room)) + " kbit/s of video and audio");
}

// The library would code other rates too, for a disc that does not play them.
void check_disc_frame_rate(const Job& job) {
  const auto& rates = job.kind.frame_rates;
  // Unused entries are zero and must come last, because the loop below lists the first `count`
  // entries.
  const auto count = std::ranges::count_if(rates, [](double rate) { return rate > 0; });
  std::ostringstream listed;
  for (int i = 0; i < count; ++i) {
    // Three rates read "23.976, 25 or 29.97", and two read "25 or 29.97".
    listed << (i == 0 ? "" : i + 1 < count ? ", " : " or ") << rates[i];
  }
  const auto plays = [&](double rate) { return is_about(job.video->frame_rate, rate); };
  require(count == 0 || std::ranges::any_of(rates, plays),
          job.kind.name + (" needs " + listed.str()) + " frames a second");
}

void describe_video(OpenSettings& settings, const Job& job) {
  const VideoSource& video = *job.video;
  // Also refuses the rate of 0 that a malformed ratio in the file's header leaves.
  settings.frame_rate_code = code_of(video.frame_rate, {23.976, 24, 25, 29.97, 30, 50, 59.94, 60},
                                     "MPEG does not have the video's frame rate");
  check_disc_frame_rate(job);
  // The frame rate alone decides this, whatever the size of the picture. The video format, the GOP
  // length and the expected disc height follow from it.
  const bool pal = settings.frame_rate_code == MIVU_FPS_25;
  const bool large = video.width > 720 || video.height > 576 || video.frame_rate > 30;
  settings.stream_kind = job.kind.code;
  settings.input_format = MIVU_INPUT_YV12;
  settings.input_width = video.width;
  settings.input_height = video.height;
  settings.aspect_ratio = aspect_code(job);
  settings.video_format = pal ? MIVU_VIDEO_FORMAT_PAL : MIVU_VIDEO_FORMAT_NTSC;
  settings.level = large ? MIVU_LEVEL_HIGH : MIVU_LEVEL_MAIN;
  settings.progressive = video.progressive;
  settings.top_field_first = video.top_field_first;
  // About half a second either way. Both lengths are multiples of the reference distance of 3.
  settings.gop_length = pal ? 12 : 15;
  settings.reference_distance = 3;
  settings.bit_rate = 1000 * job.video_kbps.value_or(job.kind.usual_kbps);
  check_disc_rates(job, settings.bit_rate / 1000);

  const bool disc = job.kind.code != MIVU_KIND_MPEG1 && job.kind.code != MIVU_KIND_MPEG2;
  // Multiplying before dividing keeps the heights exact: 576 becomes 480, and 288 becomes 240.
  const int width = job.kind.pal_width, height = job.kind.pal_height * (pal ? 6 : 5) / 6;
  if (disc && !is_disc_size(job, width, height)) {
    std::fprintf(stderr, "encode: warning: %s is %d by %d, and the video will not be scaled\n",
                 job.kind.name, width, height);
  }
}

void describe_audio(OpenSettings& settings, const Job& job) {
  settings.audio_mode = job.audio->channels == 1 ? MIVU_AUDIO_MONO : MIVU_AUDIO_STEREO;
  settings.audio_sample_rate = job.audio->sample_rate;
  settings.audio_bitrate_index =
      code_of(job.audio_kbps, {32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},
              "Layer II does not have that bit rate");
  if (job.kind.code == MIVU_KIND_DVD && job.audio->sample_rate != 48000) {
    std::fputs(
        "encode: warning: dvd has 48000 samples a second, and the sound will not be resampled\n",
        stderr);
  }
}

// Owns one encoding context. `open` comes first, then the pushes until each returns false, then
// `finish`. Failures are thrown, except in the destructor, which ignores the result of its calls
// because it may run while another exception is on its way.
class Encoder {
 public:
  // Finishes a stream that a failure left, so that what was read makes a whole one.
  ~Encoder() {
    if (unfinished_) MivuFinishEncoder(handle_);
    MivuDeleteMPEGContext(handle_);
  }

  void open(const Job& job) {
    OpenSettings settings = {.size = sizeof settings};
    // The settings of a stream that is absent stay zero.
    if (job.video) describe_video(settings, job);
    if (job.audio) describe_audio(settings, job);
    StreamSelection streams = {job.video.has_value(), job.audio.has_value()};
    job.output.u16string().copy(streams.base_name, std::size(streams.base_name));
    write_failed_ = job.output.string() + ": cannot be written";

    const bool bare = job.output.extension() == ".m1v" || job.output.extension() == ".m2v";
    // The mode is set before the encoder is opened. Without it, video alone would be left
    // unmultiplexed even in a file named .mpg.
    if (job.video && !bare) MivuSetEncoderModeEx(handle_, MIVU_EX_FORCE_MULTIPLEX);
    require(MivuOpenEncoder(handle_, &streams, &settings),
            "the encoder cannot be opened for " + job.output.string());
    // Set only once opening has succeeded, so that the destructor does not try to finish a stream
    // that never began.
    unfinished_ = true;
  }

  // These two take one piece of their source, and end their stream when there is none.
  bool push_video(const VideoSource& video) {
    if (!video.read(frame_)) return end(MivuFinishVideo);
    // The time comes from the count of frames divided by the rate, not from adding up rounded
    // steps, so rounding does not build up over a long video.
    const int64_t pts = std::llround(video_seconds * double{MIVU_TICKS_PER_SECOND});
    require(MivuSetVideoPTS(handle_, MIVU_LOW_WORD(pts), MIVU_HIGH_WORD(pts)) &&
                MivuCompressVideoFrame(handle_, frame_.data(), 0, 0),
            write_failed_);
    video_seconds = ++frames / video.frame_rate;
    return true;
  }

  bool push_audio(const AudioSource& audio) {
    // Asks for a 25th of a second: 1764 samples of each channel at 44100, which makes 3528 values
    // or 7056 bytes in stereo.
    const std::vector<int16_t> samples = audio.read(audio.sample_rate / 25);
    if (samples.empty()) return end(MivuFinishAudio);
    const AudioInput input = {.samples = samples.data(),
                              .length = static_cast<uint32_t>(samples.size() * sizeof(int16_t))};
    require(MivuCompressAudioFrame(handle_, &input, 0), write_failed_);
    audio_seconds += static_cast<double>(samples.size()) / audio.channels / audio.sample_rate;
    return true;
  }

  void finish() {
    // Cleared before the call, so that the destructor does not finish the stream a second time if
    // this attempt throws.
    unfinished_ = false;
    end(MivuFinishEncoder);
  }

  double seconds() const { return std::max(video_seconds, audio_seconds); }

  int frames = 0;
  double video_seconds = 0;
  double audio_seconds = 0;

 private:
  // Returns false so that a push can pass it straight on as its own answer that no more will come.
  bool end(decltype(MivuFinishEncoder)* finish_call) {
    require(finish_call(handle_), write_failed_);
    return false;
  }

  const MivuHandle handle_ = MivuCreateMPEGContext();
  std::string write_failed_;
  std::vector<uint8_t> frame_;
  bool unfinished_ = false;
};

void run(const Job& job) {
  const auto start = std::chrono::steady_clock::now();
  const bool show_progress = isatty(STDERR_FILENO);
  Encoder encoder;
  encoder.open(job);
  bool more_video = job.video.has_value(), more_audio = job.audio.has_value();
  for (int shown = 0; more_video || more_audio;) {
    // Feeds whichever stream is behind, and video on a tie, so that the two stay within about one
    // piece of each other. Once one has ended, the other goes on alone.
    if (more_video && (!more_audio || encoder.video_seconds <= encoder.audio_seconds)) {
      more_video = encoder.push_video(*job.video);
    } else {
      more_audio = encoder.push_audio(*job.audio);
    }
    // Prints at most one count for each piece, and the carriage return makes the next overwrite
    // it.
    if (show_progress && encoder.seconds() >= shown) std::fprintf(stderr, "%d s\r", shown++);
  }
  // Comes before the time and the file's size are taken, so that both cover the complete output.
  encoder.finish();
  require(!job.video || encoder.frames > 0, "the video is empty");

  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  std::printf("%s: %d frames, %.1f s, %.2f MB, encoded at %.0f times real time\n",
              job.output.string().c_str(), encoder.frames, encoder.seconds(),
              std::filesystem::file_size(job.output) / 1e6, encoder.seconds() / took.count());
}

}  // namespace

int main(int argc, char** argv) try {
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  // Looked for before anything is parsed, so a request for help works even among bad arguments.
  if (std::ranges::count(arguments, "--help") || std::ranges::count(arguments, "-h")) {
    std::fputs(kUsage, stdout);
  } else {
    run(parse_arguments(arguments));
  }
  return 0;
} catch (const std::exception& error) {
  std::fprintf(stderr, "encode: %s\n", error.what());
  return 1;
}
