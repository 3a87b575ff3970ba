#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "stream/stream_kind.h"
#include "support/files.h"

// A demultiplexer and a system target decoder, which share no code with the multiplexer. Times are
// 27 MHz ticks, counted on across the wrap of the clock.

namespace mivu {

inline constexpr StreamKind kAllKinds[] = {StreamKind::mpeg1, StreamKind::video_cd,
                                           StreamKind::mpeg2, StreamKind::svcd, StreamKind::dvd};

inline constexpr int64_t kPicturePeriod = MIVU_TICKS_PER_SECOND / 25;
inline constexpr int64_t kFramePeriod = 648'000;  // 48 kHz

constexpr int64_t start_delay(StreamKind kind) {
  return (kind == StreamKind::video_cd ? 344 : 180) * 27'000;
}

enum StreamId : uint8_t { kPadding = 0xBE, kAudio = 0xC0, kVideo = 0xE0 };

// A pack and its first packet.
struct ParsedPack {
  size_t size = 0;  // up to the next pack or the end of the file
  int64_t scr = 0;
  uint32_t mux_rate = 0;
  Bytes system_header;  // what follows its length

  uint8_t stream_id = 0;
  Bytes packet_header;  // what follows its length
  std::optional<int64_t> pts, dts;
  std::optional<size_t> buffer_bytes;
  size_t begin = 0, end = 0;  // of the payload, in its elementary stream

  size_t trailing_padding = 0;  // a further packet
  size_t trailing_zeros = 0;
};

struct ProgramStream {
  bool mpeg2 = false;
  std::vector<ParsedPack> packs;
  Bytes video, audio;

  std::vector<ParsedPack> packs_of(StreamId id) const;
};

// Throws at a wrong start code, marker bit, length or stuffing byte, and unless the only end code
// is at the very end.
ProgramStream demultiplex(std::span<const uint8_t> bytes);

// Whole packs, a rising SCR that keeps to the rate, and the kind's rate and system headers.
void expect_shape_of(StreamKind kind, const ProgramStream& program);

// Where an access unit lies in its elementary stream, and the times it should have.
struct UnitPlace {
  size_t begin = 0;
  size_t start = 0;  // of the picture start code or the sync word
  size_t end = 0;
  int64_t pts = 0, dts = 0;
};

// Each packet has the stamps of the first unit that starts in it.
void expect_stamps(const ProgramStream& program, StreamId id, std::span<const UnitPlace> units);

// Each unit is whole in the decoder's buffer when it is decoded, and the buffer never overflows.
void expect_decodable(const ProgramStream& program, StreamId id, std::span<const UnitPlace> units);

}  // namespace mivu
