/*
 * Takes stamps and samples from the host and drives them through the encoders. A stamp is checked
 * and kept in the context first, and a later push uses it. With a delivery, coded audio leaves as
 * records; without one it is flushed to the audio stream and the multiplexer then runs. Lost audio
 * output goes through note_output, which marks the stream failed, so that later pushes are refused
 * by their readiness checks.
 */
#include "context/feeding.h"

#include <algorithm>
#include <cstdio>

#include "context/lpcm.h"
#include "context/routing.h"

namespace mivu {
namespace {

bool refuse(const char* text) {
  std::fputs(text, stdout);
  return false;
}

bool is_ready(const MPEGContext& context) { return context.readiness == Readiness::ready; }

// The multiplexer has to bridge every leap, and counts its ticks in doubles.
bool accepts_stamp(const MPEGContext& context, int64_t stamp, int64_t previous) {
  // A double holds every integer up to 2^53, so ticks under 2^52 stay exact with a factor of two
  // to spare. Only forward leaps are bounded; a stamp behind the previous one passes.
  constexpr int64_t kExactTicks = int64_t{1} << 52;
  if (stamp < 0 || !is_ready(context)) return false;
  return !context.mux || (stamp - previous < kClockRange && stamp < kExactTicks);
}

bool code_audio_to_stream(MPEGContext& context, std::span<const uint8_t> pcm) {
  while (encode_audio_frame(*context.audio, pcm)) {
    // Kept up frame by frame, since set_audio_pts measures the next leap from here.
    context.input.last_audio_pts = context.audio->audio_clock;
    if (!note_output(context, bit_writer_flush(context.audio_stream->writer))) return false;
  }
  return mux_until_done(context);
}

// The most records that the frames of a push can make, since each takes them until it is nearly
// full. A push of less than a frame still needs room for one.
size_t records_for(const AudioEncoderState& audio, size_t pcm_bytes, size_t nearly_full) {
  const size_t frames = std::max<size_t>(frames_completed_by(audio, pcm_bytes), 1);
  // Frames go in while the record holds at most nearly_full bytes, so one more fits than the
  // quotient says. With 1000 and frames of 300, they start at 0, 300, 600 and 900: four a record,
  // and 9 frames need 3 records. Smaller frames only lower the need.
  const size_t frames_a_record = nearly_full / largest_frame_bytes(audio) + 1;
  return (frames + frames_a_record - 1) / frames_a_record;
}

// The frames of one push make one record, or as few as will hold them. Room for all of them comes
// first: a push that is half taken could not be offered again.
bool code_audio_to_records(MPEGContext& context, std::span<const uint8_t> pcm) {
  FrameDelivery& delivery = *context.delivery;
  BitWriter& writer = context.audio_stream->writer;
  // A frame begun at this mark or below it still fits the record, however large it is.
  const size_t nearly_full = audio_record_capacity(delivery) - kMaxAudioFrameBytes;
  const size_t records = records_for(*context.audio, pcm.size(), nearly_full);
  if (!begin_audio_records(delivery, writer, records)) return false;
  bool frame_available = true;
  do {
    while (frame_available && bit_writer_bytes(writer).size() <= nearly_full) {
      frame_available = encode_audio_frame(*context.audio, pcm);
    }
    // The record is stamped with the clock as it stands after its last frame.
    const bool delivered = deliver_audio_frames(delivery, writer, context.audio->audio_clock);
    if (!note_output(context, delivered)) return false;
  } while (frame_available && !pcm.empty());
  return true;
}

bool takes_audio_records(const MPEGContext& context) {
  return is_ready(context) && context.audio && context.delivery;
}

// The stamp counts as used once a push is tried, even if the packet is then refused.
int64_t use_lpcm_pts(MPEGContext& context) {
  context.input.lpcm_pts_used = true;
  return context.lpcm_pts;
}

}  // namespace

bool set_video_pts(MPEGContext& context, int64_t stamp) {
  if (!accepts_stamp(context, stamp, context.input.last_frame_pts)) {
    return refuse("video PTS unavailable");
  }
  context.input.video_pts = stamp;
  return true;
}

bool set_audio_pts(MPEGContext& context, int64_t stamp) {
  if (!accepts_stamp(context, stamp, context.input.last_audio_pts)) {
    return refuse("audio PTS unavailable");
  }
  // With the audio side closed the stamp is accepted but has no effect.
  if (context.audio) set_audio_pts(*context.audio, stamp);
  return true;
}

// Asks nothing of the readiness, because this stamp may come before the open.
bool set_lpcm_pts(MPEGContext& context, int64_t stamp) {
  if (stamp < 0) return refuse("audio PTS unavailable");
  context.lpcm_pts = stamp;
  context.input.lpcm_pts_used = false;
  return true;
}

bool compress_video_frame(MPEGContext& context, const uint8_t* frame) {
  if (!frame || !is_ready(context)) return refuse("video data unavailable");
  // Asked before begin_video_frame, which may announce only a frame that the encoder will take.
  if (!context.video || !takes_another_frame(*context.video)) return false;
  const int64_t stamp = context.input.video_pts;
  if (context.delivery &&
      !begin_video_frame(*context.delivery, context.video_stream->writer, stamp)) {
    return false;
  }
  // video_pts is -1 until the host sets one, and leaps are measured from 0 at the lowest.
  context.input.last_frame_pts = std::max<int64_t>(stamp, 0);
  PictureRouter router(context);
  return encode_video_frame(*context.video, frame, stamp, router) && mux_until_done(context);
}

bool push_audio_frame(MPEGContext& context, const AudioInput& input) {
  constexpr uint32_t kHighestIgnoredRate = 22050;
  if (!context.audio_stream || !input.samples || !is_ready(context)) {
    return refuse("audio data unavailable");
  }
  if (!context.audio) return false;
  const uint32_t rate = input.sample_rate;
  // Rates up to 22050, 0 among them, leave the encoder's rate alone: at 48000, a push marked 22050
  // is coded as 48000, while 44100 switches it.
  if (rate > kHighestIgnoredRate && rate != context.audio->params.audio_sample_rate) {
    set_sample_rate(*context.audio, rate);
  }
  const std::span pcm(static_cast<const uint8_t*>(input.samples), size_t{input.length});
  return context.delivery ? code_audio_to_records(context, pcm)
                          : code_audio_to_stream(context, pcm);
}

bool push_lpcm_packet(MPEGContext& context, std::span<const uint8_t> pcm) {
  // Nothing is encoded here, but the audio side must be open because it supplies the format.
  return takes_audio_records(context) &&
         push_lpcm_packet(*context.delivery, context.input.lpcm_header_pending,
                          get_audio_format(*context.audio), pcm, use_lpcm_pts(context));
}

bool push_ac3_frame(MPEGContext& context, const int16_t* samples) {
  return takes_audio_records(context) &&
         push_ac3_frame(*context.delivery, context.ac3, context.audio->params.audio_sample_rate,
                        samples, use_lpcm_pts(context));
}

}  // namespace mivu
