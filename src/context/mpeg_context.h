#pragma once

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "audio/audio_encoder.h"
#include "context/ac3_library.h"
#include "context/frame_delivery.h"
#include "context/host_modes.h"
#include "mux/multiplexer.h"
#include "video/video_encoder.h"

namespace mivu {

enum class Readiness {
  closed,
  ready,   // from a successful open on, also once the stream is finished
  failed,  // part of the stream was lost
};

// What the feeding calls keep between them. Stamps are in the host's units.
struct InputState {
  int64_t video_pts = -1;
  int64_t last_frame_pts = 0;
  int64_t last_audio_pts = 0;
  bool lpcm_header_pending = true;
  bool lpcm_pts_used = false;  // such a stamp ends with the stream
};

// All that a handle stands for. Every open builds the optional regions afresh; a region refers only
// to those above it.
struct MPEGContext {
  std::mutex input_lock;     // around every call that configures, feeds, stops or finishes
  std::mutex mux_lock;       // for `mux`, and against the release of the streams that it reads
  std::mutex delivery_lock;  // for the pointer `delivery`, which changes under the input lock too

  // The threads that hold the first two, so that a call from within a call never waits for itself.
  std::atomic<std::thread::id> input_holder;
  std::atomic<std::thread::id> mux_holder;

  // Stops and finishes that want the input lock. The other calls give way to them.
  std::atomic<int> endings_waiting = 0;
  std::condition_variable ending_served;

  // The handle is gone, and a call that takes a turn after that fails at once.
  std::atomic<bool> deleted = false;

  HostModes modes;
  int64_t lpcm_pts = 0;                                   // may be set before the open
  PcmFormatRecord last_audio_format = pcm_format({}, 0);  // told while the audio side is closed
  Ac3Library ac3;

  std::atomic<Readiness> readiness = Readiness::closed;
  OutputMode output_mode = OutputMode::file;
  InputState input;
  std::shared_ptr<FrameDelivery> delivery;
  std::optional<VideoStream> video_stream;
  std::optional<AudioStream> audio_stream;
  std::optional<VideoEncoder> video;  // engaged while the side is open, like the next
  std::optional<AudioEncoderState> audio;
  std::optional<MuxState> mux;
};

// Marks the calling thread as the holder of a lock that it has taken, while it lives.
class LockHolder {
 public:
  explicit LockHolder(std::atomic<std::thread::id>& holder) : holder_(holder) {
    holder_ = std::this_thread::get_id();
  }
  ~LockHolder() { holder_ = std::thread::id(); }

 private:
  std::atomic<std::thread::id>& holder_;
};

// The delivery or null, for a call without the input lock. It outlives its stream for that call.
inline std::shared_ptr<FrameDelivery> share_delivery(MPEGContext& context) {
  const std::lock_guard lock(context.delivery_lock);
  return context.delivery;
}

// Passes on whether output was written. If it was not, the stream has failed.
inline bool note_output(MPEGContext& context, bool written) {
  if (!written) context.readiness = Readiness::failed;
  return written;
}

}  // namespace mivu
