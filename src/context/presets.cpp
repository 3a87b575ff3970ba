/*
 * Fits video parameters to the kind of stream, from a few colour fields for plain MPEG-1 and
 * MPEG-2 up to picture size and rate for the disc kinds. The one entry point reads the television
 * system once and passes it down as a flag, because the disc presets overwrite the field it came
 * from. What a preset does not assign keeps the caller's value. User data is appended to, so a
 * second call with the same parameters can add the name twice.
 */
#include "context/presets.h"

#include <algorithm>
#include <string>

namespace mivu {
namespace {

// The name follows the caller's own bytes, without a terminating null: "MPEG-2 DVD" and " NTSC"
// add 15 bytes.
void append_format_name(VideoParams& params, std::string name, bool pal) {
  name += pal ? " PAL" : " NTSC";
  std::vector<uint8_t>& user_data = params.user_data;
  user_data.insert(user_data.end(), name.begin(), name.end());
  // The minimum lets this only shorten, never pad. What goes beyond the limit is lost from the
  // end, so the name is cut first.
  user_data.resize(std::min<size_t>(user_data.size(), MIVU_MAX_USER_DATA));
}

// Only primaries and transfer follow the television system; the matrix is the same for both.
void set_colours(VideoParams& params, bool pal) {
  params.colour_primaries = params.transfer_characteristics =
      pal ? kColourSystemBG : kColourSystemM;
  params.matrix_coefficients = kColourSystemBG;
}

void set_disc_defaults(VideoParams& params, bool pal) {
  // Whatever was not PAL arrives with the flag false, so a disc stream of another format becomes
  // NTSC here.
  params.video_format = pal ? MIVU_VIDEO_FORMAT_PAL : MIVU_VIDEO_FORMAT_NTSC;
  params.reference_distance = kMaxReferenceDistance;
  params.level = MIVU_LEVEL_MAIN;
}

void set_preset_mpeg1(VideoParams& params, bool pal) {
  append_format_name(params, "Korvane MPEG-1", pal);
  set_colours(params, true);
  params.level = MIVU_LEVEL_MAIN;
}

void set_preset_vcd(VideoParams& params, bool pal) {
  constexpr int kPalAspect = 8, kNtscAspect = 12;
  constexpr int kLowestRate = 1'100'000, kUsualRate = 1'150'000, kHighestRate = 1'151'929;
  append_format_name(params, "Korvane MPEG-1 VideoCD", pal);
  set_colours(params, pal);
  set_disc_defaults(params, pal);
  params.constrained_parameters_flag = true;
  params.aspect_ratio_information = pal ? kPalAspect : kNtscAspect;
  params.display_size = {kSifWidth, pal ? 288 : 240};
  // Only the coded width is forced; the coded height stays as the caller set it.
  params.coded_size.width = kSifWidth;
  // A rate outside the bounds is not moved to the nearest one but replaced by the usual rate:
  // 2,000,000 becomes 1,150,000, while 1,120,000 stays.
  if (params.bit_rate < kLowestRate || params.bit_rate > kHighestRate) params.bit_rate = kUsualRate;
  params.vbv_buffer_size = kSmallestVbvSize;
}

void set_preset_mpeg2(VideoParams& params, bool pal) {
  append_format_name(params, "Korvane MPEG-2", pal);
  set_colours(params, pal);
}

void set_preset_svcd(VideoParams& params, bool pal) {
  if (!params.user_data.empty()) params.user_data[0] = 0;
  set_colours(params, pal);
  set_disc_defaults(params, pal);
  // The only preset that forces the frame rate, and with it the full picture size, coded and
  // displayed alike.
  params.frame_rate_code = pal ? MIVU_FPS_25 : MIVU_FPS_29_97;
  params.coded_size = params.display_size = {480, pal ? 576 : 480};
}

void set_preset_dvd(VideoParams& params, bool pal) {
  append_format_name(params, "MPEG-2 DVD", pal);
  set_colours(params, pal);
  set_disc_defaults(params, pal);
}

}  // namespace

void select_preset(VideoParams& params) {
  const bool pal = params.video_format == MIVU_VIDEO_FORMAT_PAL;
  params.intra_dc_precision = 1;  // nine bits, where the syntax allows more than eight
  switch (params.kind) {
    case StreamKind::mpeg1: return set_preset_mpeg1(params, pal);
    case StreamKind::video_cd: return set_preset_vcd(params, pal);
    case StreamKind::mpeg2: return set_preset_mpeg2(params, pal);
    case StreamKind::svcd: return set_preset_svcd(params, pal);
    case StreamKind::dvd: return set_preset_dvd(params, pal);
  }
}

}  // namespace mivu
