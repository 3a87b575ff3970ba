#pragma once

#include <cstdint>

#include "audio/audio_frame.h"
#include "audio/audio_kernels.h"
#include "audio/psy_tables.h"

namespace mivu {

// Psychoacoustic model 2 (ISO/IEC 11172-3, D.2), on magnitudes alone and without pre-echo control.
struct PsyModelState {
  struct Channel {
    alignas(16) float raudio[2][kLineRoom] = {};  // the magnitudes of the last two blocks
    int16_t psy_save[kPsySaveSize] = {};          // the last samples
  };

  bool psy_ready = false;
  PsyTables tables = {};
  Channel channels[kMaxChannels];
};

// Gives the signal-to-mask ratios, in dB, of the next kSamplesPerFrame samples of a channel. The
// first run settles the sampling rate for good; at a rate that is refused `smr` stays as it was.
void run_psy_model(PsyModelState& model, const AudioKernels& kernels, int channel,
                   const int16_t* samples, int sample_rate, float (&smr)[kSubbands]);

}  // namespace mivu
