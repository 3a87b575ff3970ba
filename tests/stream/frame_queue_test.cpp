#include "stream/frame_queue.h"

#include <gmock/gmock.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <random>
#include <thread>

#ifndef _WIN32
#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

#include "support/files.h"
#include "support/records.h"

namespace mivu {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;
using testing::SizeIs;
using testing::StartsWith;

// With one record in a batch, the queue holds this many before it spills.
constexpr uint32_t kDirectBatches = 10;

bool push(FrameQueue& queue, uint32_t number, uint32_t size = 100) {
  return frame_queue_push(queue, {.size = size, .number = number}, patterned_bytes(size, number));
}

// Gives the worker the time that it needs.
void push_patiently(FrameQueue& queue, uint32_t number, uint32_t size = 100) {
  while (!frame_queue_has_room(queue, 2)) std::this_thread::yield();
  EXPECT_TRUE(push(queue, number, size));
}

void wait_for_files(const FrameQueue& queue, uint32_t count) {
  while (queue.m_file.nqueue != count) std::this_thread::yield();
}

// Leaves records 0 to 9 in memory and the next `files` on disk.
void spill(FrameQueue& queue, uint32_t files) {
  for (uint32_t i = 0; i < kDirectBatches + files; ++i) push_patiently(queue, i);
  wait_for_files(queue, files);
}

std::optional<Record> pop(FrameQueue& queue) {
  return ask_for_record(0, [&](FrameRecord& host) { return frame_queue_pop(queue, host); });
}

// Polls for the records from `first` up to `end`.
void expect_records(FrameQueue& queue, uint32_t first, uint32_t end) {
  for (uint32_t number = first; number < end;) {
    const std::optional<Record> record = pop(queue);
    if (!record) continue;
    ASSERT_EQ(record->number, number);
    ASSERT_TRUE(record->payload == patterned_bytes(record->payload.size(), number++));
  }
}

TEST(FrameQueue, BatchIsReleasedWhenFullAndNoSooner) {
  const struct {
    QueueShape shape;
    uint32_t limit;
    std::vector<uint32_t> lengths;  // with their headers; the last one releases the batch
    uint32_t released;
  } cases[] = {
      {kVideoQueue, 1, {41}, 1},
      {kVideoQueue, 3, {41, 41, 41}, 3},
      {kVideoQueue, 200, {249'999, 250'000, 41, 124'980}, 4},
      {kVideoQueue, 200, {249'999, 250'000, 250'040}, 3},
      {kAudioQueue, 200, {39'499, 19'750, 41, 9'855}, 4},
      {kAudioQueue, 200, {99'999}, 1},
      {kAudioQueue, 200, {30'000, 20'000, 11'000, 39'000}, 3},  // the last begins the next batch
  };
  for (const auto& [shape, limit, lengths, released] : cases) {
    SCOPED_TRACE(testing::PrintToString(lengths));
    FrameQueue queue(shape, limit);
    uint32_t pushed = 0;
    for (const uint32_t length : lengths) {
      EXPECT_FALSE(pop(queue));
      ASSERT_TRUE(push(queue, pushed++, length - kRecordHeaderBytes));
    }
    ASSERT_EQ(queue.PushIndex, 1u);
    expect_records(queue, 0, released);
    EXPECT_FALSE(pop(queue));

    frame_queue_finish_input(queue);
    expect_records(queue, released, pushed);
    EXPECT_FALSE(pop(queue));
    EXPECT_EQ(queue.DeliveryIndex, pushed);
  }
}

TEST(FrameQueue, RecordAfterTheEndOfInputStillComes) {
  FrameQueue queue(kAudioQueue, 200);
  frame_queue_finish_input(queue);
  ASSERT_TRUE(push(queue, 0));
  EXPECT_TRUE(pop(queue));
}

TEST(FrameQueue, RecordLimitFallsAtOnceAndRisesNoHigherThanItBegan) {
  FrameQueue queue(kVideoQueue, 4);
  for (uint32_t i = 0; i < 3; ++i) ASSERT_TRUE(push(queue, i));
  frame_queue_set_record_limit(queue, 2);
  EXPECT_EQ(queue.PushIndex, 1u);
  frame_queue_set_record_limit(queue, 1000);
  for (uint32_t i = 3; i < 7; ++i) ASSERT_TRUE(push(queue, i));
  ASSERT_EQ(queue.PushIndex, 2u);
  expect_records(queue, 0, 7);
}

TEST(FrameQueue, EleventhWaitingBatchStartsSpillModeForGood) {
  const SpillDirectory directory;
  FrameQueue queue(kVideoQueue, 1);
  for (uint32_t i = 0; i < kDirectBatches; ++i) {
    EXPECT_EQ(frame_queue_is_full(queue), i == kDirectBatches - 1);
    ASSERT_TRUE(push(queue, i));
  }
  EXPECT_THAT(directory.file_names(), IsEmpty());

  ASSERT_TRUE(push(queue, kDirectBatches));
  wait_for_files(queue, 1);
  EXPECT_THAT(directory.file_names(), ElementsAre(StartsWith("VideoTem")));

  expect_records(queue, 0, kDirectBatches + 1);
  EXPECT_THAT(directory.file_names(), IsEmpty());
  EXPECT_TRUE(frame_queue_is_full(queue));
}

TEST(FrameQueue, DestructionInMidSpillLeavesNoFile) {
  const SpillDirectory directory;
  {
    FrameQueue queue(kAudioQueue, 1);
    spill(queue, 20);
    EXPECT_THAT(directory.file_names(), SizeIs(20));
    expect_records(queue, 0, 8);
    for (uint32_t i = 30; i < 35; ++i) push_patiently(queue, i);
  }
  EXPECT_THAT(directory.file_names(), IsEmpty());
}

TEST(FrameQueue, ConsumerThatStallsAtRandomGetsEveryRecordInOrder) {
  constexpr uint32_t kRecords = 1000;
  for (const uint32_t limit : {1, 7, 200}) {
    const SpillDirectory directory;
    FrameQueue queue(kAudioQueue, limit);
    std::atomic<uint32_t> pushed = 0;
    std::thread producer([&] {
      std::minstd_rand random(limit);
      for (; pushed < kRecords; ++pushed) {
        push_patiently(queue, pushed, 1 + random() % (pushed % 16 ? 8000 : 99'959));
      }
      frame_queue_finish_input(queue);
    });
    std::minstd_rand random(limit + 1);
    for (uint32_t next = 0; next < kRecords; next += 100) {
      const uint32_t resume_at = std::min<uint32_t>(next + 300 - random() % 100, kRecords);
      while (pushed < resume_at) std::this_thread::yield();
      expect_records(queue, next, next + 100);
    }
    producer.join();
    EXPECT_FALSE(queue.buffers.direct);
    EXPECT_FALSE(pop(queue));
    EXPECT_THAT(directory.file_names(), IsEmpty());
  }
}

// On Windows nobody else can open a spill file.
#ifndef _WIN32
TEST(FrameQueue, SpillFileHasHeaderSizesMetaWordsAndTheWholeDataArea) {
  const SpillDirectory directory;
  FrameQueue queue(kAudioQueue, 3);
  for (uint32_t i = 0; i < 3 * kDirectBatches; ++i) ASSERT_TRUE(push(queue, i));
  ASSERT_TRUE(push(queue, 7, 4) && push(queue, 8, 2));
  frame_queue_finish_input(queue);
  wait_for_files(queue, 1);

  const uint32_t words[] = {11, 86, 0, 2, 0, 0, 0,                       // header
                            44, 42, 0, 0, 0, 0, 0, 0, 0,                 // sizes and meta words
                            0,  4,  0, 7, 0, 0, 0, 0, 0, 0, 0x0A090807,  // the two records
                            0,  2,  0, 8, 0, 0, 0, 0, 0, 0, 0x0908};
  Bytes expected(28 + 12 * 3 + 100'000);
  std::memcpy(expected.data(), words, sizeof words);
  ASSERT_THAT(directory.file_names(), ElementsAre(StartsWith("AudioTem")));
  EXPECT_EQ(read_file(directory / directory.file_names()[0]), expected);
}

TEST(FrameQueue, DamagedSpillFileIsCountedAndPassedOver) {
  const std::function<void(Bytes&)> damages[] = {
      [](Bytes& file) { file.clear(); },
      [](Bytes& file) { file.resize(60); },
      [](Bytes& file) { ++file[0]; },                // the batch's number
      [](Bytes& file) { file[7] = 0x7F; },           // the bytes used
      [](Bytes& file) { file[28 + 2] = 1; },         // the record's length
      [](Bytes& file) { file[28 + 12 + 6] = 0x7F; }  // its payload size
  };
  for (const auto& damage : damages) {
    const SpillDirectory directory;
    FrameQueue queue(kAudioQueue, 1);
    spill(queue, 1);
    const std::filesystem::path name = directory / directory.file_names()[0];
    Bytes file = read_file(name);
    damage(file);
    write_file(name, file);
    push_patiently(queue, kDirectBatches + 1);

    expect_records(queue, 0, kDirectBatches);
    expect_records(queue, kDirectBatches + 1, kDirectBatches + 2);
    EXPECT_EQ(queue.LostFramNum, 1u);
    EXPECT_THAT(directory.file_names(), IsEmpty());
  }
}

// Each batch that is taken wakes the worker, which then gets its turn at the oldest file.
void take_direct_batches(FrameQueue& queue) {
  for (uint32_t number = 0; number < kDirectBatches; ++number) {
    expect_records(queue, number, number + 1);
    for (bool wanted = true; wanted; std::this_thread::yield()) {
      const std::lock_guard lock(queue.lock);
      wanted = queue.worker_wanted;
    }
  }
}

TEST(FrameQueue, SpillFileThatCannotBeOpenedForNowIsKept) {
  for (const bool recovers : {true, false}) {
    const SpillDirectory directory;
    std::optional<ResourceLimit> no_descriptors;
    FrameQueue queue(kAudioQueue, 1);
    spill(queue, 3);
    no_descriptors.emplace(RLIMIT_NOFILE, 0);
    take_direct_batches(queue);
    ASSERT_EQ(queue.LostFramNum, 0u);
    if (!recovers) break;  // and the queue can still be destroyed
    no_descriptors.reset();
    expect_records(queue, kDirectBatches, kDirectBatches + 3);
  }
}

// A queue made on a thread that has done this has a worker that reads only the files that their
// modes let it read, also as root, as a host that is not root does.
void give_up_reading_every_file() {
  __user_cap_header_struct header = {.version = _LINUX_CAPABILITY_VERSION_3, .pid = 0};
  __user_cap_data_struct sets[2];
  ASSERT_EQ(syscall(SYS_capget, &header, sets), 0);
  sets[0].effective &= ~(1u << CAP_DAC_OVERRIDE | 1u << CAP_DAC_READ_SEARCH);
  ASSERT_EQ(syscall(SYS_capset, &header, sets), 0);
}

TEST(FrameQueue, SpillFileThatCanNeverBeOpenedIsCountedLost) {
  const SpillDirectory directory;
  std::optional<FrameQueue> queue;
  std::thread([&] {
    give_up_reading_every_file();
    queue.emplace(kAudioQueue, 1);
  }).join();
  spill(*queue, 3);
  for (const std::string& name : directory.file_names()) {
    std::filesystem::permissions(directory / name, std::filesystem::perms::none);
  }
  take_direct_batches(*queue);
  constexpr std::chrono::seconds kPatience{20};  // a worker that takes longer keeps the files
  const auto deadline = std::chrono::steady_clock::now() + kPatience;
  while (queue->m_file.nqueue > 0 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::yield();
  }
  ASSERT_EQ(queue->m_file.nqueue, 0u);
  EXPECT_EQ(queue->LostFramNum, 3u);
  EXPECT_THAT(directory.file_names(), IsEmpty());
  push_patiently(*queue, kDirectBatches + 3);
  expect_records(*queue, kDirectBatches + 3, kDirectBatches + 4);
}

TEST(FrameQueue, FullDiskLosesNothingThatWasAccepted) {
  const SpillDirectory directory;
  FrameQueue queue(kAudioQueue, 1);
  spill(queue, 15);
  const FileSizeLimit full_disk(1000);

  uint32_t accepted = kDirectBatches + 15;
  while (push(queue, accepted)) ++accepted;
  EXPECT_EQ(accepted, 18 + 15u);
  EXPECT_EQ(queue.LostFramNum, 1u);

  // The producer grabs every buffer that comes free, yet the files must be read back.
  for (uint32_t next = 0; next < 100; ++next) {
    expect_records(queue, next, next + 1);
    while (push(queue, accepted)) ++accepted;
  }
  expect_records(queue, 100, accepted);
}

TEST(FrameQueue, RefusalHasTheWorkerTryTheDiskAgain) {
  const SpillDirectory directory;
  FrameQueue queue(kAudioQueue, 1);
  uint32_t accepted = 0;
  {
    const FileSizeLimit full_disk(1000);
    while (push(queue, accepted)) ++accepted;
  }
  while (accepted < 40) push_patiently(queue, accepted++);
  expect_records(queue, 0, accepted);
  EXPECT_THAT(directory.file_names(), IsEmpty());
}
#endif

}  // namespace
}  // namespace mivu
