/*
 * Tests the psychoacoustic model from its parts up to its result. The transform and the tables are
 * compared with a definition or with known figures, and whole frames are then run to check the
 * signal-to-mask ratios. The last tests call two kernels directly. The mmx path uses a different
 * form of the tonality step from the other paths, so some expected ratios come in two sets, and
 * `plain` picks between them.
 */
#include "audio/psy_model.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>

#include "audio/hartley.h"
#include "support/processor_paths.h"
#include "support/sound.h"
#include "test_encoder.h"

namespace mivu {
namespace {

using std::numbers::pi;
using testing::Each;
using testing::ElementsAreArray;
using testing::FloatNear;
using testing::Pointwise;

PsyTables tables_for(int sample_rate) {
  PsyTables tables = {};
  EXPECT_TRUE(init_psy_model(tables, sample_rate));
  return tables;
}

TEST(Hartley, AgreesWithTheDefinition) {
  std::minstd_rand random;
  std::vector<double> input(kPsyBlockSize), cas(kPsyBlockSize);
  float x[kPsyBlockSize];
  for (int n = 0; n < kPsyBlockSize; ++n) {
    // The transform works in place, so the input is kept aside for the slow sum.
    input[n] = x[n] = static_cast<int16_t>(random() >> 8);
    cas[n] = std::cos(2 * pi * n / kPsyBlockSize) + std::sin(2 * pi * n / kPsyBlockSize);
  }
  fft_1024(x);
  for (int k = 0; k < kPsyBlockSize; ++k) {
    double sum = 0;
    // The function repeats every kPsyBlockSize steps, so the product can be reduced to an index of
    // the table. It stays below 1024 * 1024 and fits an int.
    for (int n = 0; n < kPsyBlockSize; ++n) sum += input[n] * cas[n * k % kPsyBlockSize];
    ASSERT_NEAR(x[k], sum, 1) << k;  // of some 600,000
  }
}

TEST(PsyTables, PartitionsAreAThirdOfABarkWide) {
  const struct {
    int rate, count, narrow_count, narrow_lines;
    std::vector<int> last_lines;
    float last_bark;
  } cases[] = {{32000, 59, 18, 2, {32, 37, 37, 37}, 23.96f},
               {44100, 63, 15, 1, {36, 73, 66}, 24.54f},
               {48000, 63, 16, 1, {35, 67, 67, 32}, 24.82f}};
  // Lines are a 1024th of the rate apart, 31.25 Hz at 32,000 and 43 Hz at 44,100. A third of a
  // Bark is some 33 Hz at the low end, so the narrowest partitions take two lines at the lowest
  // rate and one at the others.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rate);
    const PsyTables tables = tables_for(c.rate);
    ASSERT_EQ(tables.partition[kLines - 1] + 1, c.count);
    const std::span<const int> lines(tables.numlines, c.count);
    EXPECT_THAT(c.last_lines, ElementsAreArray(lines.last(c.last_lines.size())));
    EXPECT_EQ(std::count(lines.begin(), lines.end(), c.narrow_lines), c.narrow_count);
    EXPECT_NEAR(tables.cbval[c.count - 1], c.last_bark, 0.005);
  }
}

TEST(PsyTables, ThresholdInQuietFollowsTheCurveAndThenItsSteps) {
  const struct {
    int rate;
    std::vector<std::pair<int, double>> db_by_line;
  } cases[] = {
      {32000,
       {{0, 58.23}, {1, 33.44}, {2, 24.17}, {104, -4.97}, {107, -4.97}, {479, 51.04}, {480, 96}}},
      {44100, {{0, 45.05}, {2, 18.70}, {76, -4.98}, {368, 69.13}, {463, 69.13}, {464, 96}}},
      {48000, {{0, 42.10}, {69, -4.98}, {328, 61.94}, {332, 68}, {427, 68}, {428, 96}, {512, 96}}}};
  for (const auto& c : cases) {
    const PsyTables tables = tables_for(c.rate);
    // Several lines are neighbours on either side of a jump, such as 479 and 480 at 32,000 Hz, so
    // a step that starts one line early or late shows. The table holds energies, hence the
    // logarithm.
    for (const auto& [line, db] : c.db_by_line) {
      EXPECT_NEAR(10 * std::log10(tables.absthr[line]) - 41.837375, db, 1e-3)
          << c.rate << " Hz, line " << line;
    }
  }
}

class PsyModelForm : public testing::TestWithParam<ProcessorPath> {
 protected:
  // The ratios of the last frame.
  std::vector<float> run(const Samples& samples, int sample_rate, int channel = 0) {
    float smr[kSubbands] = {};
    for (size_t i = 0; i < samples.size(); i += kSamplesPerFrame) {
      run_psy_model(model, kernels, channel, &samples[i], sample_rate, smr);
    }
    return {smr, smr + kSubbands};
  }

