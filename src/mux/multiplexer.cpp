/*
 * Turns queued video and audio units into a sequence of packs, one step at a time. Each step first
 * makes sure that there is somewhere to write and that the streams hold enough data, then asks the
 * schedule which pack comes next, writes it and advances the clock. The first step to get that far
 * also drops empty streams and derives the layout. A missing input or output gives `waiting`,
 * which can be retried, whereas `ended` and `failed` are kept in MuxState and returned from then
 * on.
 */
#include "mux/multiplexer.h"

#include <algorithm>

#include "mux/diagnostics.h"
#include "mux/pack_writers.h"
#include "mux/schedule.h"

namespace mivu {
namespace {

// A null pointer means that the stream is absent or was dropped at the start.
template <class Stream>
bool is_running(const Stream* stream) {
  return stream && !stream->units.status().ended;
}

template <class Stream>
bool lacks_unit(const Stream* stream) {
  if (!stream) return false;
  const auto status = stream->units.status();
  return status.units == 0 && !status.ended;
}

// A running stream must hold a packet and a half, in its units and in its FIFO alike. No packet
// then reaches the end of what has come so far, and so none depends on when it is made.
template <class Stream>
bool lacks_bytes(const Stream& stream, uint32_t bytes_in_hand, uint32_t payload) {
  // The status is read once, so that the byte count and the ended flag belong to the same moment.
  const auto status = stream.units.status();
  // The smaller of the two counts decides. `bytes_in_hand` is what has left the unit queue but is
  // still to be written.
  const uint64_t bytes = std::min(bytes_in_hand + status.bytes, fifo_size(stream.fifo));
  // For a payload of 2000, 3000 bytes aren't enough and 3001 are. A stream that has ended passes
  // with whatever is left.
  return !status.ended && bytes <= payload * 3 / 2;
}

// The stream without which the next step can do nothing. What a stream holds only grows until that
// step, so an answer of none stays true.
std::optional<MuxSource> awaited_source(const MuxState& mux) {
  // The unit checks come first, as choosing a pack relies on them.
  if (lacks_unit(mux.video)) return MuxSource::video;
  if (lacks_unit(mux.audio)) return MuxSource::audio;
  const NextPack next = choose_pack(mux);
  if (next == NextPack::video && lacks_bytes(*mux.video, 0, mux.layout.video_payload)) {
    return MuxSource::video;
  }
  // The current audio unit has already been taken from the queue, so its size is added back.
  if (next == NextPack::audio &&
      lacks_bytes(*mux.audio, mux.current_audio_au.size, mux.layout.audio_payload)) {
    return MuxSource::audio;
  }
  return std::nullopt;
}

// Only the host can be short of room here, and that leads to waiting, not failure.
bool can_deliver(const MuxState& mux, const MplexBuffer* host) {
  if (mux.settings.program_name) return true;
  return host && host->destination && host->free_bytes >= mux.parameters.pack_size;
}

bool create_program_file(MuxState& mux) {
  mux.program_file = File::create(*mux.settings.program_name);
  if (!mux.program_file) log_with_program_name(mux, "Unable to open program file %s.");
  return static_cast<bool>(mux.program_file);
}

// Every stream has a unit queued or has ended.
MuxResult start_mux(MuxState& mux) {
  mux.mux_started = true;
  // Given the precondition, taking a unit fails only for a stream that ended empty. It is treated
  // as absent from here on.
  if (mux.video && !take_video_unit(mux)) mux.video = nullptr;
  if (mux.audio && !take_audio_unit(mux)) mux.audio = nullptr;
  // Comes before the file is created, so empty streams leave no file behind.
  if (!mux.video && !mux.audio) return MuxResult::ended;
  if (mux.settings.program_name && !create_program_file(mux)) return MuxResult::failed;

  // Must follow the dropping of empty streams, as the rate and buffers are derived from those that
  // remain.
  mux.layout = derive_mux_layout(mux.parameters, mux.video ? &mux.video->info : nullptr,
                                 mux.audio ? &mux.audio->info : nullptr, mux.settings.level,
                                 mux.settings.vbv_buffer_size);
  mux.video_buffer.capacity = mux.layout.video_buffer_bytes;
  mux.audio_buffer.capacity = mux.layout.audio_buffer_bytes;
  update_schedule(mux);
  return MuxResult::progress;
}

// Also notes which stream the pack drew on; mux_needs_video falls back on that.
bool fill_pack_period(MuxState& mux, NextPack next, MplexBuffer* host) {
  switch (next) {
    case NextPack::audio:
      mux.source_requirement = MuxSource::audio;
      return write_audio_pack(mux, host);
    case NextPack::video:
      mux.source_requirement = MuxSource::video;
      return write_video_pack(mux, host);
    case NextPack::navigation:
      mux.source_requirement = MuxSource::video;
      mux.nav_pack_due = false;
      return write_padding_pack(mux, host);
    // MPEG-2 succeeds here without writing anything, and the time simply passes.
    case NextPack::idle:
      // Only an MPEG-1 stream keeps to a constant rate.
      return is_mpeg2(mux.parameters.mux_format) || write_padding_pack(mux, host);
    default: return write_padding_pack(mux, host);
  }
}

MuxResult run_step(MuxState& mux, MplexBuffer* host) {
  if (!can_deliver(mux, host)) return MuxResult::waiting;
  if (!mux.mux_started) {
    if (awaited_source(mux)) return MuxResult::waiting;
    if (const MuxResult result = start_mux(mux); result != MuxResult::progress) return result;
  }
  // Checked again because starting takes units from the queues and sets the layout that the byte
  // test needs.
  if (awaited_source(mux)) return MuxResult::waiting;

  const NextPack next = choose_pack(mux);
  if (next == NextPack::end) return finish_mux(mux, host) ? MuxResult::ended : MuxResult::failed;
  if (next == NextPack::idle && skip_long_pause(mux)) return MuxResult::progress;
  if (!fill_pack_period(mux, next, host)) return MuxResult::failed;
  // Writing may have used up the last data, so the choice is made afresh. After the last pack the
  // clock stays where it is.
  if (choose_pack(mux) != NextPack::end) advance_schedule(mux);
  return MuxResult::progress;
}

}  // namespace

MuxResult mux_step(MuxState& mux, MplexBuffer* host) {
  MuxResult result = mux.outcome ? *mux.outcome : run_step(mux, host);
  // While waiting, what was written so far is pushed to the file, and a failure in that is final.
  if (result == MuxResult::waiting && !flush_program_file(mux)) result = MuxResult::failed;
  if (result == MuxResult::ended || result == MuxResult::failed) {
    mux.outcome = result;
    mux.program_file = File();
  }
  if (host) host->packs_written = mux.packs_copied;
  return result;
}

// A final step closes the file itself, so one still open here means that the program was never
// completed. With no outcome and no open file this succeeds.
bool mux_close(MuxState& mux) {
  if (mux.program_file) mux.outcome = MuxResult::failed;
  mux.program_file = File();
  return mux.outcome != MuxResult::failed;
}

// The stream that blocks the next step comes first, then the only one still running, and otherwise
// the one used last.
bool mux_needs_video(const MuxState& mux) {
  if (const auto awaited = awaited_source(mux)) return awaited == MuxSource::video;
  const bool video_running = is_running(mux.video);
  if (video_running != is_running(mux.audio)) return video_running;
  return mux.source_requirement == MuxSource::video;
}

}  // namespace mivu
