#pragma once

#include <atomic>
#include <cstdint>
#include <deque>

#include "platform/file.h"
#include "stream/buffer_list.h"

namespace mivu {

// Full buffers that wait on disk, one in each temporary file. A file holds the BufferHeader, then
// for each of the buffer's `max_entries` a size, then for each two words of 0, then the whole data
// area. What is not in use reads as zeros.
//
// One thread works on a store; others may read `nqueue`.
struct SpillStore {
  struct SpillFile {
    TemporaryFile file;
    BufferHeader header;
  };

  explicit SpillStore(const char* file_prefix) : prefix(file_prefix) {}

  const char* const prefix;
  std::deque<SpillFile> files;  // the oldest first
  std::atomic<uint32_t> nqueue = 0;
};

// Adds a file, or fails and leaves none.
[[nodiscard]] bool spill_store_write(SpillStore& store, const QueueBuffer& buffer) noexcept;

enum class SpillRead {
  complete,
  lost,       // the file cannot be opened or is damaged; the target's header tells what it held
  postponed,  // descriptors or memory ran out, and the file is kept
};

// Fills the target from the oldest file, of which there must be one, and deletes that. It allocates
// nothing.
[[nodiscard]] SpillRead spill_store_read(SpillStore& store, QueueBuffer& target) noexcept;

}  // namespace mivu
