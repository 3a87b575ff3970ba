#pragma once

#include <cstdint>

#include "stream/stream_info.h"
#include "stream/stream_kind.h"

namespace mivu {

// What a stream kind fixes.
struct MuxParameters {
  StreamKind mux_format = StreamKind::mpeg1;
  uint32_t start_delay_ms = 0;  // added to every stamp, for the decoder's buffers to fill
  uint32_t pack_size = 0;
  uint32_t audio_buffer_kb = 4;
  uint32_t video_buffer_kb = 0;    // 0: it follows from the video's rate
  uint32_t fixed_mux_rate = 0;     // in 50 bytes a second; 0: it follows from the streams' rates
  bool repeat_seq_header = false;  // every I picture begins a pack, behind a sequence header
  bool repeat_std_fields = false;  // every packet gives the size of the decoder's buffer
  bool clocks_locked = false;      // system_audio_lock_flag and system_video_lock_flag
};

MuxParameters set_mux_preset(StreamKind kind);

// What follows from the parameters and the streams.
struct MuxLayout {
  uint32_t video_payload = 0;  // stream bytes in a full packet
  uint32_t audio_payload = 0;
  uint32_t video_buffer_bytes = 0;
  uint32_t audio_buffer_bytes = 0;
  uint32_t mux_rate = 0;  // in 50 bytes a second
  double pack_time = 0;   // ticks
  double audio_frame_time = 0;
};

// A stream that is not multiplexed has no record. Any rate or VBV size gives a layout that the
// headers can express and that lets every packet through.
MuxLayout derive_mux_layout(const MuxParameters& parameters, const VideoStreamInfo* video,
                            const AudioStreamInfo* audio, int level, int vbv_buffer_size);

// Zero bytes that complete the sector of a VideoCD audio pack.
inline constexpr uint32_t kVideoCdAudioFill = 20;

}  // namespace mivu
