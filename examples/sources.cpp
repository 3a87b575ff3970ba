/*
 * Turns YUV4MPEG2 and WAV files, or a computed picture and tone, into sources whose `read` hands
 * out the next piece at each call. Opening a file parses its header at once and refuses unsuitable
 * formats, and the closure stored in `read` then holds the input and whatever it must count. Video
 * ends with false and audio with an empty vector, while damaged input throws an exception that
 * names the file. Frames come out as luma, then Cr, then Cb, whichever source they are from.
 */
#include "sources.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <numbers>
#include <sstream>
#include <stdexcept>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

namespace {

// Copies share one open file and its position. The closures below keep a copy each, and the file
// is closed when the last copy goes.
class Input {
 public:
  explicit Input(const std::string& name) : name_(name) {
    if (name == "-") {
#ifdef _WIN32
      _setmode(_fileno(stdin), _O_BINARY);
#endif
      // The deleter does nothing, because standard input is not ours to close.
      file_.reset(stdin, [](FILE*) {});
    } else if (FILE* file = std::fopen(name.c_str(), "rb")) {
      file_.reset(file, std::fclose);
    }
    require(file_ != nullptr, "cannot be opened");
  }

  void require(bool condition, const std::string& complaint) const {
    if (!condition) throw std::runtime_error(name_ + ": " + complaint);
  }

  size_t read_some(void* bytes, size_t count) const {
    const size_t got = std::fread(bytes, 1, count, file_.get());
    // A short count at the end of the file passes here, and `read` is what makes it an error.
    require(!std::ferror(file_.get()), "cannot be read");
    return got;
  }

  void read(void* bytes, size_t count) const {
    require(read_some(bytes, count) == count, "ends too early");
  }

  void skip(uint64_t count) const {
    // Reads the bytes instead of seeking, since standard input may be a pipe.
    for (char byte; count > 0; --count) read(&byte, 1);
  }

  // Little-endian.
  uint32_t number(size_t bytes) const {
    // Starts at zero because fewer than four bytes fill only the low end: 02 00 gives 2. This
    // relies on a little-endian machine, and `bytes` must not exceed 4.
    uint32_t value = 0;
    read(&value, bytes);
    return value;
  }

  std::string tag() const {
    std::string text(4, ' ');
    read(text.data(), text.size());
    return text;
  }

  // With its line feed, and so empty only at the end of the file.
  std::string line() const {
    constexpr size_t kLongest = 1024;
    std::string text;
    // The limit keeps a file without line feeds from being read in whole as one line.
    for (char c; text.size() < kLongest && !text.ends_with('\n') && read_some(&c, 1);) text += c;
    return text;
  }

