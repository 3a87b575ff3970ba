/*
 * Turns queued access units into packs and hands them to the program file's buffer or to the host.
 * A stream writer first fills a draft: it assigns units to the packet, charges the decoder buffer
 * models and picks the stamps. Only then does it read that many bytes from the FIFO and have the
 * pack built, so unit sizes and FIFO contents must describe the same bytes. A partly packed unit
 * stays current in MuxState for the next call.
 */
#include "mux/pack_writers.h"

#include <algorithm>

#include "mux/diagnostics.h"
#include "mux/pack_syntax.h"
#include "platform/messages.h"

namespace mivu {
namespace {

// How far the SCR stays behind the decoding time when it jumps.
constexpr double kJumpMargin = kTicksPerSecond / 2;

// A packet while units are assigned to it.
struct Draft {
  Packet packet;
  uint32_t taken = 0;             // payload bytes
  std::span<const uint8_t> head;  // the first of them, when they do not come from the FIFO

  uint32_t room() const { return packet.capacity - taken; }
};

struct VideoDraft : Draft {
  bool has_picture_start = false;
  std::optional<VideoAccessUnit> key_frame;  // the first I picture that begins here
};

void add_start_delay(const MuxState& mux, Timecode27M& stamp) {
  const StreamKind format = mux.parameters.mux_format;
  const double delay = mux.parameters.start_delay_ms * (kTicksPerSecond / 1000);
  stamp = timecode_add(format, timecode_from_double(format, delay), stamp);
}

PackHeader pack_header(const MuxState& mux) {
  return {mux.parameters.mux_format, scr_tc(mux), mux.layout.mux_rate};
}

// finish_mux calls this without write_pack, so the end counts in packs_copied but not in
// pack_count. With a program file, `host` is not touched.
void deliver(MuxState& mux, const Pack& pack, MplexBuffer* host) {
  // The pack's buffer has the zeros that complete a VideoCD sector.
  const bool sector = mux.parameters.mux_format == StreamKind::video_cd;
  const uint32_t length = sector ? mux.parameters.pack_size : pack.pack_length;
  if (mux.program_file) {
    mux.unwritten.insert(mux.unwritten.end(), pack.pack_buffer.data(),
                         pack.pack_buffer.data() + length);
    return;
  }
  std::copy_n(pack.pack_buffer.data(), length, host->destination);
  host->free_bytes -= length;
  host->bytes_written += length;
  ++mux.packs_copied;
}

bool write_pack(MuxState& mux, const Pack& pack, MplexBuffer* host) {
  constexpr size_t kMostUnwrittenBytes = 128 * 1024;
  deliver(mux, pack, host);
  ++mux.pack_count;
  // Only packs for the file gather in `unwritten`; for the host its size stays 0. Packs of 2048
  // bytes would be written 64 at a time.
  return mux.unwritten.size() < kMostUnwrittenBytes || flush_program_file(mux);
}

// Gives the payload's length, which falls short when a finished FIFO does.
std::optional<size_t> fetch_payload(EsByteFifo& fifo, const Draft& draft,
                                    std::span<uint8_t> payload_buffer) {
  const size_t head_length = draft.head.size();
  std::copy(draft.head.begin(), draft.head.end(), payload_buffer.begin());
  const auto popped = fifo_pop(fifo, payload_buffer.first(draft.taken).subspan(head_length));
  // An empty optional compares less than any value, so this turns down both no result and zero
  // bytes. A short read passes, and build_pack fills the gap.
  if (popped > 0u) return head_length + *popped;
  error_box("Error reading from an input file.");
  return std::nullopt;
}

bool write_stream_pack(MuxState& mux, EsByteFifo& fifo, const Draft& draft, MplexBuffer* host) {
  std::array<uint8_t, MIVU_MAX_PACK_SIZE> payload_buffer;
  const std::optional<size_t> length = fetch_payload(fifo, draft, payload_buffer);
  if (!length) return false;
  const auto payload = std::span(payload_buffer).first(*length);
  return write_pack(mux, build_pack(pack_header(mux), draft.packet, payload), host);
}

// Assigns as much of a unit as fits.
void pack_unit(Draft& draft, uint32_t& unit_size, DecoderBufferModel& buffer,
               const Timecode27M& removal_time) {
  // What does not fit stays for the next pack: 5000 bytes against a capacity of 2294 leave 2706,
  // then 412, and the third pack has 1882 bytes left for the next unit.
  const uint32_t piece = std::min(unit_size, draft.room());
  queue_buffer(buffer, piece, removal_time);
  unit_size -= piece;
  draft.taken += piece;
}

bool must_begin_pack(const MuxState& mux, const VideoAccessUnit& picture) {
  return mux.parameters.repeat_seq_header && picture.picture_type == PictureType::i;
}

void begin_picture(MuxState& mux, VideoDraft& draft) {
  VideoAccessUnit& picture = mux.current_video_au;
  if (must_begin_pack(mux, picture) && !picture.has_sequence_header) {
    const VideoStreamInfo& info = mux.video->info;
    // The head is not in the FIFO, so it is added to both counts: to the size because it takes up
    // room in the packet and the decoder's buffer, to the header length because it pushes the
    // picture start code back. Such a picture begins its pack, so the head comes first in the
    // payload.
    draft.head = std::span(info.head_bytes).first(info.head_length);
    picture.size += info.head_length;
    picture.header_length += info.head_length;
  }
  if (picture.picture_type == PictureType::i && !draft.key_frame) draft.key_frame = picture;
  if (is_mpeg2(mux.parameters.mux_format)) {
    // The lead beyond the margin, in pack periods, is what the schedule may skip: 0.9 s ahead with
    // packs of 2 ms gives 200. The last picture begun in a pack decides, as each overwrites the
    // value.
    const double lead = timecode_to_double(picture.dts) - timecode_to_double(scr_tc(mux));
    mux.video_surplus = std::max(lead - kJumpMargin, 0.0) / mux.layout.pack_time;
  }
}

// A packet's stamps belong to the first picture start code in it (ISO/IEC 13818-1, 2.4.3.7). It
// goes without any when that picture's headers began in the packet before.
void pack_picture_start(MuxState& mux, VideoDraft& draft) {
  const VideoAccessUnit& picture = mux.current_video_au;
  if (mux.video_au_new && !draft.has_picture_start) {
    draft.packet.pts_dts_code = check_video_timestamps(mux, picture);
    draft.packet.pts = picture.pts;
    draft.packet.dts = picture.dts;
  }
  // Set even when no stamps were given, so that a later picture in this packet cannot supply its
  // own.
  draft.has_picture_start = true;
  mux.picture_start_pending = false;
}

void pack_picture(MuxState& mux, VideoDraft& draft) {
  VideoAccessUnit& picture = mux.current_video_au;
  if (mux.video_au_new) begin_picture(mux, draft);
  if (mux.picture_start_pending) {
    // header_length is the distance to the picture start code. With 30 bytes of headers and room
    // for 20, 10 remain, and the next packet gets the start code but no stamps. This has to come
    // before pack_unit, which shrinks the room.
    if (picture.header_length < draft.room()) pack_picture_start(mux, draft);
    picture.header_length -= std::min(picture.header_length, draft.room());
  }
  pack_unit(draft, picture.size, mux.video_buffer, picture.dts);
  mux.video_au_new = false;
}

void pack_audio_frame(MuxState& mux, Draft& draft) {
  AudioAccessUnit& frame = mux.current_audio_au;
  if (mux.audio_au_new && draft.packet.pts_dts_code == PtsDtsCode::none) {
    draft.packet.pts_dts_code = check_audio_timestamp(mux, frame);
    draft.packet.pts = frame.pts;
  }
  pack_unit(draft, frame.size, mux.audio_buffer, frame.pts);
  mux.audio_au_new = false;
}

void report_key_frame(const VideoDraft& draft, MplexBuffer& host) {
  // The packet's stamps may belong to an earlier picture in the same pack; the key frame's own
  // serve when there are none. packet.dts is filled in even if only a PTS is written.
  const bool stamped = draft.packet.pts_dts_code != PtsDtsCode::none;
  const Timecode27M& pts = stamped ? draft.packet.pts : draft.key_frame->pts;
  const Timecode27M& dts = stamped ? draft.packet.dts : draft.key_frame->dts;
  host.key_frame = 1;
  host.pts = static_cast<int64_t>(timecode_to_double(pts));
  host.dts = static_cast<int64_t>(timecode_to_double(dts));
}

// VideoCD gives each stream an opening pack of its own, the video first.
SystemHeader take_system_header(MuxState& mux) {
  const bool one_each = mux.parameters.mux_format == StreamKind::video_cd && mux.video && mux.audio;
  const bool first = mux.pack_count == 0;
  SystemHeader header{.clocks_locked = mux.parameters.clocks_locked};
  if (mux.video && first) header.video_buffer_bytes = mux.layout.video_buffer_bytes;
  // Set before the audio test, which reads it. For VideoCD with both streams, the first call lists
  // the video and leaves the flag set; the second, with pack_count at 1, lists the audio and
  // clears it. Otherwise one call lists all.
  mux.first_pack_pending = one_each && first;
  if (mux.audio && !mux.first_pack_pending) {
    header.audio_buffer_bytes = mux.layout.audio_buffer_bytes;
  }
  return header;
}

// The bytes by which a padding pack falls short of the pack size.
uint32_t padding_shortfall(const MuxState& mux, const std::optional<SystemHeader>& header) {
  constexpr uint32_t kAudioAlone = 5;  // the room of a DTS
  constexpr uint32_t kVideoCdOpeningAudioAlone = 2;
  const StreamKind format = mux.parameters.mux_format;
  if (format == StreamKind::svcd || format == StreamKind::dvd) return 0;  // a pack is a sector
  if (header && header->audio_buffer_bytes && format == StreamKind::video_cd) {
    return mux.video ? kVideoCdAudioFill : kVideoCdOpeningAudioAlone;
  }
  // On VideoCD, deliver makes up the difference with zeros; for the other kinds the pack is
  // shorter.
  return mux.video ? 0 : kAudioAlone;
}

}  // namespace

bool take_video_unit(MuxState& mux) {
  const std::optional<VideoAccessUnit> unit = mux.video->units.pop();
  // After a writer has used up a unit, this leaves its size at 0, which choose_pack takes for the
  // stream's end.
  if (!unit) return false;
  mux.current_video_au = *unit;
  add_start_delay(mux, mux.current_video_au.dts);
  add_start_delay(mux, mux.current_video_au.pts);
  mux.video_au_new = mux.picture_start_pending = true;
  return true;
}

bool take_audio_unit(MuxState& mux) {
  const std::optional<AudioAccessUnit> unit = mux.audio->units.pop();
  if (!unit) return false;
  mux.current_audio_au = *unit;
  add_start_delay(mux, mux.current_audio_au.pts);
  mux.audio_au_new = true;
  return true;
}

bool write_video_pack(MuxState& mux, MplexBuffer* host) {
  VideoDraft draft;
  draft.packet = {.stream_id = kVideoStreamId, .capacity = mux.layout.video_payload};
  if (mux.video_std_flag) draft.packet.buffer_bytes = mux.layout.video_buffer_bytes;
  mux.video_std_flag = mux.parameters.repeat_std_fields;
  // The next unit is taken before the room is tested, so a unit that ends exactly with the packet
  // still gets its successor. A picture that must begin a pack becomes current but waits for the
  // next call.
  do {
    pack_picture(mux, draft);
  } while (mux.current_video_au.size == 0 && take_video_unit(mux) && draft.room() > 0 &&
           !must_begin_pack(mux, mux.current_video_au));

  if (!write_stream_pack(mux, mux.video->fifo, draft, host)) return false;
  if (draft.key_frame && !mux.program_file) report_key_frame(draft, *host);
  return true;
}

bool write_audio_pack(MuxState& mux, MplexBuffer* host) {
  Draft draft{.packet = {.stream_id = kAudioStreamId, .capacity = mux.layout.audio_payload}};
  if (mux.audio_std_flag) draft.packet.buffer_bytes = mux.layout.audio_buffer_bytes;
  mux.audio_std_flag = mux.parameters.repeat_std_fields;
  do {
    pack_audio_frame(mux, draft);
  } while (mux.current_audio_au.size == 0 && take_audio_unit(mux) && draft.room() > 0);

  return write_stream_pack(mux, mux.audio->fifo, draft, host);
}

bool write_padding_pack(MuxState& mux, MplexBuffer* host) {
  std::optional<SystemHeader> system_header;
  if (mux.first_pack_pending) system_header = take_system_header(mux);
  const uint32_t length = mux.parameters.pack_size - padding_shortfall(mux, system_header);
  return write_pack(mux, build_padding_pack(pack_header(mux), system_header, length), host);
}

bool flush_program_file(MuxState& mux) {
  if (mux.unwritten.empty()) return true;
  const bool written = mux.program_file.write(mux.unwritten.data(), mux.unwritten.size());
  // Cleared after a failed write too, so those bytes are not tried again.
  mux.unwritten.clear();
  if (!written) log_message("Unable to write to output file.");
  return written;
}

bool finish_mux(MuxState& mux, MplexBuffer* host) {
  // The discs, which are the kinds of a fixed rate, end with a whole sector.
  Pack pack;
  if (mux.parameters.fixed_mux_rate != 0) {
    // One period for this pack plus the surplus not yet spent: with 3.5 left, the SCR moves on by
    // 4.5 periods.
    mux.scr += (1 + mux.video_surplus) * mux.layout.pack_time;
    pack = build_padding_pack(pack_header(mux), {}, mux.parameters.pack_size - kEndCodeLength);
  }
  append_end_code(pack);
  deliver(mux, pack, host);
  if (mux.program_file && !(flush_program_file(mux) && mux.program_file.close())) {
    log_with_program_name(mux, "Unable to write to program file %s.");
    return false;
  }
  log_summary(mux);
  return true;
}

}  // namespace mivu
