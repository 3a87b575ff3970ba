#pragma once

#include <cstdint>
#include <optional>

#include "stream/elementary_stream.h"
#include "video/headers.h"

namespace mivu {

// Cuts the video stream into access units. A unit's size is known only when the next one begins.
// Positions are bytes from the start of the stream.
struct AccessUnitCutter {
  VideoStream& stream;
  const VideoParams& params;

  VideoAccessUnit current;
  uint64_t current_start = 0;
  std::optional<uint64_t> headers_start;  // of the headers before the coming picture
  int pictures_in_gop = 0;
};

// Call it just before the sequence header with which every GOP begins.
void mark_gop_headers(AccessUnitCutter& cutter);

// Call it just before a picture header. Closes the unit before, and opens this picture's.
void update_video_access_units(AccessUnitCutter& cutter, const PictureHeader& picture,
                               int64_t host_stamp);

// Call it behind the sequence end code.
void close_last_access_unit(AccessUnitCutter& cutter);

}  // namespace mivu
