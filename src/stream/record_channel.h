#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <span>

#include "stream/block_ring.h"
#include "stream/frame_queue.h"

namespace mivu {

// The way of one stream's records to the host: through a ring of blocks, or from a single block
// into a queue.
struct RecordChannel {
  RecordChannel(uint32_t blocks, uint32_t spare_blocks) : ring(blocks, spare_blocks) {}
  RecordChannel(const QueueShape& shape, uint32_t record_limit)
      : ring(1, 0), queue(std::in_place, shape, record_limit) {}

  BlockRing ring;
  std::optional<FrameQueue> queue;
  RingBlock* current = nullptr;  // being filled
  std::atomic<uint32_t> produced = 0;
  std::atomic<bool> handed_over = false;  // the queue is only read while this is set
};

// The payload area of the block being filled; empty when there is none.
std::span<uint8_t> channel_room(const RecordChannel& channel);

// Whether new input can be taken, whose records need that many of a ring's blocks, or that many of
// a queue's buffers. A ring waits for its blocks until it is aborted or finished. Input is also
// refused once after records were lost on disk.
[[nodiscard]] bool channel_admit(RecordChannel& channel, size_t blocks, size_t buffers);

// Hands a record over, whose payload may lie in the channel's room already. A full ring then has
// the producer wait for the next block.
[[nodiscard]] bool channel_push(RecordChannel& channel, FrameRecord record,
                                std::span<const uint8_t> payload);

// Fails when records were lost on disk and channel_admit has not told of it.
[[nodiscard]] bool channel_finish_input(RecordChannel& channel);

[[nodiscard]] bool channel_pop(RecordChannel& channel, FrameRecord& host);

// The records that have come or will come.
uint32_t channel_count(const RecordChannel& channel);

}  // namespace mivu
