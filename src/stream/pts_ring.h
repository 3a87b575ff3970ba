#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace mivu {

// The host's stamps of the frames held for reordering, of which there are never more than three.
// Only the producer uses it, so it has no lock and nobody waits on it.
struct PtsRing {
  static constexpr size_t kCapacity = 10;

  std::array<int64_t, kCapacity> slots{};
  uint64_t write_index = 0;
  uint64_t read_index = 0;
};

inline void pts_ring_push(PtsRing& ring, int64_t stamp) {
  ring.slots[ring.write_index++ % PtsRing::kCapacity] = stamp;
}

// Takes the oldest stamp; 0 when there is none.
inline int64_t pts_ring_pop(PtsRing& ring) {
  if (ring.read_index == ring.write_index) return 0;
  return ring.slots[ring.read_index++ % PtsRing::kCapacity];
}

inline int64_t pts_ring_pop_newest(PtsRing& ring) {
  if (ring.read_index == ring.write_index) return 0;
  return ring.slots[--ring.write_index % PtsRing::kCapacity];
}

}  // namespace mivu
