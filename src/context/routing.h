#pragma once

#include "context/mpeg_context.h"

// Where coded bytes go, by the output mode.

namespace mivu {

// Makes a record of each picture, or flushes it to the file or the multiplexer.
class PictureRouter final : public PictureSink {
 public:
  explicit PictureRouter(MPEGContext& context) : context_(context) {}

  void frame_held(int64_t stamp) override;
  bool picture_coded(const CodedPicture& picture) override;

 private:
  MPEGContext& context_;
};

// Runs one step of the multiplexer, if there is one. Returns whether another may follow at once.
[[nodiscard]] bool mux_step_locked(MPEGContext& context, MplexBuffer* host);

// Writes every pack that the program file can have yet. Fails when the stream has.
[[nodiscard]] bool mux_until_done(MPEGContext& context);

bool source_requirement_is_video(MPEGContext& context);

}  // namespace mivu
