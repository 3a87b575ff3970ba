#include "stream/spill_store.h"

#include <new>
#include <utility>

namespace mivu {
namespace {

static_assert(sizeof(BufferHeader) == 28);

uint64_t data_offset(const QueueBuffer& buffer) {
  return sizeof(BufferHeader) + 3 * sizeof(uint32_t) * buffer.max_entries;
}

// Seeks over what is not in use, which spares the disk and keeps stale memory out of the file. The
// last byte of a data area is never in use.
bool write_buffer(File file, const QueueBuffer& buffer) {
  const BufferHeader& header = buffer.header;
  const uint8_t last_byte = 0;
  return file.write(&header, sizeof header) &&
         file.write(buffer.sizes.get(), header.entries * sizeof(uint32_t)) &&
         file.seek(data_offset(buffer)) && file.write(buffer.data.get(), header.used) &&
         file.seek(data_offset(buffer) + buffer.capacity - 1) && file.write(&last_byte, 1) &&
         file.close();
}

// Takes no length from the file on trust: the target already has the header that was written.
bool read_buffer(File file, QueueBuffer& target) {
  BufferHeader header;
  return file.read(&header, sizeof header) && header == target.header &&
         file.read(target.sizes.get(), header.entries * sizeof(uint32_t)) &&
         file.seek(data_offset(target)) && file.read(target.data.get(), header.used) &&
         holds_whole_records(target);
}

}  // namespace

bool spill_store_write(SpillStore& store, const QueueBuffer& buffer) noexcept {
  try {
    SpillStore::SpillFile newest{.header = buffer.header};
    if (!write_buffer(newest.file.create(store.prefix), buffer)) return false;
    store.files.push_back(std::move(newest));
  } catch (const std::bad_alloc&) {
    return false;
  }
  ++store.nqueue;
  return true;
}

SpillRead spill_store_read(SpillStore& store, QueueBuffer& target) noexcept {
  const SpillStore::SpillFile& oldest = store.files.front();
  File file = oldest.file.open_for_reading();
  if (!file && open_failure_may_pass()) return SpillRead::postponed;
  target.header = oldest.header;
  const bool complete = read_buffer(std::move(file), target);
  store.files.pop_front();
  --store.nqueue;
  return complete ? SpillRead::complete : SpillRead::lost;
}

}  // namespace mivu
