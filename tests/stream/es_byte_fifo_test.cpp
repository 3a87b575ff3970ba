#include "stream/es_byte_fifo.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <random>
#include <thread>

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

TEST_F(Fifo, FailsWhenASpillFileComesBackShort) {
  Bytes bytes = make_bytes(2'500'000);
  ASSERT_TRUE(fifo_push(fifo, bytes));
  std::filesystem::resize_file(directory / directory.file_names().at(0), 100);
  EXPECT_FALSE(fifo_pop(fifo, bytes));
}
#endif

}  // namespace
}  // namespace mivu
