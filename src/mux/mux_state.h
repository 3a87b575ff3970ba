#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "mux/decoder_buffer.h"
#include "mux/mux_parameters.h"
#include "platform/file.h"
#include "stream/elementary_stream.h"

namespace mivu {

struct MuxSettings {
  StreamKind kind = StreamKind::mpeg1;
  int level = MIVU_LEVEL_MAIN;
  int vbv_buffer_size = 0;
  std::optional<Path> program_name;  // none: the packs go to the host's buffer
};

enum class MuxResult {
  progress,  // another step may follow at once
  waiting,   // for a stream, or for room in the host's buffer
  ended,
  failed,
};

enum class MuxSource { audio, video };

// Times are 27 MHz ticks. They keep counting where the written fields wrap.
struct MuxState {
  // A null stream is not wanted. The others outlive the multiplexer.
  MuxState(const MuxSettings& mux_settings, VideoStream* video_stream, AudioStream* audio_stream)
      : settings(mux_settings),
        parameters(set_mux_preset(mux_settings.kind)),
        video(video_stream),
        audio(audio_stream) {}

  const MuxSettings settings;
  const MuxParameters parameters;
  VideoStream* video;  // each is dropped if it ends without an access unit
  AudioStream* audio;

  bool mux_started = false;
  std::optional<MuxResult> outcome;  // ended or failed, for good
  MuxSource source_requirement = MuxSource::video;
  MuxLayout layout;

  File program_file;
  std::vector<uint8_t> unwritten;  // packs for the file, gathered until the multiplexer waits
  uint32_t pack_count = 0;
  uint32_t packs_copied = 0;  // to the host, the end included

  // The units whose bytes come next, with the start delay in their stamps. A size counts the bytes
  // not yet packed, so it is 0 only when the whole stream is.
  VideoAccessUnit current_video_au;
  AudioAccessUnit current_audio_au;
  bool video_au_new = true;  // no byte of the unit is packed yet
  bool audio_au_new = true;
  bool picture_start_pending = false;  // the current picture's start code is still to be packed

  bool first_pack_pending = true;  // an opening pack is still to be written
  bool video_std_flag = true;      // the next packet gives the size of the decoder's buffer
  bool audio_std_flag = true;

  // The schedule.
  double scr = 0;            // of the next pack
  double video_surplus = 0;  // pack periods that the SCR may jump, as far as the video goes
  DecoderBufferModel video_buffer;
  DecoderBufferModel audio_buffer;
  bool video_due = false;
  bool audio_due = false;
  bool nav_pack_due = false;  // DVD: a GOP has gone by since the last navigation pack's place
  bool first_audio_pack = true;

  // Packets that came after the time in their stamps.
  uint32_t video_underflows = 0;
  uint32_t audio_underflows = 0;
};

inline Timecode27M scr_tc(const MuxState& mux) {
  return timecode_from_double(mux.parameters.mux_format, mux.scr);
}

}  // namespace mivu
