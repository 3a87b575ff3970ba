/*
 * Computes the tables of the psychoacoustic model for one sampling rate. The partitions come
 * before the spreading, which measures distances between their mean bark values, and the runs are
 * then read off the finished spreading matrix. Several builders add to what is already there, so
 * the tables must start zeroed and be filled only once.
 */
#include "audio/psy_tables.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <numbers>

namespace mivu {
namespace {

// The frequency of each whole bark value, in Hz.
constexpr float g_bark_edges[] = {0,    100,  200,  300,  400,  510,   630,   770,   920,
                                  1080, 1270, 1480, 1720, 2000, 2320,  2700,  3150,  3700,
                                  4400, 5300, 6400, 7700, 9500, 12000, 15500, 25000, 30000};

constexpr double kPartitionWidth = 0.33;  // bark

// Towards the top of the spectrum the threshold in quiet leaves its curve for level steps.
struct AbsThreshold {
  // An unused step keeps first_line at kLines, which no line reaches, so it has no effect.
  struct Step {
    int first_line = kLines;
    double db = 0;
  };

  int sample_rate;
  Step steps[3];
};

// By psy_sfreq_index.
constexpr AbsThreshold g_abs_threshold[] = {
    {32000, {{480, 96}}},
    {44100, {{368, 69.13}, {464, 96}}},
    {48000, {{328, 61.94}, {332, 68}, {428, 96}}},
};

// The energy of a line at 0 dB of the threshold in quiet, in dB.
constexpr double kThresholdReference = 41.837375;

double line_frequency(int line, int sample_rate) {
  return line * (static_cast<double>(sample_rate) / kPsyBlockSize);
}

// In dB, to two decimals. Lines share it in runs, and it is taken at the line behind the run.
double threshold_in_quiet(int line, int sample_rate) {
  const int run = line < 48 ? 1 : line < 96 ? 2 : line < 192 ? 4 : 8;
  const double khz = line_frequency((line / run + 1) * run, sample_rate) / 1000;
  const double db = 3.64 * std::pow(khz, -0.8) - 6.5 * std::exp(-0.6 * std::pow(khz - 3.3, 2)) +
                    0.001 * std::pow(khz, 4);
  return std::round(db * 100) / 100;
}

void load_abs_threshold(float* absthr, const AbsThreshold& table) {
  for (int line = 0; line < kLines; ++line) {
    double db = threshold_in_quiet(line, table.sample_rate);
    for (const AbsThreshold::Step& step : table.steps) {
      if (line >= step.first_line) db = step.db;
    }
    absthr[line] = static_cast<float>(std::pow(10.0, (db + kThresholdReference) / 10));
  }
}

void build_hann_window(float* window) {
  constexpr double kStep = 2 * std::numbers::pi / kPsyBlockSize;
  for (int i = 0; i < kPsyBlockSize; ++i) {
    // The shift by half a sample makes entries 0 and 1 equal, and neither is quite 0.
    window[i] = static_cast<float>(0.5 * (1 - std::cos((i - 0.5) * kStep)));
  }
}

// Interpolates between neighbouring edges: 1000 Hz lies halfway from 920 to 1080, which gives 8.5.
// The search starts at the second edge so that 0 Hz still has an edge below it, and the highest
// line, at 24000 Hz, stays under the last edge.
float bark_value(double frequency) {
  const float* above = std::lower_bound(g_bark_edges + 1, std::end(g_bark_edges), frequency);
  const float* below = above - 1;
  return static_cast<float>((below - g_bark_edges) + (frequency - *below) / (*above - *below));
}

void build_partitions(PsyTables& tables, int sample_rate) {
  int open = 0;
  float base = 0;
  for (int line = 0; line < kLines; ++line) {
    const float bark = bark_value(line_frequency(line, sample_rate));
    if (bark - base > kPartitionWidth) {
      ++open;
      base = bark;
    }
    tables.partition[line] = open;
    tables.numlines[open] += 1;
    tables.cbval[open] += bark;
  }
  for (int p = 0; p <= open; ++p) tables.cbval[p] /= tables.numlines[p];
}

// The share of a masker's energy that arrives `distance` bark higher up (ISO/IEC 11172-3, D.2.3).
float spreading_function(float distance) {
  const auto t = static_cast<float>(distance * 1.05);
  const double dip = t >= 0.5 && t <= 2.5 ? 8 * ((t - 0.5) * (t - 0.5) - 2 * (t - 0.5)) : 0;
  const double x = t + 0.474;
  const double slope = 15.811389 + 7.5 * x - 17.5 * std::sqrt(1 + x * x);
  return slope <= -100 ? 0 : static_cast<float>(std::exp((dip + slope) * kLogPerDecibel));
}

// Each rnorm includes the partition's own share of about 1, so it can be divided by later.
void build_spreading(PsyTables& tables) {
  for (int masked = 0; masked < kPartitions; ++masked) {
    for (int masker = 0; masker < kPartitions; ++masker) {
      tables.s[masker][masked] = spreading_function(tables.cbval[masked] - tables.cbval[masker]);
      tables.rnorm[masked] += tables.s[masker][masked];
    }
  }
}

// A run reaches from the first masker with a share in the group to the last, including those
// between that have none. If only maskers 3 and 5 reach a group, first is 3 and count is 3. A
// count of 0 marks a run not yet begun.
void find_spreading_runs(PsyTables& tables) {
  for (int group = 0; group < kPartitionRoom / kSpreadGroup; ++group) {
    PsyTables::Run& run = tables.s_flag[group];
    for (int masker = 0; masker < kPartitions; ++masker) {
      const float* shares = tables.s[masker] + group * kSpreadGroup;
      if (std::count(shares, shares + kSpreadGroup, 0.0f) == kSpreadGroup) continue;
      if (run.count == 0) run.first = masker;
      run.count = masker + 1 - run.first;
    }
  }
}

}  // namespace

// The rate is checked before anything is written, so tables that were refused are still zeroed and
// can be tried again.
bool init_psy_model(PsyTables& tables, int sample_rate) {
  const auto* threshold =
      std::find_if(std::begin(g_abs_threshold), std::end(g_abs_threshold),
                   [=](const AbsThreshold& table) { return table.sample_rate == sample_rate; });
  if (threshold == std::end(g_abs_threshold)) {
    std::fprintf(stderr, "error, invalid sampling frequency: %d Hz\n", sample_rate);
    return false;
  }
  const auto psy_sfreq_index = static_cast<int>(threshold - g_abs_threshold);
  std::fprintf(stderr, "absthr[][] sampling frequency index: %d\n", psy_sfreq_index);

  load_abs_threshold(tables.absthr, *threshold);
  build_hann_window(tables.window);
  build_partitions(tables, sample_rate);
  build_spreading(tables);
  find_spreading_runs(tables);
  // The floor of 24.5 dB holds up to 9 bark; at 12 bark the value is 27.5.
  for (int p = 0; p < kPartitions; ++p) tables.tmn[p] = std::max(tables.cbval[p] + 15.5f, 24.5f);
  return true;
}

}  // namespace mivu
