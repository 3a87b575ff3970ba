#pragma once

#include <optional>
#include <vector>

#include "video/kernels/video_kernels.h"
#include "video/video_params.h"

namespace mivu {

// Turns host frames into the padded 4:2:0 pictures that are coded.
struct FrameConverter {
  FrameConverter(const VideoParams&, const VideoKernels&);

  const VideoParams& params;
  const VideoKernels& kernels;
  std::optional<FrameStore> whole_frame;  // only for input that cannot be converted in place
  std::vector<uint8_t> row_pair;          // only for packed input of odd height
};

// Writes every sample of `destination`, which has the picture_geometry() of the parameters.
void convert_input_frame(FrameConverter& converter, const Picture& destination,
                         const uint8_t* frame);

// The same for the host's planes, which end with the macroblocks that cover the coded size.
void convert_frame(FrameConverter& converter, const Picture& destination, const uint8_t* frame);

}  // namespace mivu
