#include "stream/frame_queue.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>

#include "platform/messages.h"

namespace mivu {
namespace {

constexpr std::chrono::milliseconds kConsumerPatience{1};
constexpr std::chrono::milliseconds kRetryPause{20};

using Lock = std::unique_lock<std::mutex>;

// The helpers are called with the queue's lock held. Those that are handed it let go of it while
// they wait for the disk.

void frame_queue_wake_thread(FrameQueue& queue) {
  if (queue.buffers.direct) return;
  queue.worker_wanted = true;
  queue.worker_event.notify_one();
}

void make_readable(FrameQueue& queue, st_buffer_List::Buffers& from) {
  pass_buffer(from, queue.buffers.readable);
  queue.consumer_event.notify_one();
}

// A buffer that cannot be written is tried again at every wake, until its turn to be read comes.
bool spill_oldest_buffer(FrameQueue& queue, Lock& lock) {
  st_buffer_List& list = queue.buffers;
  if (list.unspilled.empty()) return false;
  const QueueBuffer& oldest = list.unspilled.front();
  lock.unlock();
  const bool written = spill_store_write(queue.m_file, oldest);
  lock.lock();

  if (written) {
    release_buffer(list, list.unspilled);
    return true;
  }
  if (queue.m_file.nqueue > 0 || !consumer_needs_more(list)) return false;
  make_readable(queue, list.unspilled);
  return true;
}

bool refill_one_buffer(FrameQueue& queue, Lock& lock) {
  st_buffer_List& list = queue.buffers;
  QueueBuffer* const target = queue.m_file.nqueue > 0 ? get_refill_target(list) : nullptr;
  if (!target) return false;
  lock.unlock();
  const SpillRead result = spill_store_read(queue.m_file, *target);
  lock.lock();

  if (result == SpillRead::postponed) return false;
  if (result == SpillRead::complete) {
    make_readable(queue, list.refilling);
  } else {
    queue.loss_unreported = true;
    queue.LostFramNum += target->header.entries;
    queue.lost_on_disk += target->header.entries;
    release_buffer(list, list.refilling);
  }
  return true;
}

void frame_queue_thread_loop(FrameQueue& queue) {
  Lock lock(queue.lock);
  while (!queue.stop) {
    queue.worker_wanted = false;
    const bool spilled = spill_oldest_buffer(queue, lock);
    const bool refilled = refill_one_buffer(queue, lock);
    if (spilled || refilled) continue;
    const auto wanted = [&] { return queue.worker_wanted || queue.stop; };
    if (queue.buffers.refilling.empty()) {
      queue.worker_event.wait(lock, wanted);
    } else {
      // The refill was postponed, and a consumer that waits for it wakes nobody.
      queue.worker_event.wait_for(lock, kRetryPause, wanted);
    }
  }
}

// An empty buffer stays with the producer, so the consumer never meets one.
void close_write_buffer(FrameQueue& queue) {
  st_buffer_List& list = queue.buffers;
  if (list.filling.empty() || list.filling.front().header.entries == 0) return;
  list.filling.front().header.sequence = ++queue.PushIndex;
  if (list.direct) {
    make_readable(queue, list.filling);
  } else {
    pass_buffer(list.filling, list.unspilled);
    frame_queue_wake_thread(queue);
  }
  get_write_buffer(list);
}

// The buffer for a record of this length. Not getting one directly starts spill mode for good.
QueueBuffer* find_room(FrameQueue& queue, size_t length) {
  const std::lock_guard lock(queue.lock);
  st_buffer_List& list = queue.buffers;
  const QueueBuffer* const current = get_write_buffer(list);
  if (current && current->header.used + length >= current->capacity) close_write_buffer(queue);
  if (!get_write_buffer(list)) {
    list.direct = false;
    frame_queue_wake_thread(queue);
  }
  return get_write_buffer(list);
}

bool is_full(const FrameQueue& queue, const BufferHeader& header, size_t last_length) {
  return queue.input_finished || header.entries >= queue.record_limit ||
         header.used + last_length >= queue.shape.capacity - queue.shape.reserve;
}

BufferHeader write_buffer_header(const FrameQueue& queue) {
  const std::lock_guard lock(queue.lock);
  return queue.buffers.filling.empty() ? BufferHeader{} : queue.buffers.filling.front().header;
}

void show_record_too_long(const FrameQueue& queue, size_t length) {
  const BufferHeader header = write_buffer_header(queue);
  char text[128];
  std::snprintf(text, sizeof text, "error in alloc buffer in push data %d,%d,%d,%d,%d",
                header.entries, static_cast<int>(queue.record_limit), static_cast<int>(header.used),
                static_cast<int>(length), static_cast<int>(queue.shape.capacity));
  message_box(text, "");
}

}  // namespace

FrameQueue::FrameQueue(const QueueShape& buffer_shape, uint32_t records)
    : shape(buffer_shape),
      highest_record_limit(records),
      record_limit(records),
      m_file(shape.file_prefix),
      buffers(shape.capacity, records),
      worker([this] { frame_queue_thread_loop(*this); }) {}

FrameQueue::~FrameQueue() {
  const std::lock_guard guard(lock);
  stop = true;
  worker_event.notify_one();
}

bool frame_queue_has_room(FrameQueue& queue, size_t buffers) {
  Lock lock(queue.lock);
  if (buffers_for_producer(queue.buffers) < buffers) {
    // The worker may lack nothing but this very processor.
    frame_queue_wake_thread(queue);
    lock.unlock();
    std::this_thread::yield();
    lock.lock();
  }
  // Beside the one claimed here, a refill always leaves two.
  get_write_buffer(queue.buffers);
  return buffers_for_producer(queue.buffers) >= buffers;
}

bool frame_queue_push(FrameQueue& queue, const FrameRecord& record,
                      std::span<const uint8_t> payload) {
  const size_t length = kRecordHeaderBytes + payload.size();
  if (payload.size() > largest_payload(queue.shape)) {
    show_record_too_long(queue, length);
    return false;
  }
  QueueBuffer* const buffer = find_room(queue, length);
  if (!buffer) {
    ++queue.LostFramNum;
    return false;
  }
  append_record(*buffer, record, payload);
  if (is_full(queue, buffer->header, length)) {
    const std::lock_guard lock(queue.lock);
    close_write_buffer(queue);
  }
  return true;
}

void frame_queue_set_record_limit(FrameQueue& queue, uint32_t records) {
  queue.record_limit = std::min(records, queue.highest_record_limit);
  if (write_buffer_header(queue).entries < queue.record_limit) return;
  const std::lock_guard lock(queue.lock);
  close_write_buffer(queue);
}

void frame_queue_finish_input(FrameQueue& queue) {
  queue.input_finished = true;
  const std::lock_guard lock(queue.lock);
  close_write_buffer(queue);
}

bool frame_queue_pop(FrameQueue& queue, FrameRecord& host) {
  st_buffer_List& list = queue.buffers;
  Lock lock(queue.lock);
  QueueBuffer* buffer = nullptr;
  queue.consumer_event.wait_for(lock, kConsumerPatience, [&] {
    buffer = get_read_buffer(list);
    return buffer != nullptr;
  });
  if (!buffer) return false;
  lock.unlock();

  read_record(*buffer, host);
  ++queue.DeliveryIndex;
  if (buffer->header.read_index == buffer->header.entries) {
    lock.lock();
    release_buffer(list, list.reading);
    get_read_buffer(list);
    frame_queue_wake_thread(queue);
  }
  return true;
}

bool frame_queue_is_full(const FrameQueue& queue) {
  const std::lock_guard lock(queue.lock);
  return !queue.buffers.direct || consumer_is_behind(queue.buffers);
}

}  // namespace mivu
