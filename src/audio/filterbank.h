#pragma once

#include <cstdint>

#include "audio/audio_frame.h"
#include "audio/audio_kernels.h"

namespace mivu {

// The polyphase analysis filterbank (ISO/IEC 11172-3, C.1.3). It starts from silence.
struct Filterbank {
  Filterbank();

  AnalysisHistory history[kMaxChannels];
  alignas(16) FilterMatrix m;
};

// Splits the next kSamplesPerFrame samples of a channel into subbands. `sb_sample` is 16-byte
// aligned.
void run_filterbank(Filterbank& bank, const AudioKernels& kernels, int channel,
                    const int16_t* samples, SubbandSamples& sb_sample);

}  // namespace mivu
