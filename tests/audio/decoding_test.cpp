/*
 * Encodes sound on each processor path, decodes the resulting stream and compares the output with
 * the input. The broad tests measure noise over the whole sound or within each subband, after
 * shifting the decoded samples by the delay of the codec. Another test bypasses the bit allocation
 * and builds a frame by hand for each entry of the allocation tables, then analyses the decoded
 * sound to recover the samples that were sent. Stereo samples are interleaved throughout, so
 * offsets and lengths there count both channels.
 */
#include <gmock/gmock.h>

#include <cmath>
#include <map>
#include <numbers>
#include <random>

#include "audio/alloc_tables.h"
#include "audio/frame_packing.h"
#include "audio/quantiser.h"
#include "audio/scale_factors.h"
#include "support/processor_paths.h"
#include "support/sound.h"
#include "test_encoder.h"

namespace mivu {
namespace {

constexpr size_t kLength = 6 * kSamplesPerFrame;

// A frame lasts 1152 samples and a slot is one byte, hence 1152 / 8 * 1000 = 144,000 for a rate in
// kbit/s. The division rounds down: 224 kbit/s gives 672 at 48,000 Hz, but 731 at 44,100 Hz, where
// the exact figure is 731.4.
size_t unpadded_slots(const AudioFrameHeader& header) {
  return 144'000 * kLayer2BitRates[header.bitrate_index] /
         kSamplingRates[header.sampling_frequency];
}

void expect_slot_counts(const TestEncoder& encoder) {
  const size_t slots = unpadded_slots(encoder.state.frame_params.header);
  for (const Bytes& frame : encoder.frames) {
    // This bit of the third header byte marks a padded frame, which is one slot longer. At 32,000
    // and 48,000 Hz the slots come out whole, so padding may occur at 44,100 Hz only.
    const bool padded = frame[2] & 2;
    EXPECT_EQ(frame.size(), slots + padded);
    EXPECT_LE(frame.size(), kMaxAudioFrameBytes);
    EXPECT_TRUE(!padded || encoder.state.params.audio_sample_rate == 44100);
  }
}

// A steady tone in each of the lowest subbands, in the left and the right channel by turns. Joint
// stereo can carry that too, since no subband is in both.
Bytes make_alternating_tones(int subbands) {
  Samples samples(2 * kLength);
  for (int sb = 0; sb < subbands; ++sb) {
    // Each subband is pi / 32 wide, so 0.47 sets the tone just below the middle of its own, well
    // away from both neighbours.
    const double step = (sb + 0.47) * std::numbers::pi / kSubbands;
    for (size_t time = 0; time < kLength; ++time) {
      // Each channel carries half of the tones, so their peaks add up to about 20,000 at most and
      // cannot overflow 16 bits. With 8 subbands that is four tones of 5000.
      samples[2 * time + sb % 2] += std::lround(40000 / subbands * std::sin(step * time));
    }
  }
  return to_pcm(samples);
}

// The energy in each subband of both channels together, once the onset of the sound has passed.
std::vector<double> subband_energies(const Samples& stereo) {
  constexpr size_t kFirstFrame = 2;
  std::vector<double> energies(kSubbands);
  Filterbank bank;
  alignas(16) SubbandSamples blocks;
  for (size_t frame = 0; frame < stereo.size() / (2 * kSamplesPerFrame); ++frame) {
    for (const int ch : {0, 1}) {
      Samples samples(kSamplesPerFrame);
      for (int i = 0; i < kSamplesPerFrame; ++i) {
        samples[i] = stereo[2 * (frame * kSamplesPerFrame + i) + ch];
      }
      run_filterbank(bank, audio_kernels(audio_paths().back()), ch, samples.data(), blocks);
      // The first two frames still go through the filterbank, since later blocks depend on the
      // history they leave there. Only their energy is left out.
      if (frame < kFirstFrame) continue;
      for (const auto& block : blocks) {
        for (int sb = 0; sb < kSubbands; ++sb) energies[sb] += block[sb] * block[sb];
      }
    }
  }
  return energies;
}

// In dB. Sound that has strayed into the other channel counts as noise.
std::vector<double> subband_snrs(const Bytes& pcm, const Samples& decoded) {
  // Samples of the two channels alternate, so a delay of kSoundDelay in each is twice that in the
  // vector.
  constexpr size_t kDelay = 2 * kSoundDelay;
  Samples original = to_samples(pcm);
  // The last stretch of the input has no decoded counterpart because of the delay. Without this
  // cut, at() below would throw.
  original.resize(original.size() - kDelay);
  Samples error = original;
  for (size_t i = 0; i < error.size(); ++i) error[i] -= decoded.at(i + kDelay);
  const std::vector<double> noise = subband_energies(error);
  std::vector<double> snrs = subband_energies(original);
  for (int sb = 0; sb < kSubbands; ++sb) snrs[sb] = 10 * std::log10(snrs[sb] / noise[sb]);
  return snrs;
}

class Decoded : public testing::TestWithParam<ProcessorPath> {
 protected:
  // `pcm` is whole frames.
  Samples round_trip(const AudioParams& params, const Bytes& pcm) {
    TestEncoder encoder(params, {.path = GetParam()});
    encoder.push(pcm);
    expect_slot_counts(encoder);
    Samples decoded = decode_audio(encoder.bytes);
    EXPECT_EQ(decoded.size() * sizeof(int16_t), pcm.size());
    return decoded;
  }
};

INSTANTIATE_TEST_SUITE_P(, Decoded, testing::ValuesIn(audio_paths()),
                         testing::PrintToStringParamName());

TEST_P(Decoded, EveryRateModeAndBitRateMatchesItsInput) {
  // In dB, by kbit/s for each channel. From 56 on the sound has 27 subbands or more in place of 12
  // at most, and the model leaves the highest ones out as inaudible.
  const std::map<int, double> snr_floors = {{16, 5},   {24, 5.5},  {28, 7},   {32, 11},   {40, 15},
                                            {48, 18},  {56, 10.5}, {64, 11},  {80, 12.5}, {96, 14},
                                            {112, 14}, {128, 15},  {160, 16}, {192, 16.5}};
  std::map<std::pair<int, int>, Bytes> sounds;
  for (const uint32_t rate : {32000, 44100, 48000}) {
    for (uint32_t mode = MIVU_AUDIO_STEREO; mode <= MIVU_AUDIO_MONO; ++mode) {
      for (int index = MIVU_AUDIO_32_KBPS; index <= MIVU_AUDIO_384_KBPS; ++index) {
        SCOPED_TRACE(testing::Message() << rate << " Hz, mode " << mode << ", index " << index);
        // fix_audio_params works on params in place, so the bit rate is read from them afterwards.
        // The floors end at 192 kbit/s for each channel, and at() throws for a rate that is not
        // listed.
        AudioParams params = {mode, index, rate};
        ASSERT_TRUE(fix_audio_params(params));
        const AudioFrameParams layout = TestEncoder(params).state.frame_params;
        const int channels = layout.channel_count;
        // Settings with equal channel count and subband limit share one sound, made the first time
        // it is wanted.
        Bytes& pcm = sounds[{channels, layout.sblimit}];
        if (pcm.empty()) pcm = make_sound(channels, kLength, layout.sblimit);

        const int kbit_per_channel = kLayer2BitRates[params.audio_bitrate_index] / channels;
        EXPECT_GT(sound_snr(pcm, round_trip(params, pcm), channels),
                  snr_floors.at(kbit_per_channel));
      }
    }
  }
}

TEST_P(Decoded, EachToneComesBackCleanInItsOwnChannel) {
  const struct {
    AudioParams params;
    int subbands;      // all of them audible
    double least_snr;  // dB, in each
  } cases[] = {
      {{MIVU_AUDIO_STEREO, MIVU_AUDIO_224_KBPS, 48000}, 2, 75},
      {{MIVU_AUDIO_STEREO, MIVU_AUDIO_384_KBPS, 44100}, 20, 45},
      {{MIVU_AUDIO_DUAL_CHANNEL, MIVU_AUDIO_224_KBPS, 32000}, 28, 24},
      {{MIVU_AUDIO_JOINT_STEREO, MIVU_AUDIO_56_KBPS, 48000}, 8, 13},
      {{MIVU_AUDIO_JOINT_STEREO, MIVU_AUDIO_112_KBPS, 44100}, 18, 13},
  };
  for (const auto& [params, subbands, least_snr] : cases) {
    SCOPED_TRACE(testing::Message() << subbands << " subbands");
    const Bytes pcm = make_alternating_tones(subbands);
    TestEncoder encoder(params, {.path = GetParam()});
    encoder.push(pcm);
    // The SSE form of the model asks for fewer bits, and may find no need to join the channels.
    if (GetParam() == ProcessorPath::mmx) {
      // The mode is the top two bits of the fourth header byte, so dividing by 64 isolates it.
      EXPECT_EQ(encoder.frames.back()[3] / 64u, params.audio_mode);
    }
    std::vector<double> snrs = subband_snrs(pcm, decode_audio(encoder.bytes));
    // Subbands above the tones hold next to no signal, and their ratios would mean nothing.
    snrs.resize(subbands);
    EXPECT_THAT(snrs, testing::Each(testing::Gt(least_snr)));
  }
}

TEST_P(Decoded, SilenceStaysSilent) {
  for (const uint32_t mode : {MIVU_AUDIO_STEREO, MIVU_AUDIO_JOINT_STEREO}) {
    EXPECT_THAT(round_trip({mode, MIVU_AUDIO_224_KBPS, 44100}, Bytes(4 * kLength)),
                testing::Each(0));
  }
}

TEST_P(Decoded, FullScaleSquareWavesDoNotOverflow) {
  for (const size_t half_period : {size_t{2}, size_t{32}, size_t{50}, kLength}) {
    Samples square;
    for (size_t i = 0; i < kLength; ++i) {
      // The channels are always in opposition. A half period of kLength never flips, so that case
      // is a constant at either end of the range.
      const bool high = i / half_period % 2;
      square.insert(square.end(), {int16_t(high ? 32767 : -32768), int16_t(high ? -32768 : 32767)});
    }
    const Bytes pcm = to_pcm(square);
    const Samples decoded = round_trip({MIVU_AUDIO_STEREO, MIVU_AUDIO_384_KBPS, 32000}, pcm);
    EXPECT_GT(sound_snr(pcm, decoded, 2), 25) << half_period;
  }
}

// One frame for each entry of a table, which holds noise in that class and subband and nothing
// else.
struct EntryFrames {
  struct Sent {
    int sb;
    int steps;
    std::vector<float> samples;
  };

