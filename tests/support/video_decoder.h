#pragma once

#include <span>
#include <string>
#include <vector>

#include "support/clip.h"

namespace mivu {

// What mpeg2dec makes of a video elementary stream, or of a program stream: the frames in display
// order, padded to whole macroblocks.
std::vector<Image> decode_video(std::span<const uint8_t> stream);
std::vector<Image> decode_program_video(std::span<const uint8_t> stream);

// What it tells of the headers of an elementary stream, a line for each.
std::vector<std::string> describe_video(std::span<const uint8_t> stream);

}  // namespace mivu
