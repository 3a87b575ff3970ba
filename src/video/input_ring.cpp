/*
 * Queues converted frames in a fixed set of slots that are reused in a circle. A frame enters
 * behind the newest and leaves from either end by a change of indices.
 */
#include "video/input_ring.h"

namespace mivu {
namespace {

int slot_index(const InputRing& ring, int age_rank) {
  return (ring.head + age_rank) % static_cast<int>(ring.slots.size());
}

}  // namespace

InputRing::InputRing(PictureGeometry geometry, int slot_count) {
  for (int i = 0; i < slot_count; ++i) slots.push_back({stores.emplace_back(geometry).picture()});
}

const Picture& push_input_frame(InputRing& ring, int64_t number, int64_t stamp) {
  // The old count is the rank just behind the newest frame. A slot must be free, since in a full
  // ring this rank wraps to the oldest.
  InputFrame& slot = ring.slots[slot_index(ring, ring.count++)];
  slot.number = number;
  slot.stamp = stamp;
  return slot.picture;
}

InputFrame pop_oldest_input(InputRing& ring) {
  const InputFrame oldest = ring.slots[ring.head];
  ring.head = slot_index(ring, 1);
  --ring.count;
  return oldest;
}

InputFrame pop_newest_input(InputRing& ring) { return ring.slots[slot_index(ring, --ring.count)]; }

}  // namespace mivu
