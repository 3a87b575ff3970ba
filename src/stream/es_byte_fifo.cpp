#include "stream/es_byte_fifo.h"

#include <algorithm>

#include "platform/messages.h"

namespace mivu {
namespace {

// A spill file always fits one block.
constexpr size_t kMaxSpillBytes = EsByteFifo::kBlockBytes - 1;

struct SpillHeader {
  uint32_t data_bytes = 0;
  uint32_t reserved[2] = {};
};

bool append_if_room(std::vector<uint8_t>& block, std::span<const uint8_t> piece) {
  if (block.size() + piece.size() > EsByteFifo::kBlockBytes) return false;
  block.reserve(EsByteFifo::kBlockBytes);
  block.insert(block.end(), piece.begin(), piece.end());
  return true;
}

bool spill(EsByteFifo& fifo, std::span<const uint8_t> piece) {
  File& file = fifo.newest_spill;
  if (file && fifo.spill_files.back().size + piece.size() > kMaxSpillBytes && !file.close()) {
    return false;
  }
  if (!file) file = fifo.spill_files.emplace_back().file.create(fifo.name);

  uint32_t& size = fifo.spill_files.back().size;
  const uint64_t end = sizeof(SpillHeader) + size;
  size += static_cast<uint32_t>(piece.size());
  const SpillHeader header{.data_bytes = size};
  return file.seek(0) && file.write(&header, sizeof header) && file.seek(end) &&
         file.write(piece.data(), piece.size());
}

bool store(EsByteFifo& fifo, std::span<const uint8_t> piece) {
  if (fifo.spill_files.empty()) {
    if (fifo.write_block.empty() && append_if_room(fifo.read_block, piece)) return true;
    if (append_if_room(fifo.write_block, piece)) return true;
  }
  return spill(fifo, piece);
}

bool load_oldest_spill_file(EsByteFifo& fifo) {
  if (fifo.spill_files.size() == 1 && fifo.newest_spill && !fifo.newest_spill.close()) return false;
  const EsByteFifo::SpillFile oldest = std::move(fifo.spill_files.front());
  fifo.spill_files.pop_front();

  fifo.write_block.reserve(EsByteFifo::kBlockBytes);
  fifo.write_block.resize(oldest.size);
  File file = oldest.file.open_for_reading();
  SpillHeader header;
  return file.read(&header, sizeof header) && header.data_bytes == oldest.size &&
         file.read(fifo.write_block.data(), oldest.size);
}

// Replaces the exhausted read block.
bool fifo_refill(EsByteFifo& fifo) {
  fifo.read_block.clear();
  fifo.read_position = 0;
  fifo.read_block.swap(fifo.write_block);
  return fifo.spill_files.empty() || load_oldest_spill_file(fifo);
}

}  // namespace

// While bytes are on the move the FIFO counts as broken, which an exception then leaves standing.

bool fifo_push(EsByteFifo& fifo, std::span<const uint8_t> bytes) {
  const std::lock_guard lock(fifo.lock);
  if (std::exchange(fifo.broken, true)) return false;
  while (!bytes.empty()) {
    const auto piece = bytes.first(std::min(bytes.size(), kMaxSpillBytes));
    if (!store(fifo, piece)) return false;
    fifo.held += piece.size();
    bytes = bytes.subspan(piece.size());
  }
  fifo.broken = false;
  return true;
}

std::optional<size_t> fifo_pop(EsByteFifo& fifo, std::span<uint8_t> destination) {
  const std::lock_guard lock(fifo.lock);
  if (fifo.held < destination.size() && !fifo.finished) {
    message_box("Error in huge pop occur");
    return std::nullopt;
  }
  if (std::exchange(fifo.broken, true)) return std::nullopt;
  const auto total = static_cast<size_t>(std::min<uint64_t>(destination.size(), fifo.held));
  for (size_t copied = 0; copied < total;) {
    if (fifo.read_position == fifo.read_block.size() && !fifo_refill(fifo)) return std::nullopt;
    const size_t count = std::min(total - copied, fifo.read_block.size() - fifo.read_position);
    std::copy_n(fifo.read_block.data() + fifo.read_position, count, destination.data() + copied);
    fifo.read_position += count;
    copied += count;
  }
  fifo.held -= total;
  fifo.broken = false;
  return total;
}

uint64_t fifo_size(const EsByteFifo& fifo) {
  const std::lock_guard lock(fifo.lock);
  return fifo.held;
}

void fifo_set_finished(EsByteFifo& fifo) {
  const std::lock_guard lock(fifo.lock);
  fifo.finished = true;
}

}  // namespace mivu
