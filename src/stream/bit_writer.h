#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>

#include "platform/file.h"

namespace mivu {

struct EsByteFifo;

// The part of a writer that an append touches. A hot loop works on a local copy, which the compiler
// keeps in registers, and stores it back at the end.
struct BitCursor {
  uint64_t accumulator = 0;  // its low `pending` bits are the ones not yet stored
  int pending = 0;           // below 32 between appends
  uint8_t* position = nullptr;
};

// Packs bits, most significant first. No append checks for room: the coder asks for it beforehand
// with bit_writer_make_room.
struct BitWriter : BitCursor {
  std::span<uint8_t> buffer;  // the writer's own, or one that it was lent
  std::unique_ptr<uint8_t[]> own_buffer;
  size_t own_size = 0;
  uint64_t bytes_handed_on = 0;

  // Where flushed bytes go: to either, both or neither.
  File file;
  EsByteFifo* sink = nullptr;
  bool write_failed = false;
};

// Appends `count` bits, 0 to 32, of a `code` that has no bit set above them.
inline void bit_writer_put_code(BitCursor& cursor, uint32_t code, int count) {
  cursor.accumulator = cursor.accumulator << count | code;
  const unsigned bits = cursor.pending + count;
  cursor.pending = bits % 32;
  // No branch predictor can tell when a word is full, so it is always stored, and kept only then.
  const uint32_t word = __builtin_bswap32(static_cast<uint32_t>(cursor.accumulator >> bits % 32));
  std::memcpy(cursor.position, &word, sizeof word);
  cursor.position += bits / 32 * sizeof word;
}

// Appends the low `count` bits of `value`, 0 to 32.
inline void bit_writer_put_bits(BitCursor& cursor, uint32_t value, int count) {
  bit_writer_put_code(cursor, value & static_cast<uint32_t>((uint64_t{1} << count) - 1), count);
}

inline void bit_writer_put_bit(BitCursor& cursor, bool bit) { bit_writer_put_code(cursor, bit, 1); }

// Pads with zero bits to a byte boundary.
inline void bit_writer_align(BitCursor& cursor) {
  if (const int odd_bits = cursor.pending % 8) bit_writer_put_code(cursor, 0, 8 - odd_bits);
}

// The bits appended since the stream began.
inline uint64_t bit_writer_bit_count(const BitWriter& writer) {
  return (writer.bytes_handed_on + (writer.position - writer.buffer.data())) * 8 + writer.pending;
}

// Lets `bytes` more bytes be appended. If they may not fit the buffer, lent or not, what it holds
// moves to a larger one of the writer's own.
void bit_writer_make_room(BitWriter& writer, size_t bytes);

// Appends `count` / 32 copies of the pattern and then its low bits. Makes its own room.
void bit_writer_fill(BitWriter& writer, uint32_t pattern, uint64_t count);

// Aligns, and shows the bytes that are not yet handed on.
std::span<const uint8_t> bit_writer_bytes(BitWriter& writer);

// Aligns and hands those bytes to the caller. They stay valid until the next append or room.
std::span<const uint8_t> bit_writer_take_bytes(BitWriter& writer);

// Has an empty writer append straight into `buffer`. An empty span ends the loan.
void bit_writer_lend(BitWriter& writer, std::span<uint8_t> buffer);

// Gives the writer a file to flush to, or shows why not.
[[nodiscard]] bool bit_writer_open(BitWriter& writer, const Path& name);

// Aligns and hands the bytes to the file and the sink. Fails once any byte has been lost.
[[nodiscard]] bool bit_writer_flush(BitWriter& writer);

// Flushes, and closes the file.
[[nodiscard]] bool bit_writer_close(BitWriter& writer);

}  // namespace mivu
