#pragma once

#include <cstdint>

#include "mivu/mivu.h"
#include "stream/stream_info.h"

namespace mivu {

inline constexpr int kMaxChannels = 2;
inline constexpr int kSubbands = 32;

// A frame is three thirds of twelve blocks, and a block is one sample in every subband.
inline constexpr int kThirds = 3;
inline constexpr int kBlocksPerThird = 12;
inline constexpr int kBlocksPerFrame = kThirds * kBlocksPerThird;

// Widths in bits (ISO/IEC 11172-3, 2.4.1).
inline constexpr int kHeaderBits = 32;
inline constexpr int kScfsiBits = 2;
inline constexpr int kScaleFactorBits = 6;

enum class AudioMode {
  stereo = MIVU_AUDIO_STEREO,
  joint_stereo = MIVU_AUDIO_JOINT_STEREO,
  dual_channel = MIVU_AUDIO_DUAL_CHANNEL,
  single_channel = MIVU_AUDIO_MONO,
};

// ISO/IEC 11172-3, 2.4.2.3.
struct AudioFrameHeader {
  int ID = 1;
  int layer = 2;
  bool error_protection = false;
  int bitrate_index = 0;
  int sampling_frequency = 0;
  bool padding_bit = false;
  bool private_bit = false;
  AudioMode mode = AudioMode::stereo;
  int mode_extension = 0;
  bool copyright = false;
  bool original = false;
  int emphasis = 0;
};

struct AllocTable;

// The next frame's header and what follows from it.
struct AudioFrameParams {
  AudioFrameHeader header;
  AudioMode channel_mode = AudioMode::stereo;  // the stream's; joint stereo picks one every frame
  const AllocTable* alloc_table = nullptr;
  int channel_count = 0;
  int jsbound = 0;  // the first subband whose samples the channels share; may exceed sblimit
  int sblimit = 0;  // the number of subbands that are coded
};

// How many allocations and sets of samples a subband sends.
constexpr int coded_channels(const AudioFrameParams& params, int sb) {
  return sb < params.jsbound ? params.channel_count : 1;
}

// Whether one set of samples serves two channels.
constexpr bool is_joint(const AudioFrameParams& params, int sb) {
  return coded_channels(params, sb) < params.channel_count;
}

using SubbandSamples = float[kBlocksPerFrame][kSubbands];
using ScaleFactors = int[kThirds][kSubbands];  // indices into scalefactor_values

// What the stages of a frame hand each other. Nothing in it outlasts the frame.
struct alignas(16) AudioFrame {
  int16_t pcm_frame[kMaxChannels][kSamplesPerFrame];
  SubbandSamples sb_sample[kMaxChannels];
  SubbandSamples j_sample;  // the mean of the channels
  ScaleFactors scalefactor[kMaxChannels];
  ScaleFactors j_scale;
  int scfsi[kMaxChannels][kSubbands];
  float smr[kMaxChannels][kSubbands];  // signal-to-mask ratios, dB
  int allocation[kMaxChannels][kSubbands];
  int subband[kMaxChannels][kBlocksPerFrame][kSubbands];  // sample codes
};

}  // namespace mivu
