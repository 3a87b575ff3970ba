#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "support/files.h"

namespace mivu {

// Channels are interleaved.
using Samples = std::vector<int16_t>;

// The samples by which a decoder's output lags behind the encoder's input.
inline constexpr size_t kSoundDelay = 481;

// `length` samples a channel of PCM, for any sampling rate. Each of the lowest `subbands` holds a
// tone that swells and fades, over a faint noise. The channels differ in every level, and in pitch
// below the subbands that joint stereo may join.
Bytes make_sound(int channels, size_t length, int subbands = 27);

Bytes to_pcm(const Samples& samples);
Samples to_samples(std::span<const uint8_t> pcm);

// What mpg123 makes of a Layer II stream. It stops at the first byte that is out of place.
Samples decode_audio(std::span<const uint8_t> stream);

// The SNR in dB of the worst channel of `decoded`, which may end earlier than `pcm`.
double sound_snr(std::span<const uint8_t> pcm, const Samples& decoded, int channels);

}  // namespace mivu
