/*
 * Brings the parameters of a video sequence into a state that can be coded, by changing them in
 * place and reporting nothing. check_video_params runs the single checks in a fixed order, because
 * later ones read what earlier ones have settled: the syntax check relies on the frame rate code
 * that the display check repaired and on the progressive flags that the rate check may have set.
 * picture_geometry is meant for parameters that have been through this, as its row count depends
 * on progressive_sequence.
 */
#include "video/video_params.h"

#include <algorithm>

namespace mivu {
namespace {

// Both bounds are allowed values. An outsider gets the replacement, not the nearer bound.
void replace_if_outside(int& value, int low, int high, int replacement) {
  if (value < low || value > high) value = replacement;
}

// MPEG-1 has 10 bits for this size, hence 1023 at most. MPEG-2 gets at least the main level's
// size, except for SVCD, whose value is left as it came.
void check_vbv_size(VideoParams& params) {
  constexpr int kMaxMpeg1VbvSize = 1023;
  if (!is_mpeg2(params.kind)) {
    params.vbv_buffer_size = std::min(params.vbv_buffer_size, kMaxMpeg1VbvSize);
  } else if (params.kind != StreamKind::svcd) {
    params.vbv_buffer_size = std::max(params.vbv_buffer_size, kMainLevelVbvSize);
  }
}

void limit_dvd_rates(VideoParams& params) {
  constexpr int kMaxRate = 8'000'000;
  constexpr int kVbrRate = 5'333'332;
  params.bit_rate = std::min(params.bit_rate, kMaxRate);
  // Only a variable rate with too high a maximum goes further. An average above the limit as well
  // turns the stream into a constant one at the capped bit_rate; otherwise the maximum becomes
  // 8'000'000 and the average 5'333'332, whatever it was.
  if (!params.vbr || params.maximum_rate <= kMaxRate) return;
  if (params.average_rate > kMaxRate) {
    params.vbr = false;
  } else {
    params.maximum_rate = kMaxRate;
    params.average_rate = params.bit_rate = kVbrRate;
  }
}

void raise_rates_of_large_pictures(VideoParams& params) {
  constexpr int kLargeArea = 360 * 288;
  constexpr int kMinRate = 1'500'000;
  const auto [width, height] = params.input_size;
  // 352x288 is 101'376 pixels and stays below the bound of 103'680, while 720x576 lies above it. A
  // bit_rate of 0 or less is raised here too, so large pictures off CD never reach the default in
  // check_rates.
  if (width * height <= kLargeArea || params.bit_rate >= kMinRate) return;
  params.bit_rate = kMinRate;
  if (params.vbr) {
    params.average_rate = kMinRate;
    params.maximum_rate = std::max(params.maximum_rate, 2 * kMinRate);
  }
}

// So few rows are a single field, which is not interlaced and needs fewer bits.
void check_single_field_input(VideoParams& params) {
  constexpr int kTwoFieldRows = 400;
  constexpr Size kSmall = {kSifWidth, 360};
  constexpr int kMaxWideRate = 4'000'000;
  constexpr int kMaxSmallRate = 3'000'000;
  const auto [width, height] = params.input_size;
  if (height >= kTwoFieldRows) return;
  // Set here so that check_syntax, which runs later, can derive the remaining field flags from it.
  params.progressive_sequence = params.progressive_frame = true;
  params.top_field_first = false;
  // At 6'000'000 bit/s, 720x240 comes down to 4'000'000 and 352x240 to 3'000'000.
  if (params.bit_rate > kMaxWideRate && width > kSmall.width) {
    params.bit_rate = kMaxWideRate;
  } else if (params.bit_rate > kMaxSmallRate && height < kSmall.height) {
    params.bit_rate = kMaxSmallRate;
  }
}

void check_rates(VideoParams& params) {
  constexpr int kDefaultRate = 1'200'000;
  constexpr int kMpeg1FallbackRate = 10'000'000;
  // Comes first, so that the steps below leave the average and maximum of an MPEG-1 stream alone.
  if (!is_mpeg2(params.kind)) params.vbr = false;
  if (params.kind == StreamKind::dvd) limit_dvd_rates(params);
  // A CD has no room for more, whatever the picture's size.
  const bool on_cd = params.kind == StreamKind::video_cd || params.kind == StreamKind::svcd;
  if (!on_cd) raise_rates_of_large_pictures(params);
  check_single_field_input(params);
  if (params.bit_rate <= 0) params.bit_rate = kDefaultRate;
  if (!is_mpeg2(params.kind) && params.bit_rate > kMaxMpeg1Rate) {
    params.bit_rate = kMpeg1FallbackRate;
  }
  // Last, because it copies the bit rate that all the steps above have settled.
  if (params.average_rate <= 0) params.average_rate = params.bit_rate;
}

// A GOP is whole groups of an anchor and its B pictures, and a closed one has its I picture
// besides.
void check_gop(VideoParams& params) {
  const int lone_pictures = params.closed_gop ? 1 : 0;
  const int grouped = std::max(params.gop_length, 1) - lone_pictures;
  // The distance may not exceed the pictures there are to group. A closed GOP of 15 with M at 3
  // has 14 to group, of which 12 fill whole groups, so gop_length becomes 13; an open one keeps
  // 15. A length of 0 or less ends as 1 with M at 1.
  params.reference_distance =
      std::clamp(params.reference_distance, 1, std::clamp(grouped, 1, kMaxReferenceDistance));
  params.gop_length = lone_pictures + grouped - grouped % params.reference_distance;
}

void check_colour_code(int& code, int replacement) {
  // 0 is forbidden in these fields, and 3 is reserved within the range that is otherwise valid.
  constexpr int kReserved = 3;
  if (code < 1 || code > 7 || code == kReserved) code = replacement;
}

void check_display(VideoParams& params, bool keep_aspect) {
  // Repaired first, since the default video format depends on whether the rate is 25.
  if (!is_frame_rate_code(params.frame_rate_code)) params.frame_rate_code = MIVU_FPS_25;
  const bool pal = params.frame_rate_code == MIVU_FPS_25;
  replace_if_outside(params.video_format, 0, 4,
                     pal ? MIVU_VIDEO_FORMAT_PAL : MIVU_VIDEO_FORMAT_NTSC);
  // MPEG-2 knows 4 aspect codes and MPEG-1 has 14. With keep_aspect even a value outside them
  // stays.
  if (!keep_aspect && is_mpeg2(params.kind)) {
    replace_if_outside(params.aspect_ratio_information, 1, 4, MIVU_ASPECT_4_3);
  } else if (!keep_aspect) {
    replace_if_outside(params.aspect_ratio_information, 1, 14, MIVU_ASPECT_SQUARE);
  }
  check_colour_code(params.colour_primaries, kColourSystemBG);
  check_colour_code(params.transfer_characteristics, kColourSystemM);
  check_colour_code(params.matrix_coefficients, kColourSystemBG);
  // A display size of 0 is within the range and is kept.
  replace_if_outside(params.display_size.width, 0, kMaxMpeg2Size.width, params.coded_size.width);
  replace_if_outside(params.display_size.height, 0, kMaxMpeg2Size.height, params.coded_size.height);
}

// ISO/IEC 11172-2, 2.4.3.2
bool meets_constrained_parameters(const VideoParams& params) {
  const auto [width, height] = params.input_size;
  const int macroblocks = PictureGeometry::covering(width, height).macroblocks();
  const double rate = frame_rate(params.frame_rate_code);
  const auto fits = [](const MotionRangeEntry& entry) {
    return std::max({entry.forward.f_code.horizontal, entry.forward.f_code.vertical,
                     entry.backward.f_code.horizontal, entry.backward.f_code.vertical}) <= 4;
  };
  // 352x288 is 396 macroblocks and just fits at 25 frames/s, as do the 330 of 352x240 at 30.
  // 352x288 at 30 fails on the macroblock rate.
  return width <= 768 && height <= 576 && macroblocks <= 396 && macroblocks * rate <= 396 * 25 &&
         rate <= 30 && std::all_of(params.motion_ranges.begin(), params.motion_ranges.end(), fits);
}

void check_syntax(VideoParams& params) {
  replace_if_outside(params.intra_dc_precision, 0, 3, 1);
  // The flag is only ever taken away here; a stream that would qualify does not gain it.
  if (is_mpeg2(params.kind) || !meets_constrained_parameters(params)) {
    params.constrained_parameters_flag = false;
  }
  // Overrides the precision chosen above, and making the sequence progressive lets the rules below
  // clear the field flags.
  if (!is_mpeg2(params.kind)) {
    params.progressive_sequence = true;
    params.intra_dc_precision = 0;
  }
  // ISO/IEC 13818-2, 6.3.10
  if (params.progressive_sequence) params.progressive_frame = true;
  if (!params.progressive_frame) params.repeat_first_field = false;
  // In a progressive sequence the two flags together say how often a frame is shown, and
  // top_field_first without repeat_first_field is not allowed.
  if (params.progressive_sequence && !params.repeat_first_field) params.top_field_first = false;
}

// Lowers a search range to what its f_code can express: 7 for an f_code of 1, 63 for 4. A smaller
// range stays.
void limit_to_f_code(MotionRange& motion) {
  motion.range.x = std::min(motion.range.x, (4 << motion.f_code.horizontal) - 1);
  motion.range.y = std::min(motion.range.y, (4 << motion.f_code.vertical) - 1);
}

}  // namespace

void check_video_params(VideoParams& params, bool keep_aspect) {
  check_vbv_size(params);
  check_rates(params);
  check_gop(params);
  check_display(params, keep_aspect);
  check_syntax(params);
  for (MotionRangeEntry& entry : params.motion_ranges) {
    limit_to_f_code(entry.forward);
    limit_to_f_code(entry.backward);
  }
}

PictureGeometry picture_geometry(const VideoParams& params) {
  auto geometry = PictureGeometry::covering(params.coded_size.width, params.coded_size.height);
  // Each field of an interlaced sequence is whole macroblocks (ISO/IEC 13818-2, 6.3.3).
  if (!params.progressive_sequence) geometry.rows += geometry.rows % 2;
  return geometry;
}

}  // namespace mivu
