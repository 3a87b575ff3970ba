/*
 * Runs the filterbank on each processor path and judges it in two ways. The first compares every
 * block with a slow evaluation of the standard's formula, over two frames and two channels, so
 * that the history kept between calls counts too. The second feeds pure tones and measures how
 * much energy leaks out of their subband.
 */
#include "audio/filterbank.h"

#include <gmock/gmock.h>

#include <array>
#include <cmath>
#include <numbers>
#include <random>

#include "support/processor_paths.h"
#include "support/sound.h"
#include "test_encoder.h"

namespace mivu {
namespace {

using std::numbers::pi;

// ISO/IEC 11172-3, C.1.3, for the block whose last sample is `newest`.
std::array<double, kSubbands> direct_formula(const Samples& samples, int newest) {
  double y[64] = {};
  // Index 0 is the newest sample. Stopping at `newest` treats all that came before the first
  // sample as silence, like a fresh filterbank.
  for (int n = 0; n < 512 && n <= newest; ++n) {
    y[n % 64] += analysis_window_coeffs[n] * (samples[newest - n] / 32768.0);
  }
  std::array<double, kSubbands> s = {};
  for (int i = 0; i < kSubbands; ++i) {
    for (int k = 0; k < 64; ++k) s[i] += std::cos((2 * i + 1) * (k - 16) * pi / 64) * y[k];
  }
  return s;
}

class FilterbankForm : public testing::TestWithParam<ProcessorPath> {
 protected:
  void run(int channel, const int16_t* samples) {
    run_filterbank(bank, audio_kernels(GetParam()), channel, samples, out);
  }

  Filterbank bank;
  alignas(64) SubbandSamples out;
};

INSTANTIATE_TEST_SUITE_P(, FilterbankForm, testing::ValuesIn(audio_paths()),
                         testing::PrintToStringParamName());

TEST_P(FilterbankForm, AgreesWithTheDirectFormulaInEachChannel) {
  std::minstd_rand random;
  Samples channels[] = {Samples(2 * kSamplesPerFrame), Samples(2 * kSamplesPerFrame)};
  for (int16_t& sample : channels[0]) sample = static_cast<int16_t>(random() >> 8);
  for (int16_t& sample : channels[1]) sample = random() & 256 ? INT16_MAX : INT16_MIN;

  for (const int start : {0, kSamplesPerFrame}) {
    // The channels take turns on one filterbank, so a history shared between them would spoil the
    // second frame.
    for (const int ch : {0, 1}) {
      run(ch, channels[ch].data() + start);
      for (int block = 0; block < kBlocksPerFrame; ++block) {
        ASSERT_THAT(out[block],
                    testing::Pointwise(testing::DoubleNear(1e-7),
                                       direct_formula(channels[ch], start + 32 * block + 31)))
            << "channel " << ch << ", sample " << start + 32 * block;
      }
    }
  }
}

// The formula above shares the encoder's window, so this is what judges the window.
TEST_P(FilterbankForm, KeepsAToneInItsSubband) {
  for (int sb = 0; sb < kSubbands; ++sb) {
    Samples tone(kSamplesPerFrame);
    for (int i = 0; i < kSamplesPerFrame; ++i) {
      // The frequency is the exact middle of subband `sb`.
      tone[i] = static_cast<int16_t>(std::lround(32767 * std::sin((2 * sb + 1) * i * pi / 64)));
    }
    run(0, tone.data());

    double inside = 0, outside = 0;
    // The window spans 512 samples, which is 16 blocks of 32, so earlier blocks still see the
    // onset.
    for (int block = 16; block < kBlocksPerFrame; ++block) {
      for (int i = 0; i < kSubbands; ++i)
        (i == sb ? inside : outside) += std::pow(out[block][i], 2);
    }
    // A sine of full scale has a mean square of 0.5.
    EXPECT_NEAR(inside / (kBlocksPerFrame - 16), 0.5, 1e-3) << sb;
    EXPECT_LT(outside / inside, 1e-8) << sb;
  }
}

}  // namespace
}  // namespace mivu
