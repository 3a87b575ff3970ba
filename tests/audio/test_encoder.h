/*
 * Feeds PCM to an audio encoder and keeps what it codes twice, as separate frames and as one run
 * of bytes. The encoder writes into the bit writer of its stream, and push empties that after each
 * frame, so that an entry of frames holds one frame and no more.
 */
#pragma once

#include <span>
#include <vector>

#include "audio/audio_encoder.h"
#include "support/files.h"

namespace mivu {

// One path for each form of the audio kernels that this processor can run.
inline std::vector<ProcessorPath> audio_paths() {
  if (detect_cpu_features() < ProcessorPath::sse) return {ProcessorPath::mmx};
  return {ProcessorPath::mmx, ProcessorPath::sse};
}

// An encoder with a stream of its own.
struct TestEncoder {
  struct Options {
    ProcessorPath path = audio_paths().back();
    bool multiplexed = true;
    StreamKind format = StreamKind::dvd;
    int frame_rate_code = MIVU_FPS_25;
  };

  explicit TestEncoder(const AudioParams& params) : TestEncoder(params, Options()) {}
  TestEncoder(const AudioParams& params, const Options& options)
      : stream("audio", options.multiplexed),
        state(params, options.path, options.format, options.frame_rate_code, stream) {}

  void push(std::span<const uint8_t> pcm) {
    while (encode_audio_frame(state, pcm)) {
      const auto frame = bit_writer_take_bytes(stream.writer);
      frames.emplace_back(frame.begin(), frame.end());
      bytes.insert(bytes.end(), frame.begin(), frame.end());
    }
  }

  void push_silence(int frame_count) {
    push(Bytes(frame_count * kSamplesPerFrame * get_audio_format(state).block_align));
  }

  // Declared before the state, which is built from it: members are initialised in the order of
  // their declaration.
  AudioStream stream;
  AudioEncoderState state;
  std::vector<Bytes> frames;
  Bytes bytes;
};

}  // namespace mivu
