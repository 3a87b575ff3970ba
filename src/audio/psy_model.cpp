/*
 * Turns 16-bit samples into one signal-to-mask ratio in dB per subband. Each half of the frame is
 * windowed, transformed, grouped into partitions, spread across them and turned into a threshold
 * for each line; each step reads PsyBlock arrays that earlier ones filled, so the order is fixed.
 * Only PsyModelState outlives a call: it holds the tables, built once, and the samples and
 * magnitudes that each channel carries into its next block.
 */
#include "audio/psy_model.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "audio/hartley.h"

namespace mivu {
namespace {

// The SNR that noise needs to mask a tone, dB.
constexpr float kNmt = 5.5f;

// The least SNR of a partition by its nearest bark value, dB.
constexpr float g_min_snr[] = {20,   20,  20,  20,  20,  17,  15,  10,  7,
                               4.4f, 4.5, 4.5, 4.5, 4.5, 4.5, 4.5, 4.5, 4.5,
                               4.5,  4.5, 4.5, 4.5, 4.5, 4.5, 3.5, 3.5, 3.5};

// A subband's lines include the first of the next subband.
constexpr int kLinesPerSubband = (kLines - 1) / kSubbands;
constexpr int kSubbandSpan = kLinesPerSubband + 1;

// These subbands are wider than a critical band, so their most sensitive line stands for them all.
constexpr int kWideSubbands = 13;
constexpr float kMaxLineThreshold = 6.080237142016e13f;

constexpr double kDecibelsPerLog = 4.342944819;  // 10 / ln(10)

// The working arrays of one block.
struct alignas(16) PsyBlock {
  float wsamp_r[kPsyBlockSize];
  float energy[kLineRoom];
  float c[kLineRoom];     // unpredictability
  float fthr[kLineRoom];  // masking threshold

  float grouped_e[kPartitionRoom];
  float grouped_c[kPartitionRoom];  // unpredictability times energy
  float ecb[kPartitionRoom];        // spread energy
  float cb[kPartitionRoom];         // spread unpredictability
  float bc[kPartitionRoom];         // the share of the energy that may be noise
};

void group_lines(const PsyTables& tables, PsyBlock& block) {
  int line = 0;
  for (int p = 0; p < kPartitions; ++p) {
    float energy = 0, weighted = 0;
    for (const int end = line + tables.numlines[p]; line < end; ++line) {
      energy += block.energy[line];
      weighted += block.c[line] * block.energy[line];
    }
    block.grouped_e[p] = energy;
    block.grouped_c[p] = weighted;
  }
}

// Maskers outside a group's run have shares of exactly 0 for the whole group, so leaving them out
// changes nothing.
void spread_partitions(const PsyTables& tables, PsyBlock& block) {
  for (int base = 0; base < kPartitionRoom; base += kSpreadGroup) {
    const auto [first, count] = tables.s_flag[base / kSpreadGroup];
    float energy[kSpreadGroup] = {}, weighted[kSpreadGroup] = {};
    for (int masker = first; masker < first + count; ++masker) {
      for (int i = 0; i < kSpreadGroup; ++i) {
        energy[i] += tables.s[masker][base + i] * block.grouped_e[masker];
        weighted[i] += tables.s[masker][base + i] * block.grouped_c[masker];
      }
    }
    std::copy_n(energy, kSpreadGroup, block.ecb + base);
    std::copy_n(weighted, kSpreadGroup, block.cb + base);
  }
  // Dividing by the spread energy turns the weighted sum into a mean unpredictability. A partition
  // that no energy reaches gets 0 in place of 0 / 0.
  for (int p = 0; p < kPartitions; ++p) {
    block.cb[p] = block.ecb[p] == 0 ? 0 : block.cb[p] / block.ecb[p];
  }
}

void find_line_thresholds(const PsyTables& tables, PsyBlock& block) {
  float nb[kPartitions];
  // Stops at the last partition that holds a line, because an empty one would divide by a numlines
  // of 0. Dividing by rnorm takes out the gain of the spreading, and dividing by numlines shares
  // the threshold evenly among the lines.
  for (int p = 0; p <= tables.partition[kLines - 1]; ++p) {
    nb[p] = block.ecb[p] * block.bc[p] / (tables.numlines[p] * tables.rnorm[p]);
  }
  for (int line = 0; line < kLines; ++line) {
    block.fthr[line] = std::max(tables.absthr[line], nb[tables.partition[line]]);
  }
}

// As a ratio of powers.
float signal_to_mask(const PsyBlock& block, int sb) {
  const float* const energy = block.energy + sb * kLinesPerSubband;
  const float* const fthr = block.fthr + sb * kLinesPerSubband;
  const float signal = std::accumulate(energy, energy + kSubbandSpan, 0.0f);
  if (sb >= kWideSubbands) return signal / std::accumulate(fthr, fthr + kSubbandSpan, 0.0f);

  // The lowest threshold is taken to hold on every line of the span, hence the product in the
  // divisor.
  float lowest = kMaxLineThreshold;
  for (int i = 0; i < kSubbandSpan; ++i) lowest = std::min(lowest, fthr[i]);
  return signal / (kSubbandSpan * lowest);
}

}  // namespace

void run_psy_model(PsyModelState& model, const AudioKernels& kernels, int channel,
                   const int16_t* samples, int sample_rate, float (&smr)[kSubbands]) {
  // A refused rate leaves psy_ready false, so the next call tries again. After a success
  // `sample_rate` is no longer looked at.
  if (!model.psy_ready) model.psy_ready = init_psy_model(model.tables, sample_rate);
  if (!model.psy_ready) return;

  const PsyTables& tables = model.tables;
  auto& [raudio, psy_save] = model.channels[channel];
  PsyBlock block;
  float snrtmp[2][kSubbands];
  for (int half = 0; half < 2; ++half) {
    // The two stored blocks swap roles instead of being copied. This counts on the kernel leaving
    // the new magnitudes in the older slot; after two halves slot 0 is again the latest.
    const int age_old = half, age_oldest = 1 - half;
    kernels.psy_input(psy_save, samples + half * kBlockAdvance, block.wsamp_r, tables.window);
    compute_fft_energy(block.wsamp_r, block.energy);
    kernels.psy_unpredictability(raudio[age_old], raudio[age_oldest], block.energy, block.c);
    group_lines(tables, block);
    spread_partitions(tables, block);
    kernels.psy_tonality_snr(block.cb, block.bc, kNmt, tables.tmn, g_min_snr, tables.cbval);
    find_line_thresholds(tables, block);
    for (int sb = 0; sb < kSubbands; ++sb) snrtmp[half][sb] = signal_to_mask(block, sb);
  }
  // The half with the higher ratio decides, as it tolerates less noise. A ratio of 100 gives 20
  // dB.
  for (int sb = 0; sb < kSubbands; ++sb) {
    smr[sb] =
        static_cast<float>(kDecibelsPerLog * std::log(std::max(snrtmp[0][sb], snrtmp[1][sb])));
  }
}

}  // namespace mivu
