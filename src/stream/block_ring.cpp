#include "stream/block_ring.h"

#include <chrono>

namespace mivu {
namespace {

constexpr std::chrono::milliseconds kConsumerPatience{500};

RingBlock* take_for_filling(BlockRing& ring, size_t most_in_use) {
  RingBlock& block = ring.blocks[ring.fill_cursor];
  if (block.state != BlockState::free || ring.blocks_in_use >= most_in_use) return nullptr;
  block.state = BlockState::being_filled;
  ring.fill_cursor = (ring.fill_cursor + 1) % ring.blocks.size();
  ++ring.blocks_in_use;
  return &block;
}

// The producer takes the blocks in turn, so these are the next ones.
bool has_room(const BlockRing& ring, size_t count) {
  if (ring.blocks_in_use + count > ring.block_count) return false;
  for (size_t i = 0; i < count; ++i) {
    if (ring.blocks[(ring.fill_cursor + i) % ring.blocks.size()].state != BlockState::free) {
      return false;
    }
  }
  return true;
}

RingBlock* block_ring_take_filled(BlockRing& ring) {
  RingBlock& block = ring.blocks[ring.delivery_cursor];
  if (block.state != BlockState::filled) return nullptr;
  ring.delivery_cursor = (ring.delivery_cursor + 1) % ring.blocks.size();
  --ring.blocks_in_use;
  return &block;
}

void release_block(BlockRing& ring, RingBlock& block) {
  const std::lock_guard lock(ring.lock);
  block.state = BlockState::free;
  ring.producer_event.notify_one();
}

}  // namespace

RingBlock* block_ring_take_free(BlockRing& ring) {
  const std::lock_guard lock(ring.lock);
  return take_for_filling(ring, ring.block_count);
}

RingBlock* block_ring_take_spare(BlockRing& ring) {
  const std::lock_guard lock(ring.lock);
  return take_for_filling(ring, ring.blocks.size());
}

RingBlock* block_ring_wait_for_free(BlockRing& ring) {
  std::unique_lock lock(ring.lock);
  RingBlock* block = nullptr;
  ring.producer_event.wait(lock, [&] {
    block = take_for_filling(ring, ring.block_count);
    return block || ring.aborted || ring.finishing;
  });
  return block;
}

bool block_ring_wait_for_room(BlockRing& ring, size_t held, size_t count) {
  std::unique_lock lock(ring.lock);
  if (held + count > ring.block_count) return false;
  ring.producer_event.wait(lock,
                           [&] { return has_room(ring, count) || ring.aborted || ring.finishing; });
  return has_room(ring, count);
}

void block_ring_hand_over(BlockRing& ring, RingBlock& block) {
  const std::lock_guard lock(ring.lock);
  block.state = BlockState::filled;
  ring.consumer_event.notify_one();
}

bool block_ring_pop(BlockRing& ring, FrameRecord& host) {
  std::unique_lock lock(ring.lock);
  host.blocks_in_use = ring.blocks_in_use;
  RingBlock* block = nullptr;
  ring.consumer_event.wait_for(lock, kConsumerPatience, [&] {
    block = block_ring_take_filled(ring);
    return block || ring.finishing;
  });
  const bool finishing = ring.finishing;
  lock.unlock();

  if (!block) {
    if (!finishing) host.size = host.reserved1 = host.number = 0;
    return false;
  }
  if (!finishing) copy_record_to_host(block->record, block->payload.get(), host);
  release_block(ring, *block);
  return !finishing;
}

void block_ring_abort(BlockRing& ring) {
  const std::lock_guard lock(ring.lock);
  ring.aborted = true;
  ring.producer_event.notify_all();
}

void block_ring_finish(BlockRing& ring) {
  const std::lock_guard lock(ring.lock);
  ring.finishing = true;
  ring.producer_event.notify_all();
  ring.consumer_event.notify_all();
}

uint32_t block_ring_in_use(const BlockRing& ring) {
  const std::lock_guard lock(ring.lock);
  return ring.blocks_in_use;
}

}  // namespace mivu
