#pragma once

#include "mux/mux_state.h"
#include "mux/pack_syntax.h"

namespace mivu {

// Says which stamps a picture's packet carries, and counts the packet if it comes too late.
PtsDtsCode check_video_timestamps(MuxState& mux, const VideoAccessUnit& picture);

// The same for the packet in which an audio frame begins.
PtsDtsCode check_audio_timestamp(MuxState& mux, const AudioAccessUnit& frame);

// `format` has one %s, for the program file's name.
void log_with_program_name(const MuxState& mux, const char* format);

void log_summary(const MuxState& mux);

}  // namespace mivu
