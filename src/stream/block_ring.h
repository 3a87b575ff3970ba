#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "stream/frame_record.h"

namespace mivu {

enum class BlockState { filled, being_filled, free };

// Room for one record. It is the producer's while it is being filled, and then the consumer's.
struct RingBlock {
  FrameRecord record{};
  std::unique_ptr<uint8_t[]> payload = std::make_unique_for_overwrite<uint8_t[]>(kMaxPayloadBytes);
  BlockState state = BlockState::free;
};

// Blocks that go round between a producer and a consumer, which may be on another thread.
struct BlockRing {
  // With `count` blocks in use the ring is full, but for block_ring_take_spare.
  BlockRing(uint32_t count, uint32_t spares) : block_count(count), blocks(count + spares) {}

  const uint32_t block_count;
  mutable std::mutex lock;
  std::condition_variable consumer_event;
  std::condition_variable producer_event;
  std::vector<RingBlock> blocks;
  size_t fill_cursor = 0;
  size_t delivery_cursor = 0;
  uint32_t blocks_in_use = 0;  // taken by the producer and not yet by the consumer
  bool aborted = false;
  bool finishing = false;
};

// Each gives the producer the next block, or null. The last waits for the consumer to free one,
// until the ring is aborted or finished.
[[nodiscard]] RingBlock* block_ring_take_free(BlockRing& ring);
[[nodiscard]] RingBlock* block_ring_take_spare(BlockRing& ring);
[[nodiscard]] RingBlock* block_ring_wait_for_free(BlockRing& ring);

// Waits until the producer, which is filling `held` blocks, can take `count` more, one after
// another, or until the ring is aborted or finished. Fails at once when all of them are more than a
// ring holds.
[[nodiscard]] bool block_ring_wait_for_room(BlockRing& ring, size_t held, size_t count);

void block_ring_hand_over(BlockRing& ring, RingBlock& block);

// Copies the oldest record to the host, after waiting up to 500 ms for one.
[[nodiscard]] bool block_ring_pop(BlockRing& ring, FrameRecord& host);

// From now on the producer does not wait.
void block_ring_abort(BlockRing& ring);

// From now on nobody waits, and the consumer throws records away.
void block_ring_finish(BlockRing& ring);

uint32_t block_ring_in_use(const BlockRing& ring);

}  // namespace mivu
