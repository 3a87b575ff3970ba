/*
 * Builds the four Layer II allocation tables at compile time and picks one for a frame header.
 * load_alloc_table spreads the compact rows over the subbands and has class_of fill in each class.
 * At run time only an index is computed, and the reference returned stays valid throughout.
 */
#include "audio/alloc_tables.h"

#include <bit>

#include "stream/stream_info.h"

namespace mivu {
namespace {

// The subbands below `end` that no earlier row covers offer these classes, given by their steps.
struct SubbandRow {
  int end;
  // Width of the allocation field, which also tells how many steps are read: 3 bits give 7.
  int nbal;
  unsigned steps[kMaxAllocationValues - 1];
};

// ISO/IEC 11172-3, Tables B.2a and B.2b.
constexpr SubbandRow kHighRateRows[] = {
    {3, 4, {3, 7, 15, 31, 63, 127, 255, 511, 1023, 2047, 4095, 8191, 16383, 32767, 65535}},
    {11, 4, {3, 5, 7, 9, 15, 31, 63, 127, 255, 511, 1023, 2047, 4095, 8191, 65535}},
    {23, 3, {3, 5, 7, 9, 15, 31, 65535}},
    {30, 2, {3, 5, 65535}},
};

// Tables B.2c and B.2d.
constexpr SubbandRow kLowRateRows[] = {
    {2, 4, {3, 5, 9, 15, 31, 63, 127, 255, 511, 1023, 2047, 4095, 8191, 16383, 32767}},
    {12, 3, {3, 5, 9, 15, 31, 63, 127}},
};

// With 3, 5 or 9 steps three samples share a code: 27 combinations fit in 5 bits, 125 in 7 and 729
// in 10. The default expects one less than a power of two, so 15 steps give 4 bits and class 4.
constexpr AllocEntry class_of(unsigned steps) {
  const int width = std::bit_width(steps);
  switch (steps) {
    case 3: return {.steps = 3, .bits = 5, .group = 1, .quant_class = 0};
    case 5: return {.steps = 5, .bits = 7, .group = 1, .quant_class = 1};
    case 7: return {.steps = 7, .bits = 3, .group = 3, .quant_class = 2};
    case 9: return {.steps = 9, .bits = 10, .group = 1, .quant_class = 3};
    default:
      return {.steps = static_cast<int>(steps), .bits = width, .group = 3, .quant_class = width};
  }
}

constexpr AllocTable load_alloc_table(const SubbandRow* row, int sblimit) {
  AllocTable table{.sblimit = sblimit};
  for (int sb = 0; sb < sblimit; ++sb) {
    // The ends must rise, and the last must be no lower than sblimit.
    if (sb == row->end) ++row;
    // Must come first, since max_allocation reads it.
    table.alloc[sb][0].bits = row->nbal;
    for (int a = 1; a <= max_allocation(table, sb); ++a) {
      table.alloc[sb][a] = class_of(row->steps[a - 1]);
    }
  }
  return table;
}

// In the order of the numbers from alloc_table_number.
constexpr AllocTable kAllocTables[] = {
    load_alloc_table(kHighRateRows, 27), load_alloc_table(kHighRateRows, 30),
    load_alloc_table(kLowRateRows, 8), load_alloc_table(kLowRateRows, 12)};

// At 44.1 kHz, 64 kbit/s per channel gives 0, 112 gives 1 and 48 gives 2; at 32 kHz, 48 gives 3.
int alloc_table_number(int sample_rate, int kbit_per_channel) {
  if (kbit_per_channel >= 56 && (sample_rate == 48000 || kbit_per_channel <= 80)) return 0;
  if (kbit_per_channel >= 96) return 1;
  return sample_rate != 32000 && kbit_per_channel <= 48 ? 2 : 3;
}

}  // namespace

const AllocTable& pick_alloc_table(const AudioFrameHeader& header, int channel_count) {
  return kAllocTables[alloc_table_number(kSamplingRates[header.sampling_frequency],
                                         kLayer2BitRates[header.bitrate_index] / channel_count)];
}

}  // namespace mivu
