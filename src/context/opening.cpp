/*
 * Ends whatever stream the context still holds, then builds the next one from the host's settings:
 * first the video side, then the audio side and, when both go into one program, the multiplexer.
 * The encoders and the multiplexer are given the stream objects that sit in the context, so the
 * streams are made before them and torn down after them. Readiness turns to ready only as the last
 * step, and a guard reads it on the way out to decide whether to throw everything away.
 */
#include "context/opening.h"

#include "context/finishing.h"
#include "context/open_settings.h"

namespace mivu {
namespace {

// The old one is released outside the lock.
void replace_delivery(MPEGContext& context, std::shared_ptr<FrameDelivery> delivery) {
  // After the swap the parameter holds the old pointer. Parameters outlive the function's locals,
  // so the lock is gone before the old delivery can be destroyed.
  const std::lock_guard lock(context.delivery_lock);
  context.delivery.swap(delivery);
}

// Users go before what they use: the multiplexer and both encoders were built on the two streams,
// so these are reset after them. The delivery lock is taken inside the mux lock, and code that
// needs both has to keep that order or risk a deadlock.
void discard_stream(MPEGContext& context) {
  const std::lock_guard lock(context.mux_lock);
  context.readiness = Readiness::closed;
  context.mux.reset();
  context.audio.reset();
  context.video.reset();
  context.audio_stream.reset();
  context.video_stream.reset();
  replace_delivery(context, nullptr);
  // Has to stand before the next line, which wipes the flag tested here.
  if (context.input.lpcm_pts_used) context.lpcm_pts = 0;
  context.input = {};
  release_ac3_library(context.ac3);
}

// A host that cares how the old stream ends finishes it itself.
void end_old_stream(MPEGContext& context) {
  // The new stream is planned from these same modes, so the frame size is put back as it stood
  // before finishing.
  const FrameSize frame_size = context.modes.frame_size;
  (void)finish_encoder(context);
  context.modes.frame_size = frame_size;
  discard_stream(context);
}

// A false return can leave a delivery or a stream behind in the context; the guard in open_encoder
// clears it.
bool open_video_side(MPEGContext& context, const StreamPlan& plan, ProcessorPath path) {
  const HostModes& modes = context.modes;
  if (modes.audio_format == MIVU_AUDIO_FORMAT_AC3 && !bind_ac3_library(context.ac3)) return false;
  if (plan.output_mode == OutputMode::records) {
    const DeliverySettings settings = {.encoder_mode = modes.encoder_mode,
                                       .live = (modes.extended_mode & MIVU_EX_LIVE) != 0,
                                       .record_limit = modes.record_limit,
                                       .has_audio = plan.audio.has_value()};
    replace_delivery(context, std::make_shared<FrameDelivery>(settings));
  }
  VideoStream& stream = context.video_stream.emplace("video", plan.multiplex);
  // Only video that goes alone to a file opens one here. Multiplexed video reaches the program
  // file through the multiplexer.
  const bool to_file = plan.output_mode == OutputMode::file && !plan.multiplex;
  if (to_file && !bit_writer_open(stream.writer, plan.names.video)) return false;
  context.video.emplace(*plan.video, path, stream);
  return true;
}

// Without video there is no kind to go by, and both the audio encoder and the multiplexer are told
// MPEG-1.
StreamKind pack_format(const StreamPlan& plan) {
  return plan.video ? plan.video->kind : StreamKind::mpeg1;
}

bool init_audio_encoder(MPEGContext& context, const StreamPlan& plan, ProcessorPath path) {
  AudioStream& stream = context.audio_stream.emplace("audio", plan.multiplex);
  if (!plan.video) {
    // The delivery of records comes with the video side.
    if (plan.output_mode == OutputMode::records) return false;
    if (!bit_writer_open(stream.writer, plan.names.audio)) return false;
  }
  context.audio.emplace(*plan.audio, path, pack_format(plan), plan.frame_rate_code, stream);
  return true;
}

// Takes pointers to the streams inside the context, so it must run after both sides are open, and
// neither stream may be emplaced again while the multiplexer lives. A side that the plan lacks is
// passed as null.
void open_multiplexer(MPEGContext& context, const StreamPlan& plan) {
  MuxSettings settings = {.kind = pack_format(plan)};
  if (plan.video) {
    settings.level = plan.video->level;
    settings.vbv_buffer_size = plan.video->vbv_buffer_size;
  }
  if (plan.output_mode == OutputMode::file) settings.program_name = plan.names.program;
  // The stepping code looks at the multiplexer under this same lock.
  const std::lock_guard lock(context.mux_lock);
  context.mux.emplace(settings, plan.video ? &*context.video_stream : nullptr,
                      plan.audio ? &*context.audio_stream : nullptr);
}

bool open_sides(MPEGContext& context, const StreamPlan& plan) {
  context.output_mode = plan.output_mode;
  // Comes before the early return below, so the wish is remembered even when the plan has nothing
  // to code.
  if (plan.audio_wish) {
    context.last_audio_format = pcm_format(*plan.audio_wish, context.last_audio_format.channels);
  }
  // A plan with neither side counts as success and opens an empty stream, without asking for the
  // processor's features.
  if (!plan.video && !plan.audio) return true;
  const std::optional<ProcessorPath> path = detect_cpu_features();
  if (!path) return false;
  if (plan.video && !open_video_side(context, plan, *path)) return false;
  if (plan.audio && !init_audio_encoder(context, plan, *path)) return false;
  if (plan.multiplex) open_multiplexer(context, plan);
  return true;
}

// Leaves nothing half open, even when an exception passes through.
struct OpeningGuard {
  ~OpeningGuard() {
    if (context.readiness != Readiness::ready) discard_stream(context);
  }

  MPEGContext& context;
};

}  // namespace

bool open_encoder(MPEGContext& context, const StreamSelection* streams,
                  const OpenSettings* settings) {
  end_old_stream(context);
  // By now discard_stream has set readiness to closed. If the guard could still see ready from the
  // old stream, it would spare a half-open new one.
  const OpeningGuard guard = {context};
  const std::optional<StreamPlan> plan = parse_open_settings(context.modes, streams, settings);
  if (!plan || !open_sides(context, *plan)) return false;
  // From here on the guard leaves the stream alone.
  context.readiness = Readiness::ready;
  return true;
}

}  // namespace mivu
