#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "audio/audio_frame.h"
#include "audio/audio_kernels.h"
#include "audio/filterbank.h"
#include "audio/psy_model.h"
#include "mivu/mivu.h"
#include "platform/cpu.h"
#include "stream/elementary_stream.h"
#include "stream/stream_kind.h"

namespace mivu {

// 384 kbit/s at 32 kHz.
inline constexpr size_t kMaxAudioFrameBytes = 1728;

struct AudioParams {
  uint32_t audio_mode = MIVU_AUDIO_STEREO;
  int audio_bitrate_index = 0;
  uint32_t audio_sample_rate = 0;  // Hz

  // No setting changes these.
  int audio_layer = 2;
  int audio_emphasis = 0;
  bool audio_private_bit = false;
  bool audio_error_protection = false;
  bool audio_copyright = false;
  bool audio_original = false;
  uint32_t audio_bits_per_sample = 16;
};

// Repairs the bit rate. Fails for a mode or a sampling rate that Layer II lacks.
[[nodiscard]] bool fix_audio_params(AudioParams& params);

// The MPEG-1 Layer II encoder (ISO/IEC 11172-3) of one stream. It is aligned beyond the need of its
// kernels because only then does `new` keep to the alignment on 32-bit Windows.
struct alignas(64) AudioEncoderState {
  // `fixed_params` have passed fix_audio_params. The video's frame rate sets how far the stamps of
  // the access units lie after the audio clock.
  AudioEncoderState(const AudioParams& fixed_params, ProcessorPath path, StreamKind stream_format,
                    int frame_rate_code, AudioStream& output);

  AudioParams params;
  const AudioKernels& kernels;
  const StreamKind format;
  AudioStream& stream;
  bool audio_info_ready = false;

  // In 27 MHz ticks.
  const int video_frame_period;
  int64_t audio_clock = 0;  // the time of the frame last coded, or the host's stamp for the next
  int clock_step = 0;       // from audio_clock to the next frame

  // The length of a frame in slots, which are bytes, and the balance that deals out the fraction.
  int frame_slots_whole = 0;
  double frame_slots_fraction = 0;
  double padding_balance = 0;

  // The beginning of a frame that the last push did not complete.
  std::array<uint8_t, sizeof(AudioFrame::pcm_frame)> pcm_staging = {};
  size_t staged_bytes = 0;

  AudioFrameParams frame_params;
  AudioFrame frame = {};
  Filterbank filterbank;
  PsyModelState psy_model;
};

// Gives the next frame this time, in 27 MHz ticks and not negative.
void set_audio_pts(AudioEncoderState& encoder, int64_t stamp);

// Takes effect at the next frame. A rate that Layer II lacks is noted in the parameters, but the
// frames go on at the old one.
void set_sample_rate(AudioEncoderState& encoder, uint32_t rate);

// Takes what the next frame lacks from the front of `pcm` and codes the frame into the stream's
// writer. When that is too little it keeps it all for the next call and returns false.
[[nodiscard]] bool encode_audio_frame(AudioEncoderState& encoder, std::span<const uint8_t>& pcm);

// The frames that so many more bytes of PCM would complete.
size_t frames_completed_by(const AudioEncoderState& encoder, size_t pcm_bytes);

// The longest that a frame at the present rate can be.
size_t largest_frame_bytes(const AudioEncoderState& encoder);

PcmFormatRecord pcm_format(const AudioParams& params, uint16_t channels);
PcmFormatRecord get_audio_format(const AudioEncoderState& encoder);

}  // namespace mivu
