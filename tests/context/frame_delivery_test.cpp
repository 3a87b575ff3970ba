/*
 * Drives a FrameDelivery from both of its sides: a Producer offers frames, writes bytes and hands
 * over pictures or audio, as the encoders do, while the test polls for the records as a host does.
 * Both ways of storing records are covered, rings that make the producer wait when they are full
 * and queues that refuse input and spill to disk. Where a call may wait, it runs on a thread of
 * its own, and the test then takes records, stops or finishes the delivery to let it go.
 */
#include "context/frame_delivery.h"

#include <gmock/gmock.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <future>
#include <limits>
#include <thread>

#include "context/delivery_records.h"
#include "support/files.h"

namespace mivu {
namespace {

using enum PictureType;

constexpr DeliverySettings kRings = {.encoder_mode = MIVU_ENCODER_RINGS};
// A batch of one record reaches the host at once; in a longer one the records would wait for it to
// fill.
constexpr DeliverySettings kQueues = {.encoder_mode = MIVU_ENCODER_QUEUES, .record_limit = 1};

constexpr int64_t kPeriod = 1'080'000;  // ticks
// Host stamps count units of 100 ns, so 400,000 are 0.04 s, and 400,000 * 27 / 10 gives the
// 1,080,000 ticks above.
constexpr int64_t kHostPeriod = 400'000;
constexpr int64_t kLatest = std::numeric_limits<int64_t>::max();

// Plays the encoders' part.
struct Producer {
  explicit Producer(const DeliverySettings& settings) : delivery(settings) {}

  void write(std::span<const uint8_t> bytes) {
    for (const uint8_t byte : bytes) {
      bit_writer_make_room(writer, 1000);  // far more than is needed, like a macroblock
      bit_writer_put_code(writer, byte, 8);
    }
  }

  bool code(PictureType type, const Bytes& bytes = {1}) {
    write(bytes);
    return deliver_video_picture(delivery, writer, {type, 0, 1, 0.04});
  }

  bool offer(int64_t frame) { return begin_video_frame(delivery, writer, frame * kHostPeriod); }

  // Takes a frame whose picture is coded later, and keeps its stamp for that picture.
  bool hold(int64_t frame) {
    if (!offer(frame)) return false;
    hold_video_stamp(delivery, frame * kHostPeriod);
    return true;
  }

  bool code_frames(int count) {
    for (int frame = 0; frame < count; ++frame) {
      while (!offer(frame)) std::this_thread::yield();
      if (!code(i)) return false;
    }
    return true;
  }

  Record take_picture() { return take_record(delivery, MIVU_WANT_VIDEO); }

