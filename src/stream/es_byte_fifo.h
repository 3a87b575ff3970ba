#pragma once

#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

#include "platform/file.h"

namespace mivu {

// Carries the bytes of an elementary stream to the multiplexer, which may be on another thread. The
// oldest bytes are in the read block, then come the write block and the spill files, so a
// multiplexer that falls behind costs disk space rather than memory.
struct EsByteFifo {
  static constexpr size_t kBlockBytes = 1'000'000;

  struct SpillFile {
    TemporaryFile file;
    uint32_t size = 0;  // data bytes
  };

  explicit EsByteFifo(const char* file_prefix) : name(file_prefix) {}

  const char* const name;
  mutable std::mutex lock;
  std::vector<uint8_t> read_block;
  size_t read_position = 0;
  std::vector<uint8_t> write_block;
  std::deque<SpillFile> spill_files;  // the oldest first
  File newest_spill;                  // open while that file may still grow
  uint64_t held = 0;
  bool finished = false;
  bool broken = false;  // bytes were lost, so pushes and pops fail from now on
};

// Fails when a spill file cannot be written.
[[nodiscard]] bool fifo_push(EsByteFifo& fifo, std::span<const uint8_t> bytes);

// Fills `destination` and returns the count, which falls short only at the end of a finished
// stream. Fails when an unfinished stream holds too little, or a spill file cannot be read back.
[[nodiscard]] std::optional<size_t> fifo_pop(EsByteFifo& fifo, std::span<uint8_t> destination);

uint64_t fifo_size(const EsByteFifo& fifo);
void fifo_set_finished(EsByteFifo& fifo);

}  // namespace mivu
