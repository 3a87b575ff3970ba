#pragma once

#include "mivu/mivu.h"
#include "mux/mux_state.h"

namespace mivu {

// The calls on one multiplexer take turns, while the encoders may feed its streams from another
// thread. What it writes depends on the streams alone, never on when its steps are run.

// Writes at most one pack: to the program file if the settings name one, else to `host`, which
// must have room for a whole pack. Tells `host`, unless it is null, the count of packs copied.
[[nodiscard]] MuxResult mux_step(MuxState& mux, MplexBuffer* host);

// Closes the program file. Fails when a step has failed or the file still lacked its end.
[[nodiscard]] bool mux_close(MuxState& mux);

// Whether the host should feed video next, rather than audio.
bool mux_needs_video(const MuxState& mux);

}  // namespace mivu
