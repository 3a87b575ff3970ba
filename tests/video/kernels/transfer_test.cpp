/*
 * Tests the kernels that copy, store or add blocks to a square of a picture, including those that
 * apply the inverse transform first. A table reduces them to one call shape, and check() works out
 * the whole plane and the blocks in plain code before running the kernel and comparing both.
 * Buffers end exactly at the last sample needed and are tried under each guard, with strides of
 * either sign.
 */
#include <cstdlib>

#include "blocks.h"
#include "plain_rules.h"
#include "support/guarded_buffer.h"
#include "video/kernels/forms.h"

namespace mivu {
namespace {

enum class Effect { get, put, add };

// A kernel between a square of the picture and its blocks.
struct Transfer {
  const char* name;
  int size;
  Effect effect;
  // Set where the blocks hold coefficients; their contents after the call are then not checked.
  bool transforms;
  void (*run)(const VideoKernels&, uint8_t* area, int stride, Block8x8* blocks);
};

constexpr Transfer kTransfers[] = {
    {"get_block8", 8, Effect::get, false,
     [](auto& k, auto area, int stride, auto blocks) { k.get_block8(area, stride, *blocks); }},
    {"get_block16", 16, Effect::get, false,
     [](auto& k, auto area, int stride, auto blocks) { k.get_block16(area, stride, blocks); }},
    {"put_block8", 8, Effect::put, false,
     [](auto& k, auto area, int stride, auto blocks) { k.put_block8(area, stride, *blocks); }},
    {"put_block16", 16, Effect::put, false,
     [](auto& k, auto area, int stride, auto blocks) { k.put_block16(area, stride, blocks); }},
    {"add_block8_mmx", 8, Effect::add, false,
     [](auto&, auto area, int stride, auto blocks) { add_block8_mmx(area, stride, *blocks); }},
    {"idct_put", 8, Effect::put, true,
     [](auto& k, auto area, int stride, auto blocks) { k.idct_put(*blocks, area, stride); }},
    {"idct_add", 8, Effect::add, true,
     [](auto& k, auto area, int stride, auto blocks) { k.idct_add(*blocks, area, stride); }},
};

class TransferTest : public PathTest {
 protected:
  // With extremes, about one value in eight is a 16-bit limit, which tests saturation. Otherwise
  // values run from -350 to 349, enough to clamp at both ends.
  Values random_values(bool extremes) {
    return make_values([&](int, int) -> int {
      if (extremes && random_() % 8 == 0) return random_() % 2 ? INT16_MAX : INT16_MIN;
      return static_cast<int>(random_() % 700) - 350;
    });
  }

  void check(const Transfer& transfer, int stride, Guard guard) {
    const int size = transfer.size, count = size * size / kBlockArea;
    // The last row has no padding after it: size 16 and stride 48 need 15 * 48 + 16 = 736 bytes.
    const GuardedBuffer plane((size - 1) * std::abs(stride) + size, guard);
    // With a negative stride the first row lies last in memory, so the start moves up by size - 1
    // rows.
    const int origin = stride < 0 ? (size - 1) * -stride : 0;
    for (uint8_t& sample : plane.bytes()) sample = static_cast<uint8_t>(random_());

    const GuardedBuffer block_memory(count * sizeof(Block8x8), guard);
    auto* blocks = reinterpret_cast<Block8x8*>(block_memory.data());
    std::vector<Values> values;
    for (int i = 0; i < count; ++i) {
      const Values given = random_values(!transfer.transforms);
      blocks[i] = block_of(given);
      values.push_back(transfer.transforms ? plain_idct(GetParam(), given) : given);
    }

    // This copy is taken before the kernel runs and includes the gaps between rows, so a stray
    // write there shows up in the comparison.
    std::vector<uint8_t> samples(plane.bytes().begin(), plane.bytes().end());
    for (int y = 0; y < size; ++y) {
      for (int x = 0; x < size; ++x) {
        uint8_t& sample = samples[origin + y * stride + x];
        // Four blocks make up a 16x16 area, two to a row: y 9 and x 3 lie in block 2 at position
        // 11. The reference lets a get write into values, while put and add write into samples.
        int& value = values[y / 8 * 2 + x / 8][y % 8 * 8 + x % 8];
        switch (transfer.effect) {
          case Effect::get: value = sample; break;
          case Effect::put: sample = std::clamp(value, 0, 255); break;
          case Effect::add: sample = std::clamp(sample + value, 0, 255); break;
        }
      }
    }

    transfer.run(kernels_, plane.data() + origin, stride, blocks);
    ASSERT_TRUE(mmx_state_is_empty());
    EXPECT_EQ(std::vector(plane.bytes().begin(), plane.bytes().end()), samples);
    if (transfer.transforms) return;
    // A get must have filled the blocks, and a put or add must have left them as they were.
    for (int i = 0; i < count; ++i) EXPECT_EQ(values_of(blocks[i]), values[i]);
  }
};

TEST_P(TransferTest, MovesTheSamplesOfItsAreaAndNoOthers) {
  for (const Transfer& transfer : kTransfers) {
    for (const int stride : {transfer.size, 17, 48, 723, -16, -37}) {
      SCOPED_TRACE(testing::Message() << transfer.name << ", stride " << stride);
      for (const Guard guard : kGuards) check(transfer, stride, guard);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Paths, TransferTest, testing::ValuesIn(runnable_paths()),
                         testing::PrintToStringParamName());

}  // namespace
}  // namespace mivu
