#pragma once

#include <span>
#include <string>
#include <vector>

#include "support/files.h"

// Reads the headers of a video elementary stream, by ISO/IEC 13818-2 alone.

namespace mivu {

// What stands before the first slice. Fields of a header that is not there stay -1.
struct SequenceFields {
  int width = -1, height = -1, aspect = -1, frame_rate_code = -1;
  int bit_rate = -1;  // bit/s
  int vbv_size = -1, constrained = -1;
  int profile_and_level = -1, progressive = -1;
  int video_format = -1, primaries = -1, transfer = -1, matrix = -1;
  int closed_gop = -1;
  int dc_precision = -1, top_field_first = -1;
  std::string user_data;
};

struct PictureFields {
  size_t start = 0;  // of the picture start code
  size_t end = 0;    // where the next picture's first header starts
  char type = 0;     // 'I', 'P' or 'B'
  int number = 0;    // in display order, by the GOP's time code and temporal_reference
  int vbv_delay = 0;
};

struct VideoSyntax {
  explicit VideoSyntax(std::span<const uint8_t> stream);

  // Like "I0 P3 B1 B2".
  std::string coding_order() const;

  SequenceFields sequence;
  std::vector<PictureFields> pictures;
  bool ends = false;  // with a sequence end code
};

}  // namespace mivu