 private:
  std::string name_;
  std::shared_ptr<FILE> file_;
};

// Of "n:d"; 0 when there is none.
double ratio(const char* text) {
  double numerator = 0, denominator = 0;
  const bool valid = std::sscanf(text, "%lf:%lf", &numerator, &denominator) == 2 && denominator > 0;
  return valid ? numerator / denominator : 0;
}

VideoSource read_y4m_header(const Input& input) {
  std::istringstream words(input.line());
  std::string word;
  input.require(words >> word && word == "YUV4MPEG2", "is not a YUV4MPEG2 file");
  VideoSource video;
  std::string colours = "420";
  while (words >> word) {
    const char* value = word.c_str() + 1;
    if (word[0] == 'W') std::istringstream(value) >> video.width;
    if (word[0] == 'H') std::istringstream(value) >> video.height;
    if (word[0] == 'F') video.frame_rate = ratio(value);
    // An unknown aspect, written "0:0", leaves the default in place.
    if (word[0] == 'A' && ratio(value) > 0) video.pixel_aspect = ratio(value);
    if (word[0] == 'C') colours = value;
    if (word == "It" || word == "Ib") video.progressive = false;
    if (word == "It") video.top_field_first = true;
  }
  input.require(
      colours == "420" || colours == "420jpeg" || colours == "420mpeg2" || colours == "420paldv",
      "is not 8-bit 4:2:0");
  for (const int extent : {video.width, video.height}) {
    // Even extents let the chroma planes be exactly half as wide and high. The upper bound keeps
    // the size of a frame within an int.
    input.require(extent > 0 && extent < 16384 && extent % 2 == 0,
                  "needs an even width and height below 16384");
  }
  return video;
}

// Reads up to the samples, and returns their length in bytes.
uint32_t read_wav_header(const Input& input, AudioSource& audio) {
  constexpr uint32_t kPcm = 1, kExtensible = 0xFFFE, kFormatBytes = 16, kExtensionBytes = 12;
  input.require(input.tag() == "RIFF", "is not a WAV file");
  input.skip(4);
  input.require(input.tag() == "WAVE", "is not a WAV file");
  for (;;) {
    const std::string chunk = input.tag();
    uint32_t size = input.number(4);
    if (chunk == "data") return size;
    if (chunk == "fmt " && size >= kFormatBytes) {
      uint32_t format = input.number(2);
      audio.channels = input.number(2);
      audio.sample_rate = input.number(4);
      input.skip(6);
      const uint32_t bits = input.number(2);
      // From here `size` counts what is left of the chunk, so that the skip at the end of the loop
      // lands on the next one. An extensible chunk of 40 bytes has 40 - 16 - 12 = 12 left.
      size -= kFormatBytes;
      if (format == kExtensible && size >= kExtensionBytes) {
        input.skip(8);
        format = input.number(4);  // the subformat's GUID begins with it
        size -= kExtensionBytes;
      }
      input.require(format == kPcm && bits == 16, "is not 16-bit PCM");
    }
    // Chunks are padded to an even length, so one of 5 bytes takes up 6. The sum is made in 64
    // bits because the largest size would wrap to 0.
    input.skip(uint64_t{size} + size % 2);
  }
}

struct Colour {
  int y, cb, cr;
};

// Runs from 0 up to `limit` and back.
int bounce(int position, int limit) { return std::abs((position + limit) % (2 * limit) - limit); }

Colour card_colour(int x, int y, int width, int height, int frame) {
  constexpr Colour kBars[] = {{180, 128, 128}, {162, 44, 142}, {131, 156, 44}, {112, 72, 58},
                              {84, 184, 198},  {65, 100, 212}, {35, 212, 114}};
  const int radius = height / 8;
  // The disc's centre stays at least one radius from each edge, so the disc bounces without
  // leaving the picture.
  const int dx = x - radius - bounce(5 * frame, width - 2 * radius);
  const int dy = y - radius - bounce(3 * frame, height - 2 * radius);
  const int depth = radius * radius - dx * dx - dy * dy;
  // `depth` is the squared radius at the centre and 0 at the rim, so luma falls from 230 to about
  // 110 and shades the disc like a ball.
  if (depth > 0) return {110 + 120 * depth / (radius * radius), 90, 170};
  if (y < height / 2) return kBars[x * std::size(kBars) / width];
  const int u = x + 2 * frame, v = y + frame;
  // Luma stays between 48 and 48 + 63 + 96 = 207, and Cb between 112 and 144, so both fit a byte.
  return {48 + (u ^ v) % 64 + bounce(u * v / 64, 96), 112 + bounce(u / 8, 32), 128};
}

}  // namespace

VideoSource open_y4m(const std::string& name) {
  const Input input(name);
  VideoSource video = read_y4m_header(input);
  video.read = [input, luma = size_t(video.width) * video.height](std::vector<uint8_t>& frame) {
    const std::string marker = input.line();
    if (marker.empty()) return false;
    input.require(marker.starts_with("FRAME"), "has a damaged frame");
    frame.resize(luma + luma / 2);
    input.read(&frame[0], luma);
    // The file holds Cb before Cr, and reading Cb into the last quarter swaps them into the order
    // of YV12. At 720 by 480, Cb goes to offset 432,000 and Cr to 345,600.
    input.read(&frame[luma + luma / 4], luma / 4);
    input.read(&frame[luma], luma / 4);
    return true;
  };
  return video;
}

