#include "stream/es_byte_fifo.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <random>
#include <thread>
#include <utility>

#include "support/files.h"

namespace mivu {
namespace {

using testing::Each;
using testing::IsEmpty;
using testing::StartsWith;

class Fifo : public testing::Test {
 protected:
  static Bytes make_bytes(size_t count) {
    Bytes bytes(count);
    std::generate(bytes.begin(), bytes.end(), std::minstd_rand());
    return bytes;
  }

  const SpillDirectory directory;
  EsByteFifo fifo{"video"};
};

TEST_F(Fifo, OnePopCrossesAnyNumberOfBlocksAndSpillFiles) {
  const Bytes bytes = make_bytes(4'500'000);
  ASSERT_TRUE(fifo_push(fifo, bytes));
  EXPECT_EQ(directory.file_names().size(), 3u);
  EXPECT_THAT(directory.file_names(), Each(StartsWith("video")));

  Bytes popped(bytes.size());
  EXPECT_EQ(fifo_pop(fifo, popped), bytes.size());
  EXPECT_TRUE(popped == bytes);
  EXPECT_THAT(directory.file_names(), IsEmpty());
}

TEST_F(Fifo, GivesLessThanAskedOnlyOnceFinished) {
  Bytes popped(10);
  ASSERT_TRUE(fifo_push(fifo, make_bytes(7)));
  testing::internal::CaptureStderr();
  EXPECT_FALSE(fifo_pop(fifo, popped));
  EXPECT_THAT(testing::internal::GetCapturedStderr(),
              testing::HasSubstr("Error in huge pop occur"));

  fifo_set_finished(fifo);
  EXPECT_EQ(fifo_pop(fifo, popped), 7u);
  EXPECT_EQ(fifo_pop(fifo, popped), 0u);
}

TEST_F(Fifo, SmallPushNeverOvertakesIntoAnOlderBlockThatHasRoom) {
  const Bytes bytes = make_bytes(2'900'000);
  std::span rest(bytes);
  const auto push = [&](size_t count) {
    EXPECT_TRUE(fifo_push(fifo, std::exchange(rest, rest.subspan(count)).first(count)));
    return directory.file_names().size();
  };
  EXPECT_EQ(push(600'000), 0u);
  EXPECT_EQ(push(600'000), 0u);  // begins the write block
  EXPECT_EQ(push(100'000), 0u);
  EXPECT_EQ(push(900'000), 1u);
  EXPECT_EQ(push(200'000), 2u);

  // The first file takes the place of the read block, and leaves some room in it.
  Bytes popped(bytes.size());
  EXPECT_EQ(fifo_pop(fifo, std::span(popped).first(700'000)), 700'000u);
  EXPECT_EQ(push(50'000), 1u);
  EXPECT_EQ(push(450'000), 1u);
  EXPECT_EQ(fifo_pop(fifo, std::span(popped).subspan(700'000)), 2'200'000u);
  EXPECT_TRUE(popped == bytes);
}

TEST_F(Fifo, KeepsTheOrderBetweenTwoThreads) {
  const Bytes bytes = make_bytes(12'000'000);
  constexpr size_t kHeadStart = 3'000'000;
  ASSERT_TRUE(fifo_push(fifo, std::span(bytes).first(kHeadStart)));
  std::thread producer([&] {
    std::minstd_rand random;
    for (auto rest = std::span(bytes).subspan(kHeadStart); !rest.empty();) {
      const size_t count = std::min<size_t>(random() % 300'000, rest.size());
      EXPECT_TRUE(fifo_push(fifo, rest.first(count)));
      rest = rest.subspan(count);
    }
  });

  Bytes popped(bytes.size());
  for (size_t done = 0; done < popped.size(); std::this_thread::yield()) {
    const size_t count = std::min<uint64_t>(fifo_size(fifo), 77'777);
    if (fifo_pop(fifo, std::span(popped).subspan(done, count)) != count) break;
    done += count;
  }
  producer.join();
  EXPECT_TRUE(popped == bytes);
}

TEST_F(Fifo, SpillFilesGoWithIt) {
  {
    EsByteFifo abandoned("audio");
    ASSERT_TRUE(fifo_push(abandoned, make_bytes(3'500'000)));
  }
  EXPECT_THAT(directory.file_names(), IsEmpty());
}

#ifndef _WIN32
TEST_F(Fifo, FailsForGoodWhenASpillFileCannotBeWritten) {
  {
    const FileSizeLimit full_disk(1000);
    EXPECT_FALSE(fifo_push(fifo, make_bytes(2'500'000)));
  }
  EXPECT_FALSE(fifo_push(fifo, make_bytes(1)));
}

TEST_F(Fifo, FailsWhenASpillFileComesBackShortOrAsAnother) {
  const auto cut_short = [](const std::filesystem::path& name) {
    std::filesystem::resize_file(name, 100);
  };
  // Long enough, but its header tells of 256 bytes.
  const auto replaced = [](const std::filesystem::path& name) {
    Bytes other(1'000'000);
    other[1] = 1;
    write_file(name, other);
  };
  for (const auto damage : {+cut_short, +replaced}) {
    EsByteFifo damaged("video");
    Bytes bytes = make_bytes(2'500'000);
    ASSERT_TRUE(fifo_push(damaged, bytes));
    damage(directory / directory.file_names().at(0));
    EXPECT_FALSE(fifo_pop(damaged, bytes));
    EXPECT_FALSE(fifo_pop(damaged, std::span(bytes).first(1)));
  }
}
#endif

}  // namespace
}  // namespace mivu