  FrameDelivery delivery;
  BitWriter writer;
};

// Takes the audio records as they come, as a host does on a thread of its own, until `done`, and
// then those that are left.
std::vector<Record> take_audio_until(FrameDelivery& delivery, const std::atomic<bool>& done) {
  std::vector<Record> records;
  const auto get = [&](FrameRecord& record) {
    return get_frame_data(delivery, record) == MIVU_FRAME_DATA;
  };
  // `done` is read before the count. The producer sets it after its last delivery, so a count read
  // after that is final and no late record is missed.
  while (!done || records.size() < get_audio_num(delivery)) {
    if (auto record = ask_for_record(MIVU_WANT_AUDIO, get)) records.push_back(std::move(*record));
  }
  return records;
}

class EitherMode : public testing::TestWithParam<DeliverySettings>, protected Producer {
 protected:
  EitherMode() : Producer(GetParam()) {}
};

INSTANTIATE_TEST_SUITE_P(FrameDelivery, EitherMode, testing::Values(kRings, kQueues));

TEST_P(EitherMode, EachPictureHasItsOwnFramesStampEvenAfterADrain) {
  // A B picture takes the oldest held stamp, so frames 1 and 2 follow 3. An anchor takes the frame
  // just offered; in the drain nothing new was offered, so it takes the last held one, 6, and
  // leaves 5 to the B picture.
  ASSERT_TRUE(offer(0) && code(i) && hold(1) && hold(2) && offer(3) && code(p));
  ASSERT_TRUE(offer(4) && code(b) && code(b) && code(i));  // the end of a closed GOP
  ASSERT_TRUE(hold(5) && hold(6) && code(p) && code(b));   // a drain
  ASSERT_TRUE(hold(7) && offer(8) && code(p) && code(b));

  const uint32_t types[] = {2, 3, 4, 4, 2, 3, 4, 3, 4};
  const int64_t frames[] = {0, 3, 1, 2, 4, 6, 5, 8, 7};
  ASSERT_EQ(get_video_num(delivery), std::size(types));
  for (uint32_t number = 0; number < std::size(types); ++number) {
    const Record record = take_picture();
    EXPECT_EQ(record.number, number);
    EXPECT_EQ(record.type, types[number]);
    EXPECT_EQ(record.pts, frames[number] * kPeriod);
  }
}

TEST_P(EitherMode, HostRecordKeepsWhatIsNotTheLibrarys) {
  ASSERT_TRUE(offer(1) && code(i, {7, 8}));
  // One byte longer than the payload: the 9 must survive the copy, as 0x5EED must in the record.
  uint8_t room[] = {0, 0, 9};
  FrameRecord record{MIVU_WANT_VIDEO, 1, 1, 1, 1, 0x5EED, 1, 1, room};
  ASSERT_EQ(get_frame_data(delivery, record), MIVU_FRAME_DATA);
  const FrameRecord expected{MIVU_RECORD_I_PICTURE, 2, 0, 0, 0, 0x5EED, kPeriod, 0, room};
  EXPECT_EQ(std::memcmp(&record, &expected, sizeof record), 0);
  EXPECT_THAT(room, testing::ElementsAre(7, 8, 9));
}

TEST_P(EitherMode, PictureBeyondThePayloadIsReportedAndLeavesNoGap) {
  const Bytes nearly_too_long = patterned_bytes(249'999, 1);
  ASSERT_TRUE(hold(1) && hold(2) && offer(3) && code(p, nearly_too_long));
  testing::internal::CaptureStderr();
  EXPECT_FALSE(code(b, Bytes(250'001)));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "crash: video codeing error\n");
  // The refused picture used up the stamp of frame 1 but no number, so this one is number 1 with
  // the stamp of frame 2.
  ASSERT_TRUE(code(b, {5}));

  EXPECT_EQ(take_picture().payload, nearly_too_long);
  EXPECT_EQ(take_picture(), (Record{MIVU_RECORD_B_PICTURE, 1, 2 * kPeriod, 2 * kPeriod, {5}}));
}

TEST_P(EitherMode, AudioRecordsCountFromOneAndMayFillTheirCapacity) {
  ASSERT_TRUE(begin_audio_records(delivery, writer, 1) &&
              deliver_audio_frames(delivery, writer, 5));
  EXPECT_EQ(get_audio_num(delivery), 0u);

  const Bytes largest = patterned_bytes(audio_record_capacity(delivery), 3);
  for (const int64_t clock : {-5, 77}) {
    ASSERT_TRUE(begin_audio_records(delivery, writer, 1));
    write(largest);
    ASSERT_TRUE(deliver_audio_frames(delivery, writer, clock));
  }
  EXPECT_EQ(take_record(delivery, MIVU_WANT_AUDIO), (Record{1, 1, 0, 0, largest}));
  EXPECT_EQ(take_record(delivery, MIVU_WANT_AUDIO), (Record{1, 2, 77, 77, largest}));
}

TEST_P(EitherMode, FinishingEndsTheDelivery) {
  ASSERT_TRUE(code_frames(3));
  ASSERT_TRUE(deliver_audio_packet(delivery, MIVU_RECORD_AUDIO, Bytes(1), 0));
  finish_delivery(delivery);
  EXPECT_TRUE(finish_video_delivery(delivery) && finish_audio_delivery(delivery));
  EXPECT_EQ(get_video_num(delivery) + get_audio_num(delivery), 0u);
  for (const uint32_t stream : {MIVU_WANT_VIDEO, MIVU_WANT_AUDIO}) {
    uint8_t room[1];
    FrameRecord record{.type = stream, .payload = room};
    EXPECT_EQ(get_frame_data(delivery, record), MIVU_FRAME_NONE);
  }
}

TEST(FrameDelivery, StampsBecomeTicksAndDecodingTimes) {
  // Ticks are the stamp * 27 / 10, rounded down: 19 gives 51. The first DTS is 27,000,000 - 2 *
  // 1,080,000 = 24,840,000. When not live, a DTS that would lie more than 1.2 periods past the
  // last one is put one period after it instead: 1,280,000 gives 3,456,000 - 2,160,000 =
  // 1,296,000, exactly 1.2 periods from 0, while 1,280,001 gives 1,296,002 and so falls back to
  // 1,080,000.
  const struct {
    bool live;
    int64_t stamp;
    CodedPicture picture;
    int64_t pts, dts;
  } cases[] = {
      {true, 10'000'000, {i, 2, 1, 0.04}, 27'000'000, 24'840'000},
      {false, 10'000'000, {i, 2, 1, 0.04}, 27'000'000, kPeriod},  // no leap from a DTS of 0
      {false, 1'280'000, {p, 3, 2, 0.04}, 3'456'000, 1'296'000},  // 1.2 periods are no leap
      {false, 1'280'001, {p, 3, 2, 0.04}, 3'456'002, kPeriod},
      {true, 10'000'000, {p, 4, 5, 1001 / 30000.0}, 27'000'000, 27'000'000 - 4 * 900'900},
      {false, 400'000, {i, 0, 1, 0.04}, kPeriod, 0},
      {false, -1, {i, 0, 1, 0.04}, 0, 0},
      {false, 19, {i, 0, 1, 0.04}, 51, 0},
      {true,
       kLatest / 270 * 100,
       {i, 2, 1, 0.04},
       kLatest / 270 * 270,
       kLatest / 270 * 270 - 2 * kPeriod},
      {true, kLatest, {i, 2, 1, 0.04}, kLatest, kLatest - 2 * kPeriod},
  };
  // The last two rows guard the conversion against overflow: a stamp near the limit still converts
  // exactly, and one whose ticks would not fit comes out as the largest value.
  for (const auto& [live, stamp, picture, pts, dts] : cases) {
    Producer producer({.encoder_mode = MIVU_ENCODER_RINGS, .live = live});
    ASSERT_TRUE(begin_video_frame(producer.delivery, producer.writer, stamp));
    producer.write(Bytes(1));
    ASSERT_TRUE(deliver_video_picture(producer.delivery, producer.writer, picture));
    const Record record = producer.take_picture();
    EXPECT_EQ(record.pts, pts) << stamp;
    EXPECT_EQ(record.dts, dts) << stamp;
  }
}

TEST(FrameDelivery, EmptyRingTellsOfTheBlockBeingFilled) {
  FrameDelivery delivery(kRings);
  uint8_t room[1];
  FrameRecord record{MIVU_WANT_VIDEO, 7, 7, 7, 7, 7, 7, 7, room};
  EXPECT_EQ(get_frame_data(delivery, record), MIVU_FRAME_NONE);
  // The three fields after the type are cleared and the next is set to 1, while the stamps and the
  // field before them keep their 7.
  const FrameRecord expected{MIVU_WANT_VIDEO, 0, 0, 0, 1, 7, 7, 7, room};
  EXPECT_EQ(std::memcmp(&record, &expected, sizeof record), 0);
}

TEST(FrameDelivery, FullRingHasTheProducerWaitForTheHost) {
  Producer producer(kRings);
  std::thread thread([&] { EXPECT_TRUE(producer.code_frames(350)); });
  while (get_video_num(producer.delivery) < 100) std::this_thread::yield();
  EXPECT_EQ(get_video_left_num(producer.delivery), 100u);
  for (int64_t frame = 0; frame < 350; ++frame) {
    // By now the host has taken `frame` records, and the ring has 100 blocks, so the producer can
    // be at most 100 ahead of it.
    EXPECT_LE(get_video_num(producer.delivery), 100 + frame);
    EXPECT_EQ(producer.take_picture().pts, frame * kPeriod);
  }
  thread.join();
}

TEST(FrameDelivery, StopWithAFullRingStillDeliversTheHeldFrames) {
  Producer producer(kRings);
  ASSERT_TRUE(producer.code_frames(99) && producer.hold(99) && producer.hold(100));
  // Frames 0 to 98 made 99 records, so this picture fills the last of the 100 blocks.
  std::thread thread([&] { EXPECT_TRUE(producer.offer(101) && producer.code(p)); });
  while (get_video_num(producer.delivery) < 100) std::this_thread::yield();
  abort_delivery(producer.delivery);
  thread.join();

  EXPECT_FALSE(producer.offer(102));
  // The two held frames make records 100 and 101, though the ring has no free block and the host
  // has taken nothing: after a stop the delivery neither waits nor drops them.
  EXPECT_TRUE(producer.code(b, {1}) && producer.code(b, {2}));
  EXPECT_TRUE(end_delivery_input(producer.delivery));
  producer.write(Bytes(100, 0xEE));  // like the sequence end, which must spoil no record

  const std::vector<Record> records = take_records(producer.delivery, MIVU_WANT_VIDEO, 102);
  EXPECT_EQ(records[0].payload, Bytes{1});
  EXPECT_EQ(records[100], (Record{4, 100, 99 * kPeriod, 99 * kPeriod, {1}}));
  EXPECT_EQ(records[101], (Record{4, 101, 100 * kPeriod, 100 * kPeriod, {2}}));
}

TEST(FrameDelivery, FinishingEndsAWaitThatNoStopCan) {
  Producer producer({.encoder_mode = 2});
  std::thread thread([&] { EXPECT_TRUE(producer.code_frames(100)); });
  while (get_video_num(producer.delivery) < 100) std::this_thread::yield();
  // The hundredth picture fills the ring, and its call must still return true when the delivery is
  // finished under it.
  finish_delivery(producer.delivery);
  thread.join();
}

// The host takes every record, so that the ring waits for it alone. The audio of one push may fill
// every block, the one that is kept for the next record included, and needs them all at once.
TEST(FrameDelivery, RingTakesTheAudioOfAPushThatItCanHoldAndRefusesMoreAtOnce) {
  constexpr size_t kRingBlocks = 100, kPackets = 50;
  Producer producer(kRings);
  FrameDelivery& delivery = producer.delivery;
  std::atomic<bool> done = false;
  auto taken = std::async(std::launch::async, [&] { return take_audio_until(delivery, done); });
  for (size_t packet = 0; packet < kPackets; ++packet) {
    EXPECT_FALSE(begin_audio_packet(delivery).empty());
    EXPECT_TRUE(deliver_audio_packet(delivery, MIVU_RECORD_AUDIO, Bytes(1), 0));
  }
  EXPECT_TRUE(begin_audio_records(delivery, producer.writer, kRingBlocks));
  for (size_t record = 0; record < kRingBlocks; ++record) {
    producer.write(Bytes{2});
    EXPECT_TRUE(deliver_audio_frames(delivery, producer.writer, 0));
  }

  // 101 records can never fit in 100 blocks, so this must fail instead of waiting. It runs apart
  // so that a wait fails the test rather than hangs it.
  auto longer = std::async(std::launch::async, [&] {
    return begin_audio_records(delivery, producer.writer, kRingBlocks + 1);
  });
  const bool waited = longer.wait_for(kHangingCall) == std::future_status::timeout;
  EXPECT_FALSE(waited) << "the push waits for room that cannot come";
  // Only a failed test comes here: the abort ends the wait, without which get would block for
  // ever.
  if (waited) abort_audio_delivery(delivery);
  EXPECT_FALSE(longer.get());
  done = true;
  EXPECT_EQ(taken.get().size(), kPackets + kRingBlocks);
}

// A queue can promise three buffers and is asked for no more, however many records the push makes.
TEST(FrameDelivery, QueueTakesALongPushOfAudioWhenOfferedAgain) {
  constexpr int kTries = 2000;
  Producer producer({});
  FrameDelivery& delivery = producer.delivery;
  std::atomic<bool> done = false;
  auto taken = std::async(std::launch::async, [&] { return take_audio_until(delivery, done); });
  const Bytes largest = patterned_bytes(audio_record_capacity(delivery), 7);
  size_t made = 0;
  for (const size_t records : {16, 17, 40}) {
    int tries = 0;
    while (tries < kTries && !begin_audio_records(delivery, producer.writer, records)) ++tries;
    EXPECT_LT(tries, kTries) << records << " records";
    if (tries == kTries) break;
    // Once begin_audio_records has agreed, each record of the push must go through, even at full
    // capacity.
    for (size_t record = 0; record < records; ++record) {
      producer.write(largest);
      EXPECT_TRUE(deliver_audio_frames(delivery, producer.writer, 0));
    }
    made += records;
  }
  EXPECT_TRUE(end_delivery_input(delivery));
  done = true;
  const std::vector<Record> records = taken.get();
  ASSERT_EQ(records.size(), made);
  for (uint32_t number = 1; number <= made; ++number) {
    EXPECT_EQ(records[number - 1], (Record{MIVU_RECORD_AUDIO, number, 0, 0, largest}));
  }
}

TEST(FrameDelivery, LiveBatchesHoldTenRecords) {
  Producer producer({.live = true, .record_limit = 3});
  ASSERT_TRUE(producer.code_frames(19));
  // A live stream closes a batch at ten records whatever its limit of 3: 19 records make one full
  // batch and one of nine, which the new size of 9 then closes.
  EXPECT_EQ(producer.delivery.video.queue->PushIndex, 1u);
  set_encoder_buffer_size(producer.delivery, 9);
  EXPECT_EQ(producer.delivery.video.queue->PushIndex, 2u);
}

#ifndef _WIN32
TEST(FrameDelivery, RecordsLostOnDiskFailTheNextCallAndLeaveTheCount) {
  for (const bool by_stop : {false, true}) {
    const SpillDirectory directory;
    Producer producer({.record_limit = 2});
    FrameDelivery& delivery = producer.delivery;
    // 22 records make eleven batches of two. Ten stay in memory and the eleventh goes to disk,
    // where the test removes its file, so records 20 and 21 are lost.
    ASSERT_TRUE(producer.code_frames(22));
    while (get_video_left_num(delivery) == 0) std::this_thread::yield();
    uint32_t audio_full = 1, video_full = 0;
    is_buffer_full(delivery, audio_full, video_full);
    EXPECT_TRUE(video_full && !audio_full);

    std::filesystem::remove(directory / directory.file_names()[0]);
    take_records(delivery, MIVU_WANT_VIDEO, 20);
    while (get_video_num(delivery) == 22) std::this_thread::yield();
    EXPECT_EQ(get_video_num(delivery), 20u);
    // Whichever call comes next reports the loss, once; the offer after it succeeds.
    EXPECT_FALSE(by_stop ? end_delivery_input(delivery) : producer.offer(22));
    ASSERT_TRUE(producer.offer(22) && producer.code(i) && end_delivery_input(delivery));
    // Numbers are not given out again, so this is 22 although the count fell to 20.
    EXPECT_EQ(producer.take_picture().number, 22u);
  }
}

TEST(FrameDelivery, QueueTakesNoFrameThatItCannotDeliverWithTheHeldOnes) {
  const SpillDirectory directory;
  const FileSizeLimit full_disk(1000);
  Producer producer(kQueues);
  ASSERT_TRUE(producer.hold(0) && producer.hold(1));
  uint32_t frames = 2;
  // The queue must stop taking frames while it can still store the two held ones. 16 frames get in
  // here, and the held ones bring the count to 18.
  while (producer.offer(frames)) {
    ASSERT_TRUE(producer.code(p));
    ++frames;
  }
  ASSERT_TRUE(producer.code(b) && producer.code(b) && end_delivery_input(producer.delivery));
  ASSERT_EQ(get_video_num(producer.delivery), 18u);
  EXPECT_EQ(take_records(producer.delivery, MIVU_WANT_VIDEO, frames).back().pts, kPeriod);
}

TEST(FrameDelivery, QueueTakesNoAudioThatItCannotDeliverInANewBatch) {
  const SpillDirectory directory;
  const FileSizeLimit full_disk(1000);
  FrameDelivery delivery({});
  const Bytes payloads[] = {Bytes(audio_record_capacity(delivery)), Bytes(1)};
  // Full and one-byte packets take turns, and whatever begin_audio_packet agrees to must then be
  // delivered.
  for (size_t n = 0; !begin_audio_packet(delivery).empty(); ++n) {
    ASSERT_TRUE(deliver_audio_packet(delivery, MIVU_RECORD_AUDIO, payloads[n % 2], 0));
  }
}
#endif

}  // namespace
}  // namespace mivu
