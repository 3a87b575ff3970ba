#include "support/video_decoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <string>

namespace mivu {
namespace {

// Each frame is a PGM image: the luma, and below it Cb and Cr side by side.
Image take_frame(std::span<const uint8_t>& output) {
  const std::string header(output.begin(), output.begin() + std::min<size_t>(output.size(), 32));
  int width = 0, rows = 0, header_length = 0;
  std::sscanf(header.c_str(), "P5 %d %d 255%n", &width, &rows, &header_length);
  const size_t length = header_length + 1 + width * rows;
  if (header_length == 0 || length > output.size()) {
    ADD_FAILURE() << "the decoder's output is cut short";
    output = {};
    return {};
  }

  Image image(width, rows * 2 / 3);
  const uint8_t* samples = output.data() + header_length + 1;
  const auto take = [&](uint8_t* destination, size_t count) {
    std::copy_n(samples, count, destination);
    samples += count;
  };
  take(image.y.samples.data(), image.y.samples.size());
  for (int row = 0; row < image.cb.height; ++row) {
    take(&image.cb.at(0, row), width / 2);
    take(&image.cr.at(0, row), width / 2);
  }
  output = output.subspan(length);
  return image;
}

Bytes run_decoder(std::span<const uint8_t> stream, const std::string& options) {
  const ScratchDirectory scratch;
  write_file(scratch / "stream", stream);
  // Without its accelerations the decoder has the exact transform and prediction.
  return run_command("(mpeg2dec -c \"" + (scratch / "stream").string() + "\" " + options + ')');
}

std::vector<Image> decode(std::span<const uint8_t> stream, const std::string& options) {
  const Bytes bytes = run_decoder(stream, "-o pgmpipe " + options + " 2> /dev/null");
  std::vector<Image> frames;
  for (std::span<const uint8_t> output = bytes; !output.empty();) {
    frames.push_back(take_frame(output));
  }
  return frames;
}

}  // namespace

std::vector<Image> decode_video(std::span<const uint8_t> stream) { return decode(stream, ""); }

std::vector<Image> decode_program_video(std::span<const uint8_t> stream) {
  return decode(stream, "-s");
}

std::vector<std::string> describe_video(std::span<const uint8_t> stream) {
  const Bytes bytes = run_decoder(stream, "-v -o null 2>&1");
  std::istringstream report({bytes.begin(), bytes.end()});
  std::vector<std::string> lines;
  for (std::string line; std::getline(report, line);) {
    // Those that tell of the stream begin with their place in it.
    constexpr size_t kPlaceWidth = 9;
    const size_t kind = line.find_first_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ");
    if (kind == kPlaceWidth && !line.ends_with("SLICE")) lines.push_back(line.substr(kind));
  }
  return lines;
}

}  // namespace mivu