AudioSource open_wav(const std::string& name) {
  // The data length of a WAV written as a stream: the samples go on to the end of the input.
  constexpr uint32_t kToTheEnd = 0xFFFFFFFF;
  constexpr size_t kAudioFrame = 1152;  // samples of each channel
  const Input input(name);
  AudioSource audio;
  const uint32_t bytes = read_wav_header(input, audio);
  const bool to_the_end = bytes == kToTheEnd;
  size_t left = to_the_end ? SIZE_MAX : bytes / sizeof(int16_t);
  input.require(audio.channels == 1 || audio.channels == 2, "must be mono or stereo");
  input.require(
      audio.sample_rate == 32000 || audio.sample_rate == 44100 || audio.sample_rate == 48000,
      "must have 32000, 44100 or 48000 samples a second");
  const std::string too_short = "is shorter than one audio frame";
  // Checks the length the header claims, after the channel count is known not to be 0. A streamed
  // file passes here whatever its length and is checked when it ends.
  input.require(left / audio.channels >= kAudioFrame, too_short);
  // A cut is told at the next read, so that the samples before it are coded.
  audio.read = [input, left, to_the_end, too_short, taken = size_t{0}, cut = false,
                channels = audio.channels](size_t length) mutable {
    input.require(!cut, "ends too early");
    std::vector<int16_t> samples(std::min(length * channels, left));
    const size_t wanted = samples.size() * sizeof(int16_t);
    const size_t got = input.read_some(samples.data(), wanted);
    // Keeps only samples that are complete in every channel: 10 bytes of stereo give 10 / 4 * 2 =
    // 4 values.
    if (got < wanted) samples.resize(got / (sizeof(int16_t) * channels) * channels);
    cut = got < wanted && !to_the_end;
    // With nothing left to hand over, the cut is told now, because an empty result would pass for
    // a normal end.
    input.require(!cut || !samples.empty(), "ends too early");
    left -= samples.size();
    taken += samples.size();
    input.require(!samples.empty() || taken / channels >= kAudioFrame, too_short);
    return samples;
  };
  return audio;
}

VideoSource test_card(int width, int height, double frame_rate, int frames) {
  // The pixel aspect makes the whole picture 4:3 at any size: 1 at 640 by 480, and about 1.067 at
  // 720 by 576.
  VideoSource video = {width, height, frame_rate, 4.0 / 3 * height / width};
  video.read = [=, number = 0](std::vector<uint8_t>& frame) mutable {
    if (number == frames) return false;
    const int luma = width * height;
    frame.resize(luma + luma / 2);
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        const Colour colour = card_colour(x, y, width, height, number);
        // Four pixels share each chroma sample and write it in turn, so the bottom right one of
        // the four decides its colour.
        const int chroma = luma + y / 2 * (width / 2) + x / 2;
        frame[y * width + x] = colour.y;
        frame[chroma] = colour.cr;
        frame[chroma + luma / 4] = colour.cb;
      }
    }
    ++number;
    return true;
  };
  return video;
}

AudioSource test_tone(int sample_rate, int seconds) {
  AudioSource audio = {2, sample_rate};
  audio.read = [=, position = 0](size_t length) mutable {
    std::vector<int16_t> samples;
    // The position carries over from call to call, so the wave continues without a jump. The last
    // piece may be short, and the one after it is empty.
    for (; length > 0 && position < seconds * sample_rate; --length, ++position) {
      const double phase = 2 * std::numbers::pi * 440 * position / sample_rate;
      samples.insert(samples.end(), 2, static_cast<int16_t>(6000 * std::sin(phase)));
    }
    return samples;
  };
  return audio;
}
