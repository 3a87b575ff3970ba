#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <span>

#include "stream/frame_record.h"

namespace mivu {

// A spill file begins with the same fields.
struct BufferHeader {
  uint32_t sequence = 0;     // counts the buffers that became full, from 1
  uint32_t used = 0;         // bytes
  uint32_t read_offset = 0;  // bytes
  uint16_t entries = 0;
  uint16_t read_index = 0;
  uint32_t reserved[3] = {};

  bool operator==(const BufferHeader&) const = default;
};

// A batch of records, each a header of kRecordHeaderBytes and its payload.
struct QueueBuffer {
  QueueBuffer(uint32_t bytes, uint32_t records);

  const uint32_t capacity;
  const uint32_t max_entries;
  BufferHeader header;
  std::unique_ptr<uint32_t[]> sizes;  // of each record, with its header
  std::unique_ptr<uint8_t[]> data;
};

// The record must fit.
void append_record(QueueBuffer& buffer, const FrameRecord& record,
                   std::span<const uint8_t> payload);

// Copies the next record to the host. There must be one.
void read_record(QueueBuffer& buffer, FrameRecord& host);

// Whether the sizes and the records agree with each other and with the header.
bool holds_whole_records(const QueueBuffer& buffer);

// The buffers of a frame queue. The list that a buffer is on says whose it is, and moving it to
// another allocates nothing. The queue's lock guards all of this.
//
//   direct:    free -> filling -> readable -> reading -> free
//   spilling:  free -> filling -> unspilled -> free, and from the file
//              free -> refilling -> readable -> reading -> free
struct st_buffer_List {
  using Buffers = std::list<QueueBuffer>;

  st_buffer_List(uint32_t capacity, uint32_t max_entries);

  Buffers free;
  Buffers filling;    // the producer's, at most one
  Buffers unspilled;  // full, the oldest first, which the worker may be writing
  Buffers refilling;  // the worker's, at most one
  Buffers readable;   // full, the oldest first
  Buffers reading;    // the consumer's, at most one
  bool direct = true;
};

// Moves the first buffer of one list to the end of another.
void pass_buffer(st_buffer_List::Buffers& from, st_buffer_List::Buffers& to);

// Empties and frees the first buffer of `from`.
void release_buffer(st_buffer_List& list, st_buffer_List::Buffers& from);

// Each gives the buffer that its caller has, or else the next if it may have one, or else null.
QueueBuffer* get_write_buffer(st_buffer_List& list);
QueueBuffer* get_refill_target(st_buffer_List& list);
QueueBuffer* get_read_buffer(st_buffer_List& list);

// The buffers that the producer could still fill, its present one included.
size_t buffers_for_producer(const st_buffer_List& list);

// Whether the consumer has too much waiting for the producer to go on directly.
bool consumer_is_behind(const st_buffer_List& list);

// Whether the consumer has so little waiting that it should be given more.
bool consumer_needs_more(const st_buffer_List& list);

}  // namespace mivu
