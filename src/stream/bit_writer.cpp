#include "stream/bit_writer.h"

#include <algorithm>
#include <string>

#include "platform/messages.h"
#include "stream/es_byte_fifo.h"

namespace mivu {
namespace {

size_t stored_bytes(const BitWriter& writer) {
  return static_cast<size_t>(writer.position - writer.buffer.data());
}

void move_to_own_buffer(BitWriter& writer, size_t needed) {
  const size_t stored = stored_bytes(writer);
  std::unique_ptr<uint8_t[]> outgrown;
  if (needed > writer.own_size) {
    const size_t size = needed + needed / 2;
    outgrown = std::exchange(writer.own_buffer, std::make_unique_for_overwrite<uint8_t[]>(size));
    writer.own_size = size;
  }
  std::copy_n(writer.buffer.data(), stored, writer.own_buffer.get());
  writer.buffer = {writer.own_buffer.get(), writer.own_size};
  writer.position = writer.buffer.data() + stored;
}

}  // namespace

void bit_writer_make_room(BitWriter& writer, size_t bytes) {
  // The accumulator's bits will need a word of their own, and appends store one more.
  const size_t needed = stored_bytes(writer) + bytes + 2 * sizeof(uint32_t);
  if (needed > writer.buffer.size()) move_to_own_buffer(writer, needed);
}

void bit_writer_fill(BitWriter& writer, uint32_t pattern, uint64_t count) {
  bit_writer_make_room(writer, static_cast<size_t>((count + 7) / 8));
  for (; count >= 32; count -= 32) bit_writer_put_code(writer, pattern, 32);
  bit_writer_put_bits(writer, pattern, static_cast<int>(count));
}

std::span<const uint8_t> bit_writer_bytes(BitWriter& writer) {
  bit_writer_align(writer);
  while (writer.pending > 0) {
    writer.pending -= 8;
    *writer.position++ = static_cast<uint8_t>(writer.accumulator >> writer.pending);
  }
  return writer.buffer.first(stored_bytes(writer));
}

std::span<const uint8_t> bit_writer_take_bytes(BitWriter& writer) {
  const std::span<const uint8_t> bytes = bit_writer_bytes(writer);
  writer.bytes_handed_on += bytes.size();
  writer.position = writer.buffer.data();
  return bytes;
}

void bit_writer_lend(BitWriter& writer, std::span<uint8_t> buffer) {
  writer.buffer = buffer;
  writer.position = buffer.data();
}

bool bit_writer_open(BitWriter& writer, const Path& name) {
  writer.file = File::create(name);
  if (!writer.file) error_box(("Unable to open file " + to_utf8(name) + " for writing.").c_str());
  return static_cast<bool>(writer.file);
}

bool bit_writer_flush(BitWriter& writer) {
  const std::span<const uint8_t> bytes = bit_writer_take_bytes(writer);
  if (writer.file && !writer.file.write(bytes.data(), bytes.size())) writer.write_failed = true;
  if (writer.sink && !fifo_push(*writer.sink, bytes)) writer.write_failed = true;
  return !writer.write_failed;
}

bool bit_writer_close(BitWriter& writer) {
  const bool flushed = bit_writer_flush(writer);
  const bool closed = !writer.file || writer.file.close();
  return flushed && closed;
}

}  // namespace mivu
