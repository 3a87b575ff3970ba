#pragma once

#include <array>
#include <cstdint>

namespace mivu {

// What the multiplexer must know of a stream. An encoder fills its record before it queues its
// first access unit, and leaves it alone from then on.

struct VideoStreamInfo {
  // In units of 400 bit/s.
  uint32_t rate400 = 0;
  uint32_t average_rate400 = 0;
  uint32_t peak_rate400 = 0;

  // The bytes before the first GOP header, as far as they fit.
  uint32_t head_length = 0;
  std::array<uint8_t, 256> head_bytes{};
};

// As in the first frame's header.
struct AudioStreamInfo {
  uint32_t layer_code = 0;
  uint32_t bitrate_index = 0;
  uint32_t sampling_frequency = 0;
};

// Layer II bit rates in kbit/s by bitrate_index, and sampling rates in Hz by sampling_frequency
// (ISO/IEC 11172-3, 2.4.2.3).
inline constexpr std::array<int, 15> kLayer2BitRates = {0,   32,  48,  56,  64,  80,  96, 112,
                                                        128, 160, 192, 224, 256, 320, 384};
inline constexpr std::array<int, 3> kSamplingRates = {44100, 48000, 32000};

inline constexpr int kSamplesPerFrame = 1152;  // of Layer II, in each channel

}  // namespace mivu
