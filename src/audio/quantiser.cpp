#include "audio/quantiser.h"

#include <algorithm>

#include "audio/alloc_tables.h"
#include "audio/scale_factors.h"

namespace mivu {
namespace {

// ISO/IEC 11172-3, Table C.6, by class. A is steps / (2 * quant_msb), and B is A - 1 to nine
// decimals.
constexpr float quant_coef_b[kQuantClasses] = {
    -0.25f,        -0.375f,       -0.125f,       -0.4375f,      -0.0625f,      -0.03125f,
    -0.015625f,    -0.0078125f,   -0.00390625f,  -0.001953125f, -0.000976563f, -0.000488281f,
    -0.000244141f, -0.000122070f, -0.000061035f, -0.000030518f, -0.000015259f};
constexpr int quant_msb[kQuantClasses] = {2,   4,   4,    8,    8,    16,   32,    64,   128,
                                          256, 512, 1024, 2048, 4096, 8192, 16384, 32768};

// A code is the leading bits of A * sample / scale + B with the sign bit inverted (C.1.5.2.7),
// which comes to one product and one sum. Each subband has its own, so that a block is one plain
// loop.
struct Quantisers {
  double gain[kSubbands] = {};
  double offset[kSubbands] = {};
  int top[kSubbands] = {};
};

void set_quantiser(Quantisers& quantisers, int sb, const AllocEntry& entry, int scale_index) {
  const double msb = quant_msb[entry.quant_class];
  const double quant_coef_a = entry.steps / (2 * msb);
  quantisers.gain[sb] = quant_coef_a * msb / scalefactor_values[scale_index];
  quantisers.offset[sb] = (quant_coef_b[entry.quant_class] + 1.0) * msb;
  quantisers.top[sb] = entry.steps - 1;
}

// Subbands `first` to `end` - 1 of the samples that channel `ch` sends.
void quantize_range(AudioFrame& frame, const AllocTable& table, int ch, int first, int end,
                    const SubbandSamples& samples, const ScaleFactors& scales) {
  for (int third = 0; third < kThirds; ++third) {
    Quantisers quantisers;
    for (int sb = first; sb < end; ++sb) {
      if (const int a = frame.allocation[ch][sb]) {
        set_quantiser(quantisers, sb, table.alloc[sb][a], scales[third][sb]);
      }
    }
    for (int block = third * kBlocksPerThird; block < (third + 1) * kBlocksPerThird; ++block) {
      for (int sb = first; sb < end; ++sb) {
        // A sample that reaches its scale factor would fall outside the class.
        const auto code =
            static_cast<int>(samples[block][sb] * quantisers.gain[sb] + quantisers.offset[sb]);
        frame.subband[ch][block][sb] = std::min(std::max(code, 0), quantisers.top[sb]);
      }
    }
  }
}

}  // namespace

void quantize_subbands(AudioFrame& frame, const AudioFrameParams& params) {
  const AllocTable& table = *params.alloc_table;
  const int bound = params.jsbound < params.sblimit ? params.jsbound : kSubbands;
  for (int ch = 0; ch < params.channel_count; ++ch) {
    quantize_range(frame, table, ch, 0, bound, frame.sb_sample[ch], frame.scalefactor[ch]);
  }
  if (bound < kSubbands) {
    quantize_range(frame, table, 0, bound, kSubbands, frame.j_sample, frame.j_scale);
  }
}

}  // namespace mivu
