#pragma once

#include "audio/audio_frame.h"

namespace mivu {

inline constexpr int kQuantClasses = 17;
inline constexpr int kMaxAllocationValues = 16;

// A granule is three consecutive samples of a subband.
inline constexpr int kGranuleSamples = 3;
inline constexpr int kGranulesPerFrame = kBlocksPerFrame / kGranuleSamples;

// A class of quantisation (ISO/IEC 11172-3, Table B.4).
struct AllocEntry {
  int steps = 0;
  int bits = 0;         // of one code
  int group = 0;        // codes for a granule: 3, or 1 where its samples share a code
  int quant_class = 0;  // its place among the classes, from the coarsest
};

// The class of each allocation value in each subband. Value 0 stands for no samples, and its `bits`
// are the width of the subband's allocation field.
struct AllocTable {
  int sblimit = 0;
  AllocEntry alloc[kSubbands][kMaxAllocationValues] = {};
};

constexpr int nbal(const AllocTable& table, int sb) { return table.alloc[sb][0].bits; }

constexpr int max_allocation(const AllocTable& table, int sb) { return (1 << nbal(table, sb)) - 1; }

// The table that a decoder takes for this header.
const AllocTable& pick_alloc_table(const AudioFrameHeader& header, int channel_count);

}  // namespace mivu
