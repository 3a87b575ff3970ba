/*
 * Picks the timestamps for a packet and compares them with the system clock reference of the
 * current pack. Late packets are counted in MuxState, and late video is also logged at once.
 * log_summary reports the counts when multiplexing finishes. Nothing here stops the multiplexer:
 * lateness is only reported.
 */
#include "mux/diagnostics.h"

#include <cstdio>

#include "platform/messages.h"

namespace mivu {
namespace {

// Text beyond 1023 characters is cut off, and an empty or failed result isn't logged.
template <class... Values>
void log_formatted(const char* format, Values... values) {
  char text[1024];
  if (std::snprintf(text, sizeof text, format, values...) > 0) log_message(text);
}

double milliseconds(double ticks) { return ticks / (kTicksPerSecond / 1000); }

}  // namespace

PtsDtsCode check_video_timestamps(MuxState& mux, const VideoAccessUnit& picture) {
  if (picture.picture_type == PictureType::none) return PtsDtsCode::none;
  const bool reordered = picture.picture_type != PictureType::b;
  const double scr = timecode_to_double(scr_tc(mux));
  const double time = timecode_to_double(reordered ? picture.dts : picture.pts);
  if (scr > time) {
    ++mux.video_underflows;
    log_formatted("    video %s (%.02fms) underflow at pack %u by %.02fms",
                  reordered ? "DTS" : "PTS", milliseconds(time), mux.pack_count,
                  milliseconds(scr - time));
  } else if (time - scr > kTicksPerSecond) {
    log_formatted("    video DTS (%.02fms) > 1 second from SCR (%.02f) at pack %u by %.02fms",
                  milliseconds(timecode_to_double(picture.dts)), milliseconds(scr), mux.pack_count,
                  milliseconds(time - scr - kTicksPerSecond));
  }
  return reordered ? PtsDtsCode::pts_and_dts : PtsDtsCode::pts;
}

// Audio frames aren't reordered, so the PTS alone is enough.
PtsDtsCode check_audio_timestamp(MuxState& mux, const AudioAccessUnit& frame) {
  if (!timecode_not_before(scr_tc(mux), frame.pts)) ++mux.audio_underflows;
  return PtsDtsCode::pts;
}

// Without a program file the name is empty. The temporary string lives until the call returns,
// which keeps its c_str() valid.
void log_with_program_name(const MuxState& mux, const char* format) {
  log_formatted(format, to_utf8(mux.settings.program_name.value_or(Path())).c_str());
}

void log_summary(const MuxState& mux) {
  if (mux.video_underflows > 0) {
    log_formatted("    %u video underflows (SCR >= PTS or DTS)", mux.video_underflows);
  }
  if (mux.audio_underflows > 0) {
    log_formatted("    %u audio 1 underflows (SCR >= PTS)", mux.audio_underflows);
  }
  log_with_program_name(mux, "  Finished multiplexing %s");
}

}  // namespace mivu
