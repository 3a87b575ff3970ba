#pragma once

#include "audio/audio_frame.h"

namespace mivu {

// Turns the samples into the codes of their allocated classes. A joint subband takes the mean of
// the channels and leaves its codes in channel 0. Codes without an allocation are 0.
void quantize_subbands(AudioFrame& frame, const AudioFrameParams& params);

}  // namespace mivu
