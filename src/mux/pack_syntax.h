#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "stream/timecode.h"

// The bytes of ISO/IEC 11172-1, 2.4.3 and ISO/IEC 13818-1, 2.5.3. A pack holds one packet, whose
// header has a fixed length: stuffing stands in for the fields that it lacks.

namespace mivu {

inline constexpr uint8_t kAudioStreamId = 0xC0;
inline constexpr uint8_t kVideoStreamId = 0xE0;

struct Pack {
  std::array<uint8_t, MIVU_MAX_PACK_SIZE> pack_buffer{};  // zeros beyond the length
  uint32_t pack_length = 0;
};

struct PackHeader {
  StreamKind format = StreamKind::mpeg1;
  Timecode27M scr;
  uint32_t mux_rate = 0;
};

// It lists the streams that have a buffer size.
struct SystemHeader {
  bool clocks_locked = false;
  std::optional<uint32_t> video_buffer_bytes;
  std::optional<uint32_t> audio_buffer_bytes;
};

// PTS_DTS_flags
enum class PtsDtsCode { none = 0b00, pts = 0b10, pts_and_dts = 0b11 };

struct Packet {
  uint8_t stream_id = 0;
  uint32_t capacity = 0;  // for payload; stuffing or a padding packet takes up what is not used
  std::optional<uint32_t> buffer_bytes;
  PtsDtsCode pts_dts_code = PtsDtsCode::none;  // an audio packet has no room for a DTS
  Timecode27M pts;
  Timecode27M dts;
};

// The bytes of a full pack that are not payload.
uint32_t pack_overhead(StreamKind format, uint8_t stream_id);

Pack build_pack(const PackHeader& header, const Packet& packet, std::span<const uint8_t> payload);

Pack build_padding_pack(const PackHeader& header, const std::optional<SystemHeader>& system_header,
                        uint32_t pack_length);

inline constexpr uint32_t kEndCodeLength = 4;

void append_end_code(Pack& pack);

}  // namespace mivu
