#pragma once

#include "audio/audio_kernels.h"

namespace mivu {

// The partitions that are spread into at a time.
inline constexpr int kSpreadGroup = 8;

// All of the psychoacoustic model that depends on the sampling rate alone. A partition is a run of
// lines about a third of a bark wide; at 32 kHz the last four hold none. Energies are those of the
// unscaled transform of 16-bit samples.
struct alignas(16) PsyTables {
  struct Run {
    int first = 0;
    int count = 0;
  };

  float window[kPsyBlockSize];
  float absthr[kLineRoom];  // the threshold in quiet
  int partition[kLineRoom];
  int numlines[kPartitionRoom];
  float cbval[kPartitionRoom];  // mean bark value
  float tmn[kPartitionRoom];    // the SNR that a tone needs to mask noise, dB

  // s[j][i] is the share of partition j's energy that spreads into partition i.
  float s[kPartitionRoom][kPartitionRoom];
  float rnorm[kPartitionRoom];                // the sum of the shares that a partition receives
  Run s_flag[kPartitionRoom / kSpreadGroup];  // the partitions that reach each group
};

// Fills zeroed tables, and says so on standard error. Refuses a rate that Layer II lacks.
[[nodiscard]] bool init_psy_model(PsyTables& tables, int sample_rate);

}  // namespace mivu
