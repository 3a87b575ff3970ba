#pragma once

#include <cstdint>

#include "stream/access_unit.h"
#include "stream/bit_writer.h"
#include "video/video_params.h"

// The headers of ISO/IEC 11172-2 and 13818-2. Each writer aligns and makes its own room.

namespace mivu {

struct PictureHeader {
  PictureType picture_coding_type = PictureType::none;
  int temporal_reference = 0;
  int vbv_delay = 0;
  FCode forward_f_code;
  FCode backward_f_code;
};

// The rate that the stream announces is the maximum when it is variable.
void put_sequence_header(BitWriter& writer, const VideoParams& params);
void put_sequence_extension(BitWriter& writer, const VideoParams& params);
void put_sequence_display_extension(BitWriter& writer, const VideoParams& params);
void put_user_data(BitWriter& writer, const VideoParams& params);
void put_gop_header(BitWriter& writer, const VideoParams& params, int64_t first_frame);
void put_picture_header(BitWriter& writer, const VideoParams& params, const PictureHeader& picture);
void put_picture_coding_extension(BitWriter& writer, const VideoParams& params,
                                  const PictureHeader& picture);
void put_slice_header(BitWriter& writer, const VideoParams& params, int mb_row, int q_code);

// Pads a short stream with zero bytes before its end code.
void put_sequence_end(BitWriter& writer);

// Counts whole frames at the rounded rate, and drops none.
uint32_t compute_time_code(int frame_rate_code, int64_t frame_number);

// A sequence header and extension for the host, with the nominal bit rate. Returns their length.
uint32_t build_sequence_header(const VideoParams& params, uint8_t* buffer);

}  // namespace mivu
