#include "stream/bit_writer.h"

#include <gmock/gmock.h>

#include <random>

#include "stream/es_byte_fifo.h"
#include "support/files.h"

namespace mivu {
namespace {

using testing::ElementsAre;

Bytes copy_of(std::span<const uint8_t> bytes) { return {bytes.begin(), bytes.end()}; }

TEST(BitWriter, FileAndSinkGetEveryBitInOrder) {
  const ScratchDirectory directory;
  EsByteFifo sink("video");
  BitWriter writer;
  writer.sink = &sink;
  ASSERT_TRUE(bit_writer_open(writer, (directory / "bits").u16string()));

  std::mt19937 random;
  std::vector<bool> bits;
  for (int i = 0; i < 20000; ++i) {
    const uint32_t value = random();
    const int count = random() % 33;
    bit_writer_make_room(writer, 4);
    bit_writer_put_bits(writer, value, count);
    for (int bit = count - 1; bit >= 0; --bit) bits.push_back(value >> bit & 1);
    ASSERT_EQ(bit_writer_bit_count(writer), bits.size());
    if (random() % 1000 == 0) {
      ASSERT_TRUE(bit_writer_flush(writer));
      bits.resize((bits.size() + 7) / 8 * 8);
    }
  }
  ASSERT_TRUE(bit_writer_close(writer));

  Bytes expected((bits.size() + 7) / 8), sunk(fifo_size(sink));
  for (size_t i = 0; i < bits.size(); ++i) expected[i / 8] |= bits[i] << (7 - i % 8);
  EXPECT_EQ(read_file(directory / "bits"), expected);
  EXPECT_TRUE(fifo_pop(sink, sunk));
  EXPECT_EQ(sunk, expected);
}

TEST(BitWriter, FillEndsWithThePatternsLowBits) {
  BitWriter writer;
  bit_writer_fill(writer, 0x11223344, 44);
  EXPECT_THAT(copy_of(bit_writer_bytes(writer)), ElementsAre(0x11, 0x22, 0x33, 0x44, 0x34, 0x40));
}

TEST(BitWriter, LeavesALentBufferBeforeItWouldOverrunIt) {
  Bytes lent(64);
  BitWriter writer;
  bit_writer_lend(writer, std::span(lent).first(32));
  bit_writer_fill(writer, ~0u, 20 * 8);
  EXPECT_EQ(bit_writer_bytes(writer).data(), lent.data());

  bit_writer_fill(writer, ~0u, 12 * 8);  // would just fit, but an append stores a word ahead
  EXPECT_EQ(copy_of(bit_writer_take_bytes(writer)), Bytes(32, 0xFF));
  EXPECT_EQ(copy_of(std::span(lent).last(32)), Bytes(32));
}

#ifndef _WIN32
TEST(BitWriter, FailsWhenItsSinkLosesBytes) {
  const SpillDirectory directory;
  const FileSizeLimit full_disk(1000);
  EsByteFifo sink("video");
  BitWriter writer;
  writer.sink = &sink;
  bit_writer_fill(writer, 0, 3 * EsByteFifo::kBlockBytes * 8);
  EXPECT_FALSE(bit_writer_flush(writer));
}
#endif

}  // namespace
}  // namespace mivu
