/*
 * Hands coded pictures to the delivery of records if there is one, else flushes them through the
 * bit writer, and steps the multiplexer under its lock.
 */
#include "context/routing.h"

namespace mivu {

void PictureRouter::frame_held(int64_t stamp) {
  if (context_.delivery) hold_video_stamp(*context_.delivery, stamp);
}

bool PictureRouter::picture_coded(const CodedPicture& picture) {
  BitWriter& writer = context_.video_stream->writer;
  if (context_.delivery) return deliver_video_picture(*context_.delivery, writer, picture);
  return note_output(context_, bit_writer_flush(writer));
}

bool mux_step_locked(MPEGContext& context, MplexBuffer* host) {
  const std::lock_guard lock(context.mux_lock);
  const LockHolder holder(context.mux_holder);
  // Set before the early return, so the host's buffer gets a count even when no step can run.
  if (host) host->packs_written = context.mux ? context.mux->packs_copied : 0;
  if (!context.mux || context.readiness == Readiness::failed) return false;
  const MuxResult result = mux_step(*context.mux, host);
  // Every result is noted before it is judged, and only progress invites another step.
  return note_output(context, result != MuxResult::failed) && result == MuxResult::progress;
}

bool mux_until_done(MPEGContext& context) {
  if (context.output_mode == OutputMode::file) {
    while (mux_step_locked(context, nullptr)) continue;
  }
  return context.readiness != Readiness::failed;
}

bool source_requirement_is_video(MPEGContext& context) {
  const std::lock_guard lock(context.mux_lock);
  // Without a multiplexer the answer is video.
  return !context.mux || mux_needs_video(*context.mux);
}

}  // namespace mivu
