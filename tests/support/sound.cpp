#include "support/sound.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>

namespace mivu {
namespace {

// Phases are in steps of a table, and a subband is 128 steps a sample wide.
constexpr unsigned kSineSteps = 8192;
constexpr unsigned kSubbandWidth = kSineSteps / 64;

float sine(size_t phase) {
  static const std::vector<float> table = [] {
    std::vector<float> values(kSineSteps);
    for (unsigned i = 0; i < kSineSteps; ++i) {
      values[i] = static_cast<float>(std::sin(2 * std::numbers::pi * i / kSineSteps));
    }
    return values;
  }();
  return table[phase % kSineSteps];
}

float tone(unsigned channel, unsigned subband, size_t time) {
  const unsigned detuning = subband < 4 ? channel * 17 : 0;
  const unsigned pitch = subband * kSubbandWidth + 41 + subband * 22 % 30 + detuning;
  const float level = ((subband + channel) % 2 ? 7000.0f : 12000.0f) / (subband + 2);
  const float swell = 0.65f + 0.35f * sine(time * (subband % 7 + 1) / 3 + subband * 1000);
  return level * swell * sine(time * pitch + subband * subband * 300);
}

}  // namespace

Bytes make_sound(int channels, size_t length, int subbands) {
  std::minstd_rand random;
  Samples samples;
  samples.reserve(length * channels);
  for (size_t time = 0; time < length; ++time) {
    for (int channel = 0; channel < channels; ++channel) {
      float sum = static_cast<int>(random() % 17) - 8;
      for (int subband = 0; subband < subbands; ++subband) sum += tone(channel, subband, time);
      samples.push_back(static_cast<int16_t>(sum));
    }
  }
  return to_pcm(samples);
}

Bytes to_pcm(const Samples& samples) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(samples.data());
  return {bytes, bytes + samples.size() * sizeof(int16_t)};
}

Samples to_samples(std::span<const uint8_t> pcm) {
  Samples samples(pcm.size() / sizeof(int16_t));
  std::copy_n(pcm.begin(), samples.size() * sizeof(int16_t),
              reinterpret_cast<uint8_t*>(samples.data()));
  return samples;
}

Samples decode_audio(std::span<const uint8_t> stream) {
  const ScratchDirectory scratch;
  const auto name = scratch / "sound.mp2";
  write_file(name, stream);
  return to_samples(
      run_command("mpg123 --quiet --no-resync --encoding s16 --stdout \"" + name.string() + '"'));
}

double sound_snr(std::span<const uint8_t> pcm, const Samples& decoded, int channels) {
  const Samples original = to_samples(pcm);
  const size_t delay = kSoundDelay * channels;
  double worst = INFINITY;
  for (int channel = 0; channel < channels; ++channel) {
    double signal = 0, noise = 1;
    for (size_t i = channel; i < original.size() && i + delay < decoded.size(); i += channels) {
      const double wanted = original[i], error = decoded[i + delay] - wanted;
      signal += wanted * wanted;
      noise += error * error;
    }
    worst = std::min(worst, 10 * std::log10(signal / noise));
  }
  return worst;
}

}  // namespace mivu
