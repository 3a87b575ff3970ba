#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <span>

#include "platform/thread.h"
#include "stream/buffer_list.h"
#include "stream/spill_store.h"

namespace mivu {

struct QueueShape {
  const char* file_prefix;
  uint32_t capacity;  // bytes of a buffer
  uint32_t reserve;   // a buffer is full when another record like its last would reach into this
};

inline constexpr QueueShape kVideoQueue = {"VideoTem", 1'000'000, 250'000};
inline constexpr QueueShape kAudioQueue = {"AudioTem", 100'000, 21'000};

// Carries records in batches from a producer that never waits to a consumer that polls. Once the
// consumer has fallen behind, a worker takes every batch through a temporary file.
struct FrameQueue {
  // `records` is the most in one batch, 1 to 65535.
  FrameQueue(const QueueShape& buffer_shape, uint32_t records);
  ~FrameQueue();

  const QueueShape shape;

  // The producer's.
  const uint32_t highest_record_limit;
  uint32_t record_limit;
  bool input_finished = false;
  uint32_t PushIndex = 0;  // buffers that became full

  // The consumer's.
  uint32_t DeliveryIndex = 0;  // records

  // The worker's.
  SpillStore m_file;

  std::atomic<uint32_t> LostFramNum = 0;   // records that found no buffer, or were lost on disk
  std::atomic<uint32_t> lost_on_disk = 0;  // the latter alone
  std::atomic<bool> loss_unreported = false;

  mutable std::mutex lock;
  std::condition_variable worker_event;
  std::condition_variable consumer_event;
  st_buffer_List buffers;
  bool worker_wanted = false;
  bool stop = false;

  WorkerThread worker;  // last, since it uses all of the above
};

// The largest payload that a buffer can take.
constexpr size_t largest_payload(const QueueShape& shape) {
  return shape.capacity - kRecordHeaderBytes - 1;
}

// The most buffers that the producer can be sure of, whatever the other threads do next.
inline constexpr size_t kMostPromisedBuffers = 3;

// Whether the producer can count on that many buffers, whatever the other threads do next.
[[nodiscard]] bool frame_queue_has_room(FrameQueue& queue, size_t buffers);

// Fails, and drops the record, when no buffer can take it.
[[nodiscard]] bool frame_queue_push(FrameQueue& queue, const FrameRecord& record,
                                    std::span<const uint8_t> payload);

// Never above the limit that the queue began with.
void frame_queue_set_record_limit(FrameQueue& queue, uint32_t records);

// Releases the partly filled batch. Any later record is a batch by itself.
void frame_queue_finish_input(FrameQueue& queue);

// Copies the oldest record to the host, after waiting up to 1 ms for one.
[[nodiscard]] bool frame_queue_pop(FrameQueue& queue, FrameRecord& host);

// Whether the queue spills, or is about to.
bool frame_queue_is_full(const FrameQueue& queue);

}  // namespace mivu
