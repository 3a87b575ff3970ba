#pragma once

#include "stream/coded_picture.h"
#include "video/frame_conversion.h"
#include "video/picture_coder.h"

namespace mivu {

// Whoever takes the encoder's output.
class PictureSink {
 public:
  // A frame with this stamp waits to be coded later.
  virtual void frame_held(int64_t stamp) = 0;

  // The stream's writer holds a whole picture. Fails when that could not be handed on.
  [[nodiscard]] virtual bool picture_coded(const CodedPicture& picture) = 0;

 protected:
  ~PictureSink() = default;
};

// Takes frames in display order and codes them in the order of the stream.
struct VideoEncoder {
  // The parameters have been through check_video_params.
  VideoEncoder(VideoParams, ProcessorPath, VideoStream&);
  VideoEncoder(const VideoEncoder&) = delete;

  const VideoParams params;
  const KernelTable& kernels;
  VideoStream& stream;
  FrameConverter converter;
  InputRing held;
  const FrameStore anchor_stores[2];
  Picture new_reference;  // the latest anchor, decoded
  Picture old_reference;  // the one before it
  PictureCoding coding;
  bool drained = false;
};

// No frame is taken beyond the declared total, or once held frames have been drained.
bool takes_another_frame(const VideoEncoder& encoder);

// Converts the frame, and codes the pictures that are due: mostly one, and at most three. These
// fail when the sink does, and go on all the same.
[[nodiscard]] bool encode_video_frame(VideoEncoder& encoder, const uint8_t* frame, int64_t stamp,
                                      PictureSink& sink);
[[nodiscard]] bool drain_held_frames(VideoEncoder& encoder, PictureSink& sink);

// Writes the sequence end, unless no picture was coded.
void end_video_sequence(VideoEncoder& encoder);

}  // namespace mivu
