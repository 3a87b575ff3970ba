#pragma once

#include <cstdint>

#include "audio/audio_frame.h"
#include "stream/bit_writer.h"

namespace mivu {

constexpr uint32_t layer_code(const AudioFrameHeader& header) { return 4 - header.layer; }

// Writes a quantised frame (ISO/IEC 11172-3, 2.4.1.2) and `unused_bits` zeros behind it. The writer
// has the room.
void put_audio_frame(BitWriter& writer, const AudioFrame& frame, const AudioFrameParams& params,
                     int unused_bits);

}  // namespace mivu