  const AudioKernels& kernels = audio_kernels(GetParam());
  const bool plain = GetParam() == ProcessorPath::mmx;
  const Samples silence = Samples(kSamplesPerFrame);
  alignas(64) PsyModelState model;
};

INSTANTIATE_TEST_SUITE_P(, PsyModelForm, testing::ValuesIn(audio_paths()),
                         testing::PrintToStringParamName());

TEST_P(PsyModelForm, FirstRateThatIsTakenHoldsAndIsAnnouncedOnce) {
  testing::internal::CaptureStderr();
  // A refused rate leaves the ratios as `run` set them, at 0, and does not settle the rate.
  EXPECT_THAT(run(silence, 22050), Each(0));
  const std::vector<float> at_first_rate = run(silence, 44100);
  // Had the model moved to 48,000 Hz, the ratios would differ: for silence the lowest subband has
  // -79.3 there and -79.7 at 44,100 Hz.
  EXPECT_EQ(run(silence, 48000), at_first_rate);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "error, invalid sampling frequency: 22050 Hz\n"
            "absthr[][] sampling frequency index: 1\n");
}

TEST_P(PsyModelForm, SilenceLiesFarBelowTheThresholdInQuiet) {
  for (const auto& [rate, lowest] : {std::pair{32000, -81.1}, {44100, -79.7}, {48000, -79.3}}) {
    // The model holds on to its first rate, so it has to start afresh for each one.
    model = {};
    const std::vector<float> smr = run(silence, rate);
    EXPECT_THAT(smr, Each(testing::Lt(-69))) << rate;
    EXPECT_NEAR(smr[0], lowest, 0.05) << rate;
  }
}

TEST_P(PsyModelForm, ToneNeedsBitsInItsOwnSubbandAndChannel) {
  Samples tone(3 * kSamplesPerFrame);
  for (size_t i = 0; i < tone.size(); ++i) {
    tone[i] = static_cast<int16_t>(10000 * std::sin(2 * pi * 1000 * i / 44100));
  }
  const std::vector<float> smr = run(tone, 44100, 1);
  // A subband is 44,100 / 64 = 689 Hz wide, which puts 1000 Hz in subband 1.
  EXPECT_EQ(std::max_element(smr.begin(), smr.end()) - smr.begin(), 1);
  EXPECT_THAT(std::vector(smr.begin() + 3, smr.end()), Each(testing::Lt(0)));
  // Channel 0 runs after the tone in channel 1 and must show no trace of it.
  EXPECT_THAT(run(silence, 44100, 0), Each(testing::Lt(-69)));
}

// The figures come from a separate evaluation of the model's formulas in double precision.
TEST_P(PsyModelForm, RichSoundGivesKnownRatios) {
  const std::vector<float> smr = run(to_samples(make_sound(1, 3 * kSamplesPerFrame)), 48000);
  const std::vector<float> some = {smr[0], smr[1], smr[5], smr[12], smr[13], smr[19], smr[31]};
  const std::vector<float> plain_form = {54.66f, 47.24f, 29.37f, 41.36f, 34.65f, -6.81f, -97.85f};
  const std::vector<float> sse_form = {40.16f, 32.74f, 3.82f, 8.95f, 4.97f, -6.81f, -97.85f};
  EXPECT_THAT(some, Pointwise(FloatNear(0.02f), plain ? plain_form : sse_form));
}

