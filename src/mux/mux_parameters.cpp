/*
 * Holds the parameters for each stream format and derives from them the layout of a particular
 * program. A preset is chosen first, and the caller then passes it on with descriptions of the
 * streams present. A buffer size or mux rate of zero in the parameters means that it is computed
 * from the streams; any other value is used as given. Pack payloads, buffer sizes and the mux rate
 * come first, because the time between packs depends on the rate.
 */
#include "mux/mux_parameters.h"

#include <algorithm>

#include "mux/pack_syntax.h"
#include "stream/timecode.h"

namespace mivu {
namespace {

// Indexed by StreamKind, so the entries must stay in the order of its values.
constexpr MuxParameters kPresets[] = {
    {.mux_format = StreamKind::mpeg1,
     .start_delay_ms = 180,
     .pack_size = 2324,
     .clocks_locked = true},
    {.mux_format = StreamKind::video_cd,
     .start_delay_ms = 344,
     .pack_size = 2324,
     .video_buffer_kb = 46,
     .fixed_mux_rate = 3528,
     .repeat_std_fields = true,
     .clocks_locked = true},
    {.mux_format = StreamKind::mpeg2, .start_delay_ms = 180, .pack_size = 2048},
    {.mux_format = StreamKind::svcd,
     .start_delay_ms = 180,
     .pack_size = 2324,
     .video_buffer_kb = 230,
     .fixed_mux_rate = 6972,
     .repeat_seq_header = true,
     .repeat_std_fields = true,
     .clocks_locked = true},
    {.mux_format = StreamKind::dvd,
     .start_delay_ms = 180,
     .pack_size = 2048,
     .video_buffer_kb = 232,
     .fixed_mux_rate = 25200,
     .repeat_seq_header = true},
};

constexpr int64_t kRateUnit = 50;  // bytes a second, of mux_rate and of rate400 alike
// The largest value that 22 bits can hold.
constexpr int64_t kMaxMuxRate = (1 << 22) - 1;
constexpr int64_t kMinVideoBufferKb = 3;  // a packet and the schedule's reserve
constexpr int64_t kMaxVideoBufferKb = (1 << 13) - 1;

// Rounds up for dividends of zero or more: 7 by 2 gives 4.
int64_t divide_up(int64_t dividend, int64_t divisor) { return (dividend + divisor - 1) / divisor; }

// Levels other than main and high add nothing. At main level a VBV size of 112 gives 123 up to a
// rate of 3000, and 113 above it.
int64_t vbv_allowance_kb(uint32_t rate400, int level, int64_t vbv_buffer_size) {
  if (level != MIVU_LEVEL_MAIN && level != MIVU_LEVEL_HIGH) return 0;
  const uint32_t low_rate400 = level == MIVU_LEVEL_MAIN ? 3000 : 16250;
  const int percent = rate400 <= low_rate400 ? 110 : 101;
  return vbv_buffer_size * percent / 100;
}

// At main level, a rate of 15000 and a VBV size of 112 give 200 + 113 = 313. The clamp keeps the
// result usable for very low and very high rates.
uint32_t video_buffer_kb(uint32_t rate400, int level, int vbv_buffer_size) {
  constexpr uint32_t kRate400PerKb = 75;  // a buffer holds about 0.27 s of the stream
  const int64_t kb = rate400 / kRate400PerKb + vbv_allowance_kb(rate400, level, vbv_buffer_size);
  return static_cast<uint32_t>(std::clamp(kb, kMinVideoBufferKb, kMaxVideoBufferKb));
}

// Bytes a second. MPEG-2 video gets a quarter more, which costs nothing as it is not padded.
int64_t stream_rate(StreamKind format, const VideoStreamInfo* video, const AudioStreamInfo* audio) {
  // A missing stream counts as zero. An audio rate of 224 kbit/s comes to 28000 bytes a second.
  const int64_t video_rate = video ? video->peak_rate400 * kRateUnit : 0;
  const int64_t audio_rate = audio ? kLayer2BitRates[audio->bitrate_index] * 1000 / 8 : 0;
  return (is_mpeg2(format) ? divide_up(video_rate * 5, 4) : video_rate) + audio_rate;
}

uint32_t computed_mux_rate(const MuxParameters& parameters, uint32_t pack_payload,
                           const VideoStreamInfo* video, const AudioStreamInfo* audio) {
  const int64_t pack_size = parameters.pack_size;
  const int64_t payload_rate = stream_rate(parameters.mux_format, video, audio);
  // Scales the payload up to whole packs, headers included. The floor of one pack a second keeps
  // the pack count in derive_mux_layout above zero.
  int64_t bytes = std::max(divide_up(payload_rate * pack_size, pack_payload), pack_size);

  // Only whole packs a second are sent. The video's peak rate has the margin for that, whereas
  // audio alone would fall ever further behind.
  if (!video) bytes = divide_up(bytes, pack_size) * pack_size;
  return static_cast<uint32_t>(std::min(divide_up(bytes, kRateUnit), kMaxMuxRate));
}

}  // namespace

MuxParameters set_mux_preset(StreamKind kind) {
  // Kinds beyond the table's last entry get the plain MPEG-2 preset.
  return kPresets[static_cast<int>(kind > StreamKind::dvd ? StreamKind::mpeg2 : kind)];
}

// Either stream may be null when it is absent.
MuxLayout derive_mux_layout(const MuxParameters& parameters, const VideoStreamInfo* video,
                            const AudioStreamInfo* audio, int level, int vbv_buffer_size) {
  const StreamKind format = parameters.mux_format;
  const uint32_t pack_size = parameters.pack_size;
  MuxLayout layout{
      .video_payload = pack_size - pack_overhead(format, kVideoStreamId),
      .audio_payload = pack_size - pack_overhead(format, kAudioStreamId),
      .video_buffer_bytes = parameters.video_buffer_kb * 1024,
      .audio_buffer_bytes = parameters.audio_buffer_kb * 1024,
      .mux_rate = parameters.fixed_mux_rate,
  };
  if (format == StreamKind::video_cd) layout.audio_payload -= kVideoCdAudioFill;
  // Without video, a size of zero stays zero.
  if (video && layout.video_buffer_bytes == 0) {
    layout.video_buffer_bytes = video_buffer_kb(video->rate400, level, vbv_buffer_size) * 1024;
  }
  if (layout.mux_rate == 0) {
    layout.mux_rate = computed_mux_rate(parameters, layout.video_payload, video, audio);
  }

  // The division drops the fraction: a rate of 3528 is 176400 bytes a second, which gives 75 packs
  // of 2324 bytes. The pack time is then an equal share of a second. A fixed rate must allow at
  // least one pack a second.
  const int64_t packs_per_second = layout.mux_rate * kRateUnit / pack_size;
  layout.pack_time = kTicksPerSecond / static_cast<double>(packs_per_second);
  if (audio) {
    // Starting from a double keeps the fraction of a tick, which would otherwise add up over many
    // frames.
    layout.audio_frame_time =
        double{kSamplesPerFrame} * kTicksPerSecond / kSamplingRates[audio->sampling_frequency];
  }
  return layout;
}

}  // namespace mivu
