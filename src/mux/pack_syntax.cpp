/*
 * Lays out the bytes of MPEG-1 and MPEG-2 program stream packs. The put_ functions take the write
 * cursor by reference and leave it behind what they wrote, so the order of calls is the order of
 * fields in the stream. Lengths are settled before anything is written: packet_header_length gives
 * a constant per stream and format, and pack_overhead lets callers size their payloads by the same
 * sum. A finished pack must fit in MIVU_MAX_PACK_SIZE.
 */
#include "mux/pack_syntax.h"

#include <algorithm>

#include "stream/big_endian.h"

namespace mivu {
namespace {

constexpr uint8_t kEndCode = 0xB9;
constexpr uint8_t kPackStartCode = 0xBA;
constexpr uint8_t kSystemHeaderStartCode = 0xBB;
constexpr uint8_t kPaddingStreamId = 0xBE;

constexpr uint8_t kStuffing = 0xFF;
constexpr uint8_t kNoStamps = 0x0F;  // MPEG-1

constexpr uint32_t kPacketPrefixLength = 6;  // the start code and packet_length
constexpr uint32_t kMinPaddingPacketLength = kPacketPrefixLength + 1;
constexpr uint32_t kStampLength = 5;
constexpr uint32_t kBufferSizeLength = 2;
constexpr uint32_t kPesFlagsLength = 3;  // with PES_header_data_length

void put_start_code(uint8_t code, uint8_t*& cursor) { put_big_endian(0x100 | code, 4, cursor); }

void put_stuffing_up_to(uint8_t* end, uint8_t*& cursor) {
  std::fill(cursor, end, kStuffing);
  cursor = end;
}

// Marker bits sit at 23 and 0, so the rate has 22 bits; a larger one would run into the upper
// marker.
void put_marked_rate(uint32_t rate, uint8_t*& cursor) {
  put_big_endian(1 << 23 | rate << 1 | 1, 3, cursor);
}

// Two bits of prefix, the scale and the size: in 1024 bytes for video, in 128 for audio.
void put_buffer_size(uint32_t prefix, uint8_t stream_id, uint32_t bytes, uint8_t*& cursor) {
  // Bit 13 is the scale, which leaves 13 bits for the size, rounded down. With prefix 0b01, 4096
  // bytes of audio give 32 and the field 0x4020; 47104 of video give 46 and 0x602E.
  const uint32_t scaled = stream_id == kVideoStreamId ? 1 << 13 | bytes / 1024 : bytes / 128;
  put_big_endian(prefix << 14 | scaled, kBufferSizeLength, cursor);
}

void put_pack_header(const PackHeader& header, uint8_t*& cursor) {
  put_start_code(kPackStartCode, cursor);
  put_timecode_field(header.format, header.scr, TimecodeField::scr, cursor);
  if (is_mpeg2(header.format)) {
    put_big_endian(header.mux_rate << 2 | 0b11, 3, cursor);
    *cursor++ = 0xF8;  // pack_stuffing_length 0
  } else {
    put_marked_rate(header.mux_rate, cursor);
  }
}

void put_stream_bound(uint8_t stream_id, uint32_t buffer_bytes, uint8_t*& cursor) {
  *cursor++ = stream_id;
  put_buffer_size(0b11, stream_id, buffer_bytes, cursor);
}

void put_system_header(const PackHeader& pack, const SystemHeader& header, uint8_t*& cursor) {
  const int video_bound = header.video_buffer_bytes.has_value();
  const int audio_bound = header.audio_buffer_bytes.has_value();
  const bool csps_flag = !is_mpeg2(pack.format);
  const int lock_flags = header.clocks_locked ? 0b11 : 0;

  put_start_code(kSystemHeaderStartCode, cursor);
  // Six bytes follow the length in any case, then three for each stream listed: 9 with one stream,
  // 12 with both.
  put_big_endian(6 + 3 * (video_bound + audio_bound), 2, cursor);
  put_marked_rate(pack.mux_rate, cursor);
  put_big_endian(audio_bound << 2 | csps_flag, 1, cursor);  // fixed_flag 0
  put_big_endian(lock_flags << 6 | 1 << 5 | video_bound, 1, cursor);
  *cursor++ = is_mpeg2(pack.format) ? 0x7F : 0xFF;  // packet_rate_restriction_flag 0, or reserved
  if (video_bound) put_stream_bound(kVideoStreamId, *header.video_buffer_bytes, cursor);
  if (audio_bound) put_stream_bound(kAudioStreamId, *header.audio_buffer_bytes, cursor);
}

// What lies between packet_length and the payload of a full packet.
uint32_t packet_header_length(StreamKind format, uint8_t stream_id) {
  // Room is kept for the most fields that the stream's packets can carry: 12 bytes for MPEG-1
  // video and 7 for audio, 16 and 11 for MPEG-2. So the payload's capacity does not depend on
  // which stamps a packet turns out to need.
  const uint32_t stamps = stream_id == kVideoStreamId ? 2 * kStampLength : kStampLength;
  const uint32_t flags = is_mpeg2(format) ? kPesFlagsLength + 1 : 0;  // and those of the extension
  return flags + stamps + kBufferSizeLength;
}

void put_stamps(StreamKind format, const Packet& packet, uint8_t*& cursor) {
  if (packet.pts_dts_code == PtsDtsCode::pts) {
    put_timecode_field(format, packet.pts, TimecodeField::pts_alone, cursor);
  } else if (packet.pts_dts_code == PtsDtsCode::pts_and_dts) {
    put_timecode_field(format, packet.pts, TimecodeField::pts_before_dts, cursor);
    put_timecode_field(format, packet.dts, TimecodeField::dts, cursor);
  } else if (!is_mpeg2(format)) {
    *cursor++ = kNoStamps;
  }
}

void put_mpeg1_packet_header(StreamKind format, const Packet& packet, uint32_t length,
                             uint8_t*& cursor) {
  // The fields are written at the front, then moved to the end of the header, as their length is
  // known only afterwards. copy_backward copes with the overlap and returns where the moved fields
  // begin. A lone PTS takes 5 of audio's 7 bytes, behind 2 of stuffing.
  uint8_t* const start = cursor;
  if (packet.buffer_bytes) put_buffer_size(0b01, packet.stream_id, *packet.buffer_bytes, cursor);
  put_stamps(format, packet, cursor);

  // Here the stuffing comes first.
  std::fill(start, std::copy_backward(start, cursor, start + length), kStuffing);
  cursor = start + length;
}

void put_mpeg2_packet_header(StreamKind format, const Packet& packet, uint32_t length,
                             uint8_t*& cursor) {
  uint8_t* const end = cursor + length;
  const bool original_or_copy = format == StreamKind::svcd;
  const bool extension_flag = packet.buffer_bytes.has_value();
  put_big_endian(0b10 << 6 | original_or_copy, 1, cursor);
  put_big_endian(static_cast<int>(packet.pts_dts_code) << 6 | extension_flag, 1, cursor);
  // PES_header_data_length counts what follows these three bytes, stuffing included: 13 for a full
  // video packet, whichever fields it has.
  put_big_endian(length - kPesFlagsLength, 1, cursor);
  put_stamps(format, packet, cursor);
  if (extension_flag) {
    *cursor++ = 0x1E;  // P-STD_buffer_flag and the reserved bits
    put_buffer_size(0b01, packet.stream_id, *packet.buffer_bytes, cursor);
  }
  put_stuffing_up_to(end, cursor);
}

void put_padding_packet(StreamKind format, uint8_t* end, uint8_t*& cursor) {
  const auto packet_length = static_cast<uint32_t>(end - cursor) - kPacketPrefixLength;
  put_start_code(kPaddingStreamId, cursor);
  put_big_endian(packet_length, 2, cursor);
  if (!is_mpeg2(format)) *cursor++ = kNoStamps;
  put_stuffing_up_to(end, cursor);
}

}  // namespace

uint32_t pack_overhead(StreamKind format, uint8_t stream_id) {
  const uint32_t pack_header_length = is_mpeg2(format) ? 14 : 12;
  return pack_header_length + kPacketPrefixLength + packet_header_length(format, stream_id);
}

Pack build_pack(const PackHeader& header, const Packet& packet, std::span<const uint8_t> payload) {
  const StreamKind format = header.format;
  const auto shortfall = static_cast<uint32_t>(packet.capacity - payload.size());
  // A gap of 7 bytes or more becomes a padding packet; a smaller one cannot hold one and lengthens
  // the header. With a capacity of 2294, a payload of 2290 adds 4 bytes of stuffing, and one of
  // 2200 is followed by 94 bytes of padding packet. The pack is equally long either way.
  const bool padded = shortfall >= kMinPaddingPacketLength;
  const uint32_t length = packet_header_length(format, packet.stream_id) + (padded ? 0 : shortfall);

  Pack pack{.pack_length = pack_overhead(format, packet.stream_id) + packet.capacity};
  uint8_t* cursor = pack.pack_buffer.data();
  put_pack_header(header, cursor);
  put_start_code(packet.stream_id, cursor);
  put_big_endian(length + payload.size(), 2, cursor);
  if (is_mpeg2(format)) {
    put_mpeg2_packet_header(format, packet, length, cursor);
  } else {
    put_mpeg1_packet_header(format, packet, length, cursor);
  }
  cursor = std::copy(payload.begin(), payload.end(), cursor);
  if (padded) put_padding_packet(format, cursor + shortfall, cursor);
  return pack;
}

Pack build_padding_pack(const PackHeader& header, const std::optional<SystemHeader>& system_header,
                        uint32_t pack_length) {
  Pack pack{.pack_length = pack_length};
  uint8_t* cursor = pack.pack_buffer.data();
  put_pack_header(header, cursor);
  if (system_header) put_system_header(header, *system_header, cursor);
  // The end is fixed by pack_length, so a system header takes its bytes from the padding.
  put_padding_packet(header.format, pack.pack_buffer.data() + pack_length, cursor);
  return pack;
}

void append_end_code(Pack& pack) {
  // On an empty pack this gives the four bytes of the code alone, as finish_mux wants without a
  // fixed rate.
  uint8_t* cursor = pack.pack_buffer.data() + pack.pack_length;
  put_start_code(kEndCode, cursor);
  pack.pack_length += kEndCodeLength;
}

}  // namespace mivu
