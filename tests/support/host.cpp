#include "support/host.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "stream/stream_kind.h"

namespace mivu {

OpenSettings usual_settings(uint32_t stream_kind, int width, int height) {
  OpenSettings settings = {};
  settings.size = sizeof settings;
  settings.stream_kind = stream_kind;
  settings.input_format = MIVU_INPUT_YV12;
  settings.input_width = width;
  settings.input_height = height;
  settings.frame_rate_code = MIVU_FPS_25;
  settings.video_format = MIVU_VIDEO_FORMAT_PAL;
  settings.level = MIVU_LEVEL_MAIN;
  settings.progressive = 1;
  settings.gop_length = 12;
  settings.reference_distance = 3;
  settings.bit_rate = 1'500'000;
  settings.audio_bitrate_index = MIVU_AUDIO_224_KBPS;
  settings.audio_sample_rate = 48000;
  return settings;
}

StreamSelection stream_selection(bool video, bool audio, const std::u16string& base_name) {
  StreamSelection streams = {video, audio, {}};
  base_name.copy(streams.base_name, std::size(streams.base_name));
  return streams;
}

bool Host::open(bool video, bool audio, const std::string& name) {
  const StreamSelection streams = stream_selection(video, audio, (directory / name).u16string());
  frames_pushed = 0;
  return MivuOpenEncoder(handle, &streams, &settings);
}

bool Host::set_output_mode(uint32_t mode) {
  stamps_per_second_ = mode == MIVU_OUTPUT_RECORDS ? 10'000'000 : MIVU_TICKS_PER_SECOND;
  return MivuSetOutputMode(handle, mode);
}

int64_t Host::stamp_of(int frame_number) const {
  return std::llround(frame_number * stamps_per_second_ / frame_rate(settings.frame_rate_code));
}

bool Host::push_image(const Image& image) {
  const int64_t stamp = stamp_of(frames_pushed++);
  return MivuSetVideoPTS(handle, MIVU_LOW_WORD(stamp), MIVU_HIGH_WORD(stamp)) &&
         MivuCompressVideoFrame(handle, host_frame(image, settings.input_format).data(), 0, 0);
}

bool Host::push_clip(int count) {
  while (count-- > 0) {
    if (!push_image(clip_image(settings.input_width, settings.input_height, frames_pushed))) {
      return false;
    }
  }
  return true;
}

bool Host::push_pcm(std::span<const uint8_t> pcm) {
  const AudioInput input = {.samples = pcm.data(),
                            .length = static_cast<uint32_t>(pcm.size()),
                            .sample_rate = settings.audio_sample_rate};
  return MivuCompressAudioFrame(handle, &input, 0);
}

Bytes encode_clip(const OpenSettings& settings, int frames) {
  Host host(settings);
  EXPECT_TRUE(host.open(true, false) && host.push_clip(frames) && host.finish());
  return host.output();
}

}  // namespace mivu
