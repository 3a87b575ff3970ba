#pragma once

#include "audio/audio_frame.h"

namespace mivu {

// The first joint subband for a mode_extension of 0 to 3 (ISO/IEC 11172-3, 2.4.2.3).
constexpr int get_jsbound(int mode_extension) { return 4 * (mode_extension + 1); }

// Fills the frame's allocation from its smr and scfsi, and returns how many of the frame's bits
// stay unused. In a joint-stereo stream it first settles the header's mode and jsbound.
int allocate_bits(AudioFrame& frame, AudioFrameParams& params, int frame_bits);

}  // namespace mivu
