#pragma once

#include "mivu/mivu.h"
#include "mux/mux_state.h"

namespace mivu {

// Each makes the stream's next unit the current one, with the start delay added. Fails when none
// is queued.
bool take_video_unit(MuxState& mux);
bool take_audio_unit(MuxState& mux);

// Each writer delivers one pack with the present SCR: to the program file if there is one, else to
// `host`, which has room for it. They fail when the file cannot be written or a FIFO not be read.

// Unless it has ended, the stream must hold more than a packet's worth of units and of bytes.
[[nodiscard]] bool write_video_pack(MuxState& mux, MplexBuffer* host);
[[nodiscard]] bool write_audio_pack(MuxState& mux, MplexBuffer* host);

// The padding packs that open the stream carry its system header.
[[nodiscard]] bool write_padding_pack(MuxState& mux, MplexBuffer* host);

// Writes the end of the stream and closes the program file.
[[nodiscard]] bool finish_mux(MuxState& mux, MplexBuffer* host);

// One write for many packs is far cheaper than one for each.
[[nodiscard]] bool flush_program_file(MuxState& mux);

}  // namespace mivu
