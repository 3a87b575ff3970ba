#pragma once

#include <atomic>
#include <cstdint>

#include "mivu/mivu.h"

namespace mivu {

enum class OutputMode {
  file = MIVU_OUTPUT_FILE,
  packs = MIVU_OUTPUT_PACKS,
  records = MIVU_OUTPUT_RECORDS,
};

struct FrameSize {
  uint32_t width = 0;
  uint32_t height = 0;
};

// What the host has set, unchecked. An open takes it up, and the stream then keeps to that.
struct HostModes {
  std::atomic<uint32_t> output_mode = MIVU_OUTPUT_FILE;  // the consumer's thread reads it too
  uint32_t encoder_mode = MIVU_ENCODER_QUEUES;
  std::atomic<uint32_t> input_mode = MIVU_STOP_KEEPS_FRAMES;  // set beside a waiting producer
  uint32_t extended_mode = 0;
  uint32_t audio_format = MIVU_AUDIO_FORMAT_LAYER2;
  uint32_t record_limit = 200;
  uint32_t min_quant = 1;  // has no effect
  FrameSize frame_size;
};

}  // namespace mivu
