#include "stream/buffer_list.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "platform/messages.h"

namespace mivu {
namespace {

// All in buffers.
constexpr size_t kBufferCount = 18;
constexpr size_t kPendingLimit = 9;
constexpr size_t kRefillLimit = 5;
constexpr size_t kHighWater = 10;

FrameRecord record_at(const QueueBuffer& buffer, size_t offset) {
  FrameRecord record{};
  std::memcpy(&record, &buffer.data[offset], kRecordHeaderBytes);
  return record;
}

bool consumer_has_none(const st_buffer_List& list) {
  return list.refilling.empty() && list.readable.empty() && list.reading.empty();
}

// The producer never gets every buffer: with a full disk no spill file could be read back.
size_t claimable_by_producer(const st_buffer_List& list) {
  return list.free.size() - (consumer_has_none(list) ? 1 : 0);
}

// While the worker is behind with writing, the free buffers are the producer's.
bool refill_enabled(const st_buffer_List& list) {
  return list.filling.size() + list.unspilled.size() < kHighWater || consumer_has_none(list);
}

QueueBuffer* first_of(st_buffer_List::Buffers& buffers) {
  return buffers.empty() ? nullptr : &buffers.front();
}

}  // namespace

QueueBuffer::QueueBuffer(uint32_t bytes, uint32_t records)
    : capacity(bytes),
      max_entries(records),
      sizes(std::make_unique_for_overwrite<uint32_t[]>(records)),
      data(std::make_unique_for_overwrite<uint8_t[]>(bytes)) {}

void append_record(QueueBuffer& buffer, const FrameRecord& record,
                   std::span<const uint8_t> payload) {
  uint8_t* const end = &buffer.data[buffer.header.used];
  std::memcpy(end, &record, kRecordHeaderBytes);
  std::copy(payload.begin(), payload.end(), end + kRecordHeaderBytes);
  const auto length = static_cast<uint32_t>(kRecordHeaderBytes + payload.size());
  buffer.sizes[buffer.header.entries++] = length;
  buffer.header.used += length;
}

void read_record(QueueBuffer& buffer, FrameRecord& host) {
  const uint32_t offset = buffer.header.read_offset;
  copy_record_to_host(record_at(buffer, offset), &buffer.data[offset + kRecordHeaderBytes], host);
  buffer.header.read_offset += buffer.sizes[buffer.header.read_index++];
}

bool holds_whole_records(const QueueBuffer& buffer) {
  size_t offset = 0;
  for (const uint32_t length : std::span(buffer.sizes.get(), buffer.header.entries)) {
    if (length < kRecordHeaderBytes || length > buffer.header.used - offset) return false;
    const size_t payload = length - kRecordHeaderBytes;
    if (payload > kMaxPayloadBytes || record_at(buffer, offset).size != payload) return false;
    offset += length;
  }
  return offset == buffer.header.used;
}

st_buffer_List::st_buffer_List(uint32_t capacity, uint32_t max_entries) {
  try {
    while (free.size() < kBufferCount) free.emplace_back(capacity, max_entries);
  } catch (const std::bad_alloc&) {
    message_box("st_buffer_List alloc buffer error!", "crash error");
    throw;
  }
}

void pass_buffer(st_buffer_List::Buffers& from, st_buffer_List::Buffers& to) {
  to.splice(to.end(), from, from.begin());
}

void release_buffer(st_buffer_List& list, st_buffer_List::Buffers& from) {
  from.front().header = {};
  // To the front, so that memory that was never needed is never touched.
  list.free.splice(list.free.begin(), from, from.begin());
}

QueueBuffer* get_write_buffer(st_buffer_List& list) {
  const bool held_up = list.direct && consumer_is_behind(list);
  if (list.filling.empty() && !held_up && claimable_by_producer(list) > 0) {
    pass_buffer(list.free, list.filling);
  }
  return first_of(list.filling);
}

QueueBuffer* get_refill_target(st_buffer_List& list) {
  const bool wanted = refill_enabled(list) && consumer_needs_more(list);
  if (list.refilling.empty() && wanted && !list.free.empty()) {
    pass_buffer(list.free, list.refilling);
  }
  return first_of(list.refilling);
}

QueueBuffer* get_read_buffer(st_buffer_List& list) {
  if (list.reading.empty() && !list.readable.empty()) pass_buffer(list.readable, list.reading);
  return first_of(list.reading);
}

size_t buffers_for_producer(const st_buffer_List& list) {
  return list.filling.size() + claimable_by_producer(list);
}

bool consumer_is_behind(const st_buffer_List& list) {
  return list.filling.size() + list.readable.size() > kPendingLimit;
}

bool consumer_needs_more(const st_buffer_List& list) {
  return list.readable.size() <= kRefillLimit;
}

}  // namespace mivu
