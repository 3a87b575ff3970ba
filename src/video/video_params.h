#pragma once

#include <cstdint>
#include <vector>

#include "motion/motion_range.h"
#include "picture/picture.h"
#include "stream/stream_kind.h"
#include "video/kernels/quant_matrices.h"

namespace mivu {

enum class InputFormat {
  rgb24 = MIVU_INPUT_RGB24,
  rgb32 = MIVU_INPUT_RGB32,
  yv12 = MIVU_INPUT_YV12,
  uyvy = MIVU_INPUT_UYVY,
  yuy2 = MIVU_INPUT_YUY2,
  yuy2_alt = MIVU_INPUT_YUY2_ALT,
};

struct Size {
  int width = 0;
  int height = 0;
};

inline constexpr int kMaxReferenceDistance = 3;

// The width of VideoCD, and of DVD at half resolution.
inline constexpr int kSifWidth = 352;

// The largest pictures that the two syntaxes can describe.
inline constexpr Size kMaxMpeg1Size = {4095, 2800};
inline constexpr Size kMaxMpeg2Size = {16383, 16383};

// The most that the 18 bits of MPEG-1's bit_rate can say, in bit/s.
inline constexpr int kMaxMpeg1Rate = 104'857'200;

// Codes of the colour description (ISO/IEC 13818-2, 6.3.6): ITU-R BT.470 systems M, and B and G.
inline constexpr int kColourSystemM = 4;
inline constexpr int kColourSystemBG = 5;

// vbv_buffer_size counts in these bits.
inline constexpr int kVbvUnit = 16384;
inline constexpr int kSmallestVbvSize = 20;
inline constexpr int kMainLevelVbvSize = 112;
inline constexpr int kHighLevelVbvSize = 597;

// All that stays the same throughout a video sequence. Names without a comment are those of ISO/IEC
// 13818-2.
struct VideoParams {
  StreamKind kind = StreamKind::mpeg1;
  InputFormat input_format = InputFormat::yv12;
  Size input_size;
  Size coded_size;
  Size display_size;
  bool narrow = false;   // reach a smaller width by dropping columns throughout, not at the right
  int total_frames = 0;  // below 1: not known

  int gop_length = 1;          // N
  int reference_distance = 1;  // M
  bool closed_gop = false;
  MotionRanges motion_ranges;

  int bit_rate = 0;  // bit/s, like the next two
  int maximum_rate = 0;
  int average_rate = 0;
  bool vbr = false;
  int vbv_buffer_size = 0;

  int aspect_ratio_information = 0;
  int frame_rate_code = 0;
  int level = 0;
  int video_format = 0;
  int colour_primaries = 0;
  int transfer_characteristics = 0;
  int matrix_coefficients = 0;
  int intra_dc_precision = 0;
  bool constrained_parameters_flag = false;
  bool progressive_sequence = true;
  bool progressive_frame = true;
  bool top_field_first = false;
  bool repeat_first_field = false;

  bool load_intra_quantiser_matrix = false;
  bool load_non_intra_quantiser_matrix = true;
  QuantMatrix intra_matrix = kIntraMatrix;
  QuantMatrix non_intra_matrix = kNonIntraMatrix;

  std::vector<uint8_t> user_data;
};

// Repairs every value that would make an invalid or a poor stream. The sizes must be valid already.
void check_video_params(VideoParams& params, bool keep_aspect);

PictureGeometry picture_geometry(const VideoParams& params);

// A rate in the units of 400 bit/s that headers carry, rounded up.
constexpr uint32_t rate400(int bit_rate) { return (static_cast<uint32_t>(bit_rate) + 399) / 400; }

}  // namespace mivu