  std::vector<Sent> sent;
  BitWriter writer;
};

void append_entry_frame(EntryFrames& frames, const AudioFrameParams& params, int sb,
                        int allocation) {
  const AllocEntry& entry = params.alloc_table->alloc[sb][allocation];
  std::minstd_rand random(frames.sent.size() + 1);
  AudioFrame frame = {};
  std::vector<float> samples;
  for (auto& block : frame.sb_sample[0]) {
    // The cast is needed because random() is unsigned, and subtracting 1000 from a smaller number
    // would wrap. The samples lie between -0.25 and 0.25.
    samples.push_back(block[sb] = (static_cast<int>(random() % 2001) - 1000) / 4000.0f);
  }
  frames.sent.push_back({sb, entry.steps, samples});

  frame.allocation[0][sb] = allocation;
  calc_scale_factors(frame.sb_sample[0], frame.scalefactor[0], params.sblimit);
  quantize_subbands(frame, params);
  const size_t slots = unpadded_slots(params.header);
  bit_writer_make_room(frames.writer, slots);
  put_audio_frame(frames.writer, frame, params, 0);
  // Zeros fill the frame up to its full length. The count relies on the entry having been added to
  // `sent` above. At the two rates used here every frame has the same length, so the total is a
  // plain product.
  bit_writer_fill(frames.writer, 0,
                  frames.sent.size() * slots * 8 - bit_writer_bit_count(frames.writer));
}

// The encoder reaches the finer classes too seldom for the tests above to judge them.
TEST(AllocTables, DecoderKnowsEveryEntryByTheSameClass) {
  const struct {
    int index;
    uint32_t rate;
    int sblimit;
  } tables[] = {{MIVU_AUDIO_64_KBPS, 48000, 27},
                {MIVU_AUDIO_96_KBPS, 32000, 30},
                {MIVU_AUDIO_48_KBPS, 48000, 8},
                {MIVU_AUDIO_48_KBPS, 32000, 12}};
  for (const auto& table : tables) {
    const AudioFrameParams params =
        TestEncoder({MIVU_AUDIO_MONO, table.index, table.rate}).state.frame_params;
    // Makes sure that these settings really lead to the table meant, of which the limit is the
    // mark.
    ASSERT_EQ(params.sblimit, table.sblimit);
    EntryFrames frames;
    for (int sb = 0; sb < params.sblimit; ++sb) {
      for (int a = 1; a <= max_allocation(*params.alloc_table, sb); ++a) {
        append_entry_frame(frames, params, sb, a);
      }
    }
    append_entry_frame(frames, params, 0, 1);  // pushes the last one through the decoder's filters
    const Samples decoded = decode_audio(bit_writer_bytes(frames.writer));
    ASSERT_EQ(decoded.size(), frames.sent.size() * kSamplesPerFrame);

    // With the delay taken out, analysis undoes the decoder's synthesis.
    Filterbank bank;
    alignas(16) SubbandSamples found;
    // Silence followed by the first kSoundDelay decoded samples makes one whole frame. Analysing
    // it fills the filterbank's history, and from then on each analysed frame lines up with one
    // that was sent.
    Samples lead(kSamplesPerFrame - kSoundDelay);
    lead.insert(lead.end(), decoded.begin(), decoded.begin() + kSoundDelay);
    const AudioKernels& kernels = audio_kernels(audio_paths().back());
    run_filterbank(bank, kernels, 0, lead.data(), found);
    // Leaves out the extra frame, whose samples lie partly beyond the end of the decoded sound.
    for (size_t i = 0; i + 1 < frames.sent.size(); ++i) {
      const auto& [sb, steps, samples] = frames.sent[i];
      run_filterbank(bank, kernels, 0, &decoded[kSoundDelay + i * kSamplesPerFrame], found);
      // No sample exceeds 0.25, so the scale factor need not either, and half a step is at most
      // 0.25 / steps. With 3 steps that is 0.083. With 65,535 it is under 4e-6, and the rounding
      // to 16 bits, of about 3e-5, decides.
      const double half_step = 0.25 / steps, pcm_rounding = 4e-5;
      for (int block = 0; block < kBlocksPerFrame; ++block) {
        ASSERT_NEAR(found[block][sb], samples[block], half_step + pcm_rounding)
            << params.sblimit << " subbands, " << steps << " steps in subband " << sb;
      }
    }
  }
}

}  // namespace
}  // namespace mivu
