#pragma once

#include <optional>

#include "audio/audio_encoder.h"
#include "context/host_modes.h"
#include "context/output_names.h"
#include "video/video_params.h"

namespace mivu {

// A stream as the host's settings and modes describe it, checked and repaired.
struct StreamPlan {
  OutputMode output_mode = OutputMode::file;
  OutputNames names;
  bool multiplex = false;
  int frame_rate_code = 0;  // the audio needs it even without video
  std::optional<VideoParams> video;
  std::optional<AudioParams> audio;
  std::optional<AudioParams> audio_wish;  // as it was asked for, even if Layer II lacks it
};

// Gives nothing for settings that cannot be coded. The records are read only as far as they go.
[[nodiscard]] std::optional<StreamPlan> parse_open_settings(const HostModes& modes,
                                                            const StreamSelection* streams,
                                                            const OpenSettings* settings);

}  // namespace mivu
