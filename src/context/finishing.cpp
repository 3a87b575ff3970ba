/*
 * Ends the video side, the audio side or the whole stream, and gets a waiting feeding call to
 * return. Failures gather in the context's readiness, so each step can run whatever the earlier
 * ones gave. The program file is closed last, after the multiplexer has had what both sides still
 * held.
 */
#include "context/finishing.h"

#include "context/routing.h"

namespace mivu {
namespace {

bool has_failed(const MPEGContext& context) { return context.readiness == Readiness::failed; }

bool code_held_frames(MPEGContext& context) {
  PictureRouter router(context);
  return !has_failed(context) && drain_held_frames(*context.video, router);
}

void close_program_file(MPEGContext& context) {
  const std::lock_guard lock(context.mux_lock);
  if (context.mux && context.output_mode == OutputMode::file) {
    note_output(context, mux_close(*context.mux));
  }
}

}  // namespace

bool finish_video(MPEGContext& context) {
  if (!context.video) return false;
  // With a delivery, frames still held are not coded here; stop_transcode is what drains them.
  // Without one they are coded before the sequence is ended.
  if (context.delivery) {
    note_output(context, finish_video_delivery(*context.delivery));
  } else if (code_held_frames(context)) {
    end_video_sequence(*context.video);
  }
  note_output(context, context.video_stream->finish());
  context.video.reset();
  // A wished frame size thus serves one stream only.
  context.modes.frame_size = {};
  return !has_failed(context);
}

bool finish_audio(MPEGContext& context) {
  if (!context.audio) return false;
  if (context.delivery) note_output(context, finish_audio_delivery(*context.delivery));
  note_output(context, context.audio_stream->finish());
  // Must precede the reset, as the format is read from the encoder.
  context.last_audio_format = get_audio_format(*context.audio);
  context.audio.reset();
  return !has_failed(context);
}

bool finish_encoder(MPEGContext& context) {
  // Comes first so that nobody still waits on the rings while the sides are closed.
  if (context.delivery) finish_delivery(*context.delivery);
  // A failure stays in the context, so the last result tells of them all.
  (void)finish_video(context);
  (void)finish_audio(context);
  (void)mux_until_done(context);
  close_program_file(context);
  return context.readiness == Readiness::ready;
}

void interrupt_feeding(MPEGContext& context, void (*end_wait)(FrameDelivery&)) {
  if (const auto delivery = share_delivery(context)) end_wait(*delivery);
}

bool stop_transcode(MPEGContext& context) {
  if (!context.delivery) return true;
  const bool drains = context.video && context.modes.input_mode == MIVU_STOP_DELIVERS_FRAMES;
  const bool drained = !drains || code_held_frames(context);
  // The drain has to come before this, so that its pictures get into the last batches. The input
  // is ended even when the drain failed.
  return end_delivery_input(*context.delivery) && drained;
}

}  // namespace mivu