TEST_P(PsyModelForm, UnpredictabilityIsTheErrorOfALinearPrediction) {
  alignas(16) float previous[kLineRoom] = {}, older[kLineRoom] = {}, energy[kLineRoom] = {};
  alignas(16) float c[kLineRoom];
  std::vector<float> magnitudes(kLines), expected(kLines);
  std::minstd_rand random;
  for (int j = 0; j < kLines; ++j) {
    // Each of the three is often 0.
    const auto draw = [&] { return std::ldexp(random() % 4 * 1.37f, j % 40 - 16); };
    previous[j] = draw(), older[j] = draw(), magnitudes[j] = draw();
    energy[j] = magnitudes[j] * magnitudes[j];
    // The prediction continues the line through the last two magnitudes. From 1.37 and then 2.74
    // it expects 4.11: meeting that gives 0, while a magnitude of 0 gives 1, the largest result.
    const double predicted = 2.0 * previous[j] - older[j];
    const double reach = magnitudes[j] + std::abs(predicted);
    expected[j] = reach == 0 ? 0 : static_cast<float>(std::abs(magnitudes[j] - predicted) / reach);
  }
  // The kernel replaces `older` with the current magnitudes, the roots of `energy`, for use in the
  // next block. The expected values therefore had to be worked out before the call.
  kernels.psy_unpredictability(previous, older, energy, c);
  for (int j = 0; j < kLines; ++j) {
    ASSERT_NEAR(c[j], expected[j], 1e-6) << j;
    ASSERT_NEAR(older[j], magnitudes[j], 1e-6 * magnitudes[j]) << j;
  }
}

TEST_P(PsyModelForm, EachFormHasItsOwnTonality) {
  // The plain figures move from 40 for a tone to 5.5 for noise with the weight -log10(2 *
  // unpredictability), held between 0 and 1. For 0.1 the weight is 0.699, which gives 0.699 * 40 +
  // 0.301 * 5.5 = 29.614. Values below 0.05 or above 0.5 change nothing more.
  const struct {
    float unpredictability, bark, plain_snr, sse_snr;
  } cases[] = {{0.0f, 0.4f, 40, 3.592f},      {0.05f, 0.4f, 40, 3.592f},
               {0.1f, 0.4f, 29.614f, 1.928f}, {0.5f, 0.4f, 5.5f, -11.391f},
               {1.0f, 0.4f, 5.5f, -11.391f},  {0.5f, 0.5f, 20, 20}};
  // The Bark value, rounded, picks the least ratio allowed: 0.4 gives -20, which never takes
  // effect here, and 0.5 gives 20, which lifts both forms to the same result.
  const float min_snr[] = {-20, 20};
  for (const auto& c : cases) {
    alignas(16) float cb[kPartitionRoom], bc[kPartitionRoom], tmn[kPartitionRoom],
        cbval[kPartitionRoom];
    std::fill_n(cb, kPartitionRoom, c.unpredictability);
    std::fill_n(tmn, kPartitionRoom, 40);
    std::fill_n(cbval, kPartitionRoom, c.bark);
    kernels.psy_tonality_snr(cb, bc, 5.5f, tmn, min_snr, cbval);
    // Looking at the first and the last partition shows that the kernel covers the whole range.
    for (const int p : {0, kPartitions - 1}) {
      // The kernel yields the ratio as a power factor below 1, so 40 dB appears as 0.0001.
      EXPECT_NEAR(-10 * std::log10(bc[p]), plain ? c.plain_snr : c.sse_snr, 1e-3)
          << c.unpredictability;
    }
  }
}

}  // namespace
}  // namespace mivu
