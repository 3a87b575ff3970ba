#pragma once

#include "context/mpeg_context.h"

// The calls that bring stamps and data. Each fails when its input was not taken or output was lost,
// and most print a text when the context is not ready or an argument is bad.

namespace mivu {

[[nodiscard]] bool set_video_pts(MPEGContext& context, int64_t stamp);
[[nodiscard]] bool set_audio_pts(MPEGContext& context, int64_t stamp);
[[nodiscard]] bool set_lpcm_pts(MPEGContext& context, int64_t stamp);

[[nodiscard]] bool compress_video_frame(MPEGContext& context, const uint8_t* frame);
[[nodiscard]] bool push_audio_frame(MPEGContext& context, const AudioInput& input);
[[nodiscard]] bool push_lpcm_packet(MPEGContext& context, std::span<const uint8_t> pcm);
[[nodiscard]] bool push_ac3_frame(MPEGContext& context, const int16_t* samples);

}  // namespace mivu
