#pragma once

#include <span>
#include <string>

#include "mivu/mivu.h"
#include "support/clip.h"

namespace mivu {

// Planar frames of this size at 25 a second, N 12, M 3, 1.5 Mbit/s; stereo at 48 kHz, 224 kbit/s.
OpenSettings usual_settings(uint32_t stream_kind = MIVU_KIND_MPEG2, int width = 176,
                            int height = 144);

StreamSelection stream_selection(bool video, bool audio, const std::u16string& base_name);

// A context with a directory for its output, used through the exports alone. Calls give the
// exports' results.
class Host {
 public:
  explicit Host(const OpenSettings& initial = usual_settings())
      : settings(initial), handle(MivuCreateMPEGContext()) {}
  ~Host() { MivuDeleteMPEGContext(handle); }

  bool open(bool video, bool audio, const std::string& name = "out.mpg");

  // Each frame is stamped with its own time, in the unit of the output mode.
  bool set_output_mode(uint32_t mode);
  int64_t stamp_of(int frame_number) const;
  bool push_image(const Image& image);

  // The next frames of clip_image().
  bool push_clip(int count);

  bool push_pcm(std::span<const uint8_t> pcm);
  bool finish() { return MivuFinishEncoder(handle); }
  Bytes output(const std::string& name = "out.mpg") const { return read_file(directory / name); }

  const ScratchDirectory directory;
  OpenSettings settings;
  const MivuHandle handle;
  int frames_pushed = 0;  // since the open, refused ones included

 private:
  int64_t stamps_per_second_ = MIVU_TICKS_PER_SECOND;
};

// The elementary stream of the first frames of clip_image(). The test fails if a call does.
Bytes encode_clip(const OpenSettings& settings, int frames);

}  // namespace mivu
