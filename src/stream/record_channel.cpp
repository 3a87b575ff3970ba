/*
 * Carries records from the producer to the host by one of two routes, chosen by whether the
 * channel has a queue. With a queue, the single block is a work area that is filled anew for each
 * record, and its payload goes into the queue. Without one, the filled block itself is handed over
 * and the next is awaited. The producer admits input first, which secures a block to fill, and
 * then pushes.
 */
#include "stream/record_channel.h"

#include <algorithm>

namespace mivu {
namespace {

bool take_loss_report(RecordChannel& channel) {
  // The exchange clears the flag as it reads it, so one loss is told once, by whichever of
  // channel_admit and channel_finish_input asks first.
  return channel.queue && channel.queue->loss_unreported.exchange(false);
}

bool push_to_queue(RecordChannel& channel, const FrameRecord& record,
                   std::span<const uint8_t> payload) {
  if (!frame_queue_push(*channel.queue, record, payload)) return false;
  channel.handed_over = true;
  ++channel.produced;
  return true;
}

bool push_to_ring(RecordChannel& channel, const FrameRecord& record,
                  std::span<const uint8_t> payload) {
  RingBlock* const block = channel.current ? channel.current : block_ring_take_spare(channel.ring);
  if (!block) return false;
  block->record = record;
  // A payload built in channel_room is in place already and needs no copy.
  if (payload.data() != block->payload.get()) {
    std::copy(payload.begin(), payload.end(), block->payload.get());
  }
  ++channel.produced;
  block_ring_hand_over(channel.ring, *block);
  channel.current = block_ring_wait_for_free(channel.ring);
  return true;
}

}  // namespace

std::span<uint8_t> channel_room(const RecordChannel& channel) {
  if (!channel.current) return {};
  return {channel.current->payload.get(), kMaxPayloadBytes};
}

bool channel_admit(RecordChannel& channel, size_t blocks, size_t buffers) {
  if (take_loss_report(channel)) return false;
  if (channel.queue && !frame_queue_has_room(*channel.queue, buffers)) return false;
  const size_t held = channel.current ? 1 : 0;
  // A block in hand counts towards the need: 3 blocks with one held ask for 2 more. The
  // subtraction is unsigned, so `blocks` must not be below `held`.
  const size_t more_blocks = channel.queue ? 0 : blocks - held;
  if (!block_ring_wait_for_room(channel.ring, held, more_blocks)) return false;
  if (!channel.current) channel.current = block_ring_take_free(channel.ring);
  return channel.current != nullptr;
}

bool channel_push(RecordChannel& channel, FrameRecord record, std::span<const uint8_t> payload) {
  if (payload.size() > kMaxPayloadBytes) return false;
  record.size = static_cast<uint32_t>(payload.size());
  return channel.queue ? push_to_queue(channel, record, payload)
                       : push_to_ring(channel, record, payload);
}

bool channel_finish_input(RecordChannel& channel) {
  if (channel.queue) frame_queue_finish_input(*channel.queue);
  return !take_loss_report(channel);
}

bool channel_pop(RecordChannel& channel, FrameRecord& host) {
  if (!channel.queue) return block_ring_pop(channel.ring, host);
  return channel.handed_over && frame_queue_pop(*channel.queue, host);
}

uint32_t channel_count(const RecordChannel& channel) {
  const uint32_t lost = channel.queue ? channel.queue->lost_on_disk.load() : 0;
  // A record counts as produced only after its push, so the worker may count it lost first. With 5
  // produced and 6 lost this gives 0 instead of wrapping.
  return std::max(channel.produced.load(), lost) - lost;
}

}  // namespace mivu
