#pragma once

#include "motion/kernels/motion_kernels.h"
#include "stream/stream_kind.h"
#include "video/input_ring.h"
#include "video/kernels/video_kernels.h"

namespace mivu {

struct PictureCoding;

// All the code that depends on the processor or on the MPEG version.
struct KernelTable : VideoKernels, MotionKernels {
  // The I and P coders leave the decoded picture in place of the frame.
  void (*encode_i_picture)(PictureCoding&, const InputFrame& frame);
  void (*encode_p_picture)(PictureCoding&, const InputFrame& frame, const Picture& reference);
  void (*encode_b_picture)(PictureCoding&, const InputFrame& frame, const Picture& forward,
                           const Picture& backward);
};

// The table is shared by the whole process and never changes.
const KernelTable& install_kernels(ProcessorPath path, StreamKind kind);

}  // namespace mivu
