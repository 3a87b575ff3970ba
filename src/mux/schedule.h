#pragma once

#include "mux/mux_state.h"

namespace mivu {

enum class NextPack {
  opening,
  audio,
  video,
  navigation,  // DVD: padding, in the place where an authoring tool puts a navigation pack
  idle,        // nothing is due
  end,
};

NextPack choose_pack(const MuxState& mux);

// Decides which streams are due at the present SCR.
void update_schedule(MuxState& mux);

// Moves on by a pack period, or by more while the video is far ahead.
void advance_schedule(MuxState& mux);

// Moves on to the end of a pause that is too long to be padded or stepped through, as a leap in the
// host's stamps makes one. Does nothing and returns false when the pause is shorter.
[[nodiscard]] bool skip_long_pause(MuxState& mux);

}  // namespace mivu
