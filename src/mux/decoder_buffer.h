#pragma once

#include <cstdint>
#include <deque>
#include <new>

#include "platform/messages.h"
#include "stream/timecode.h"

namespace mivu {

// The part of an access unit that one packet carried.
struct DecoderBufferEntry {
  uint32_t size = 0;
  Timecode27M removal_time;
};

// The input buffer of one decoder in the system target decoder (ISO/IEC 13818-1, 2.5.2).
struct DecoderBufferModel {
  int64_t capacity = 0;
  int64_t held = 0;
  std::deque<DecoderBufferEntry> entries;  // the oldest first
};

inline void queue_buffer(DecoderBufferModel& model, uint32_t size,
                         const Timecode27M& removal_time) try {
  model.entries.push_back({size, removal_time});
  model.held += size;
} catch (const std::bad_alloc&) {
  error_box("Unable to allocate memory for queue_buffer.");
  throw;
}

// Negative when the buffer is overfull.
inline int64_t queue_buffer_space(const DecoderBufferModel& model) {
  return model.capacity - model.held;
}

// Drops what the decoder has taken by `now`. It takes bytes in order, whatever their times.
inline void queue_buffer_clean(DecoderBufferModel& model, const Timecode27M& now) {
  while (!model.entries.empty() && timecode_not_before(model.entries.front().removal_time, now)) {
    model.held -= model.entries.front().size;
    model.entries.pop_front();
  }
}

}  // namespace mivu
