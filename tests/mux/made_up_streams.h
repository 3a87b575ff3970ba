#pragma once

#include <vector>

#include "mux/multiplexer.h"
#include "mux/program_stream.h"

namespace mivu {

struct MadeUpPicture {
  PictureType type = PictureType::i;
  uint32_t size = 0;
  uint32_t header_length = 0;
  int64_t dts = 0, pts = 0;
  bool has_sequence_header = true;
};

// Access units of noise, which is all the same to a multiplexer.
struct Film {
  StreamKind kind = StreamKind::mpeg1;
  std::vector<MadeUpPicture> pictures;
  std::vector<int64_t> frames;  // each audio frame's PTS
  uint32_t frame_size = 672;    // 224 kbit/s
  bool video_wanted = true, audio_wanted = true;
  uint32_t rate400 = 2875;
  int level = MIVU_LEVEL_MAIN;
  int vbv_buffer_size = 20;

  Bytes video_bytes() const;
  Bytes audio_bytes() const;

  // With the start delay.
  std::vector<UnitPlace> video_places() const;
  std::vector<UnitPlace> audio_places() const;

  // Moves all that is decoded from `time` on.
  void leap(int64_t time, int64_t by);
};

// GOPs of 12 pictures with B pictures at the kind's usual rate, and sound of the same length.
Film ordinary_film(StreamKind kind, int pictures = 75);

// Video alone, each picture decoded and presented a period after the one before.
Film silent_film(StreamKind kind, std::vector<MadeUpPicture> pictures);

inline const Bytes kStreamHead(30, 0x5A);

// A multiplexer with the streams of a film, and a host that collects its packs.
class MuxRig {
 public:
  explicit MuxRig(const Film& film, std::optional<Path> program_name = {});

  // Each feeds one more unit, or ends the stream and returns false. Unless they are flushed, the
  // unit's bytes stay behind in the stream's writer.
  bool feed_video(bool flush = true);
  bool feed_audio(bool flush = true);
  void feed_all();

  MuxResult step(uint32_t room = MIVU_MAX_PACK_SIZE);

  // Steps while that makes progress.
  MuxResult run();

  VideoStream video{"video", true};
  AudioStream audio{"audio", true};
  MuxState mux;
  MplexBuffer host{};
  Bytes collected;
  int steps = 0;

 private:
  Film film_;
  Bytes video_bytes_, audio_bytes_;
  size_t pictures_fed_ = 0, video_bytes_fed_ = 0, frames_fed_ = 0;
};

// The film, multiplexed when all of it has been fed.
Bytes multiplex(const Film& film);

}  // namespace mivu
