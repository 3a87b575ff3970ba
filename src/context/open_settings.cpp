/*
 * Turns the host's modes, stream selection and settings record into a plan for opening a stream,
 * or into nothing when they cannot be used. The declared part of the record is copied first, and
 * the later steps read only that copy. A bad kind, input format, size or name is refused, while
 * many other values, such as the bit rate, are adjusted. Routing follows the host's request,
 * before the video and audio parameters are worked out.
 */
#include "context/open_settings.h"

#include <algorithm>
#include <cstring>

#include "context/presets.h"

namespace mivu {
namespace {

// Fields that the host has not declared whole come out as 0. Only the user data's length may be cut
// short, down to its low half.
OpenSettings declared_part_of(const OpenSettings* host_record) {
  constexpr size_t kSizeWithUserData = offsetof(OpenSettings, user_data_length) + sizeof(uint16_t);
  const size_t declared = std::min<size_t>(host_record->size, sizeof(OpenSettings));
  // A shorter record is cut to whole 4-byte fields and ends before the user data pointer, so a
  // pointer never comes without its length. A declared size of 23 gives at most 20 bytes.
  const size_t whole_fields =
      std::min(declared - declared % sizeof(uint32_t), offsetof(OpenSettings, user_data));
  OpenSettings settings = {};
  std::memcpy(&settings, host_record, declared >= kSizeWithUserData ? declared : whole_fields);
  return settings;
}

std::optional<std::u16string_view> base_name_of(const StreamSelection* streams) {
  // The bound is inclusive, so a name of the full length passes if its terminator follows. The
  // view points into the host's selection and is good only as long as that is.
  for (size_t length = 0; length <= MIVU_MAX_NAME_LENGTH; ++length) {
    if (streams->base_name[length] == 0) return std::u16string_view(streams->base_name, length);
  }
  return std::nullopt;
}

bool can_code_video(const OpenSettings& settings) {
  // Has to come before the casts to StreamKind and InputFormat, here and in copy_video_settings,
  // which rely on the range.
  if (settings.stream_kind > MIVU_KIND_DVD || settings.input_format > MIVU_INPUT_YUY2_ALT) {
    return false;
  }
  const Size limit = is_mpeg2(StreamKind(settings.stream_kind)) ? kMaxMpeg2Size : kMaxMpeg1Size;
  return settings.input_width >= 1 && settings.input_width <= limit.width &&
         settings.input_height >= 1 && settings.input_height <= limit.height;
}

// The low 12 bits of a size may not all be 0 (ISO/IEC 13818-2, 6.3.3). And up to 2800 lines there
// are slice start codes for only 175 rows, which the padding of an interlaced picture can exceed.
bool fits_syntax(const VideoParams& params) {
  constexpr int kSizeValues = 1 << 12;
  const auto [width, height] = params.coded_size;
  // An interlaced picture of 2800 lines is padded to 2816, which makes 176 rows.
  const bool lacks_start_code =
      height <= kMaxMpeg1Size.height && picture_geometry(params).height() > kMaxMpeg1Size.height;
  return width % kSizeValues != 0 && height % kSizeValues != 0 && !lacks_start_code;
}

VideoParams copy_video_settings(const OpenSettings& settings) {
  VideoParams params;
  params.kind = StreamKind(settings.stream_kind);
  params.input_format = InputFormat(settings.input_format);
  params.input_size = {settings.input_width, settings.input_height};
  params.display_size = {settings.display_width, settings.display_height};
  params.total_frames = settings.total_frames;
  params.gop_length = settings.gop_length;
  params.reference_distance = settings.reference_distance;
  params.closed_gop = settings.closed_gop > 0;
  params.bit_rate = settings.bit_rate;
  params.maximum_rate = settings.maximum_rate;
  params.average_rate = settings.average_rate;
  // Variable rate is dropped for the MPEG-1 kinds.
  params.vbr = settings.vbr != 0 && is_mpeg2(params.kind);
  params.aspect_ratio_information = settings.aspect_ratio;
  params.frame_rate_code = settings.frame_rate_code;
  params.level = settings.level;
  params.video_format = settings.video_format;
  params.progressive_sequence = params.progressive_frame = settings.progressive != 0;
  params.top_field_first = settings.top_field_first != 0;
  // The bytes are copied, so the plan does not depend on the host's buffer afterwards. An
  // undeclared pointer is null here and gives no user data.
  if (const auto* user_data = static_cast<const uint8_t*>(settings.user_data)) {
    const int length = std::clamp<int>(settings.user_data_length, 0, MIVU_MAX_USER_DATA);
    params.user_data.assign(user_data, user_data + length);
  }
  return params;
}

// By the host's own reference distance. check_video_params fits it to the final one.
void fit_closed_gop(VideoParams& params) {
  if (!params.closed_gop || params.gop_length < 1) return;
  // Shortens the GOP to one picture plus whole groups of the reference distance: 15 with a
  // distance of 3 becomes 13. The maximum keeps a distance of 0 from dividing by zero.
  params.gop_length -= (params.gop_length - 1) % std::max(params.reference_distance, 1);
}

int chosen_extent(uint32_t wish, int input) {
  // Compared unsigned, so a huge wish falls back to the input's extent instead of turning
  // negative.
  return wish != 0 && wish <= static_cast<uint32_t>(input) ? static_cast<int>(wish) : input;
}

void choose_coded_size(VideoParams& params, FrameSize wish) {
  constexpr int kWidestSif = 360;
  params.coded_size = {chosen_extent(wish.width, params.input_size.width),
                       chosen_extent(wish.height, params.input_size.height)};
  const bool has_sif = params.kind == StreamKind::video_cd || params.kind == StreamKind::dvd;
  if (has_sif && params.coded_size.width <= kWidestSif) params.coded_size.width = kSifWidth;
}

// In units of kVbvUnit: a little over a third of a second's bits.
int vbv_size_for(int bit_rate, int level) {
  // Both steps round down: 4000000 bits a second give 177 and then 88, before the limits. The
  // smallest size is applied last and so wins over the caps of the levels.
  int size = static_cast<int>(bit_rate * (1.0 / 90000) * 3.99993896484375) / 2;
  if (level == MIVU_LEVEL_MAIN) size = std::min(size, kMainLevelVbvSize);
  if (level == MIVU_LEVEL_HIGH) size = std::min(size, kHighLevelVbvSize);
  return std::max(size, kSmallestVbvSize);
}

void derive_rates(VideoParams& params) {
  constexpr int kLowestRate = 900'000, kSpecialLowRate = 540'000, kMaxPeakFactor = 4;
  // Looks at the rates as the host gave them, before the lines below change any.
  for (const int rate : {params.bit_rate, params.average_rate, params.maximum_rate}) {
    if (rate == kMaxMpeg1Rate) params.closed_gop = true;
  }
  // 600000 is raised to 900000, but exactly 540000 is let through.
  if (params.bit_rate != kSpecialLowRate) params.bit_rate = std::max(params.bit_rate, kLowestRate);
  if (params.vbr) {
    const int64_t rate = params.bit_rate;
    // With a bit rate of 2000000, a maximum of 0 becomes 2000000 and one of 10000000 becomes
    // 8000000. The 64-bit rate keeps the factor of 4 from overflowing.
    params.maximum_rate = std::clamp<int64_t>(params.maximum_rate, rate, kMaxPeakFactor * rate);
  }
  params.vbv_buffer_size =
      vbv_size_for(params.vbr ? params.maximum_rate : params.bit_rate, params.level);
}

VideoParams plan_video(const HostModes& modes, const OpenSettings& settings) {
  VideoParams params = copy_video_settings(settings);
  const FrameSize wish = modes.frame_size;
  fit_closed_gop(params);
  choose_coded_size(params, wish);
  derive_rates(params);
  select_preset(params);
  // Has to follow select_preset, so that a live stream ends up with the host's own ratio whatever
  // the preset chose.
  if (modes.extended_mode & MIVU_EX_LIVE) params.aspect_ratio_information = settings.aspect_ratio;
  check_video_params(params, modes.extended_mode & MIVU_EX_UNCHECKED_ASPECT);
  // Compares the wish with the final, padded width, so it comes after the checks. A wish of 700
  // against a padded 704 sets it; a wish with only one extent does not.
  params.narrow = wish.width != 0 && wish.height != 0 &&
                  wish.width != static_cast<uint32_t>(picture_geometry(params).width());
  return params;
}

void plan_audio(StreamPlan& plan, const OpenSettings& settings) {
  AudioParams params = {.audio_mode = settings.audio_mode,
                        .audio_bitrate_index = settings.audio_bitrate_index,
                        .audio_sample_rate = settings.audio_sample_rate};
  // Kept apart because fix_audio_params may change its argument. If that fails, the plan has the
  // wish but no audio, and the open can still go on.
  plan.audio_wish = params;
  if (fix_audio_params(params)) plan.audio = params;
}

// This goes by what the host asked for: video whose audio is then switched off is still
// multiplexed.
void route_output(StreamPlan& plan, const HostModes& modes, bool video, bool audio) {
  const bool forced = modes.extended_mode & MIVU_EX_FORCE_MULTIPLEX;
  const bool asked = (video && audio) || forced;
  // A lone stream goes to the program's name. With forced multiplexing the names stay separate,
  // even for audio alone in a file, which is not multiplexed.
  if (!asked) plan.names.video = plan.names.audio = plan.names.program;
  // Only video drives the multiplexer of a file.
  plan.multiplex = asked && (plan.output_mode == OutputMode::packs ||
                             (plan.output_mode == OutputMode::file && video));
}

}  // namespace

std::optional<StreamPlan> parse_open_settings(const HostModes& modes,
                                              const StreamSelection* streams,
                                              const OpenSettings* host_settings) {
  // Read once, since another thread may use the atomic: the value checked is then the one that is
  // cast.
  const uint32_t output_mode = modes.output_mode;
  const OpenSettings settings = declared_part_of(host_settings);
  const std::optional<std::u16string_view> base_name = base_name_of(streams);
  if (settings.size < MIVU_MIN_SETTINGS_SIZE || output_mode > MIVU_OUTPUT_RECORDS || !base_name ||
      (streams->video_wanted && !can_code_video(settings))) {
    return std::nullopt;
  }

  StreamPlan plan = {.output_mode = OutputMode(output_mode),
                     .names = derive_output_names(*base_name),
                     .frame_rate_code = settings.frame_rate_code};
  route_output(plan, modes, streams->video_wanted, streams->audio_wanted);
  if (streams->video_wanted) {
    plan.video = plan_video(modes, settings);
    // Judges the final coded size, which the host's wish and the planning may have altered.
    if (!fits_syntax(*plan.video)) return std::nullopt;
    // Planning may have changed the code, so the plan follows the video. Audio alone keeps the
    // host's.
    plan.frame_rate_code = plan.video->frame_rate_code;
  }
  if (streams->audio_wanted) plan_audio(plan, settings);
  return plan;
}

}  // namespace mivu
