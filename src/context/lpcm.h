#pragma once

#include <cstdint>
#include <span>

#include "context/frame_delivery.h"
#include "mivu/mivu.h"

namespace mivu {

// Makes one record of little-endian PCM, turned big-endian. While `header_pending` is set a header
// comes first; it stays set until a record has been accepted.
[[nodiscard]] bool push_lpcm_packet(FrameDelivery& delivery, bool& header_pending,
                                    const PcmFormatRecord& format, std::span<const uint8_t> pcm,
                                    int64_t stamp);

// Copies bytes, exchanging the two of every whole 16-bit word.
void copy_swapping_bytes(std::span<const uint8_t> source, uint8_t* destination);

}  // namespace mivu
