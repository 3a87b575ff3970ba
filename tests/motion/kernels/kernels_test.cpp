/*
 * Holds the motion kernels of each runnable processor path to a slow model that works sample by
 * sample. A table of families hides the kernels' differing signatures behind one call shape, and
 * the main test walks through families, memory layouts, heights and half-sample slots. For each
 * combination the fixture allocates areas against guards, fills them, takes the model's results
 * and then runs the kernel on the same memory. That order matters, because some kernels overwrite
 * the current block. Smaller tests pin the rounding of the diagonal, the activity measure and the
 * functions that two paths share.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "motion/kernels/motion_kernels.h"
#include "motion/kernels/plain_rules.h"
#include "support/processor_paths.h"

namespace mivu {
namespace {

// The last two kinds drive every difference to one extreme, +255 or -255. Over 16 by 64 samples
// the SAD is then 261120, which no 16-bit sum can hold.
enum class Samples { kRandom, kLow, kBlackOrWhite, kWhiteOnBlack, kBlackOnWhite };

constexpr Samples kSamples[] = {Samples::kRandom, Samples::kLow, Samples::kBlackOrWhite,
                                Samples::kWhiteOnBlack, Samples::kBlackOnWhite};

// Fills the gaps between the rows too, so the whole buffer has known contents and a stray write
// into a gap can be found afterwards.
void fill(const Area& area, Samples samples, bool is_current, std::mt19937& random) {
  for (uint8_t& sample : area.bytes()) {
    switch (samples) {
      case Samples::kRandom: sample = random() % 256; break;
      case Samples::kLow: sample = random() % 4; break;
      case Samples::kBlackOrWhite: sample = random() % 2 * 255; break;
      case Samples::kWhiteOnBlack: sample = is_current ? 255 : 0; break;
      case Samples::kBlackOnWhite: sample = is_current ? 0 : 255; break;
    }
  }
}

// A negative stride makes the rows run towards lower addresses. Its magnitude must be at least the
// width of the widest area, 17 samples for a reference and 16 for the current block, or rows would
// overlap.
struct Layout {
  int ref_stride;
  int cur_stride;
  Guard guard;
};

// Odd strides put the rows at every alignment.
constexpr Layout kLayouts[] = {
    {32, 16, Guard::kBefore},  {17, 48, Guard::kAfter},   {-19, 32, Guard::kBefore},
    {45, -32, Guard::kBefore}, {-23, -16, Guard::kAfter}, {29, 21, Guard::kAfter},
    {18, -35, Guard::kBefore},
};

// What a kernel is called with: every area just as large as its mode needs.
struct Call {
  // The areas own their memory, while res and sad point into buffers that check_slot keeps alive.
  // A family with one reference ignores bwd.
  Area fwd, bwd, cur;
  int h;
  Block8x8* res;
  uint32_t* sad;
};

// kSad gives one sum for the whole area, and the other two give a sum and a residual for each 8x8
// block. kResidualAndPrediction also replaces the current block with the prediction.
enum class Output { kSad, kResidual, kResidualAndPrediction };

struct Family {
  const char* name;
  int size;
  int references;
  Output output;
  // A plain function pointer, which the lambdas below convert to because they capture nothing.
  void (*run)(const MotionKernels& kernels, int slot, const Call& c);
};

// The adapters even out two conventions: the 16-wide residual kernels write their four sums
// through a pointer, while the 8-wide ones return their single sum, which the adapter stores.
constexpr Family kFamilies[] = {
    {"sad16", 16, 1, Output::kSad,
     [](const MotionKernels& k, int slot, const Call& c) {
       *c.sad = k.sad16[slot](c.fwd.origin(), c.fwd.stride(), c.cur.origin(), c.cur.stride(), c.h);
     }},
    {"bi_sad16", 16, 2, Output::kSad,
     [](const MotionKernels& k, int slot, const Call& c) {
       *c.sad = k.bi_sad16[slot](c.fwd.origin(), c.bwd.origin(), c.fwd.stride(), c.cur.origin(),
                                 c.cur.stride(), c.h);
     }},
    {"pred_err16", 16, 1, Output::kResidual,
     [](const MotionKernels& k, int slot, const Call& c) {
       k.pred_err16[slot](c.fwd.origin(), c.fwd.stride(), c.cur.origin(), c.cur.stride(), c.res,
                          c.sad);
     }},
    {"pred_err8", 8, 1, Output::kResidual,
     [](const MotionKernels& k, int slot, const Call& c) {
       *c.sad = k.pred_err8[slot](c.fwd.origin(), c.fwd.stride(), c.cur.origin(), c.cur.stride(),
                                  *c.res);
     }},
    {"pred_err_store16", 16, 1, Output::kResidualAndPrediction,
     [](const MotionKernels& k, int slot, const Call& c) {
       k.pred_err_store16[slot](c.fwd.origin(), c.fwd.stride(), c.cur.origin(), c.cur.stride(),
                                c.res, c.sad);
     }},
    {"pred_err_store8", 8, 1, Output::kResidualAndPrediction,
     [](const MotionKernels& k, int slot, const Call& c) {
       *c.sad = k.pred_err_store8[slot](c.fwd.origin(), c.fwd.stride(), c.cur.origin(),
                                        c.cur.stride(), *c.res);
     }},
    {"bi_pred_err16", 16, 2, Output::kResidual,
     [](const MotionKernels& k, int slot, const Call& c) {
       k.bi_pred_err16[slot](c.fwd.origin(), c.fwd.stride(), c.bwd.origin(), c.bwd.stride(),
                             c.cur.origin(), c.cur.stride(), c.res, c.sad);
     }},
    {"bi_pred_err8", 8, 2, Output::kResidual,
     [](const MotionKernels& k, int slot, const Call& c) {
       *c.sad = k.bi_pred_err8[slot](c.fwd.origin(), c.fwd.stride(), c.bwd.origin(), c.bwd.stride(),
                                     c.cur.origin(), c.cur.stride(), *c.res);
     }},
};

// Residual kernels take no row count, so their height is their size. For the SAD kernels the lists
// depend on the path, and just the MMX path is asked for more than 16 rows or for an odd number.
std::vector<int> heights(const Family& family, ProcessorPath path) {
  if (family.output != Output::kSad) return {family.size};
  if (path != ProcessorPath::mmx) return {2, 4, 12, 16};
  return family.references == 1 ? std::vector{2, 16, 32} : std::vector{3, 16, 64};
}

struct Results {
  std::vector<uint32_t> sad;
  std::vector<int16_t> residual;
  std::vector<uint8_t> cur;
};

// The model reads the areas of the call but writes only to its own copy, so the kernel afterwards
// meets untouched input.
Results plain_results(const Family& family, int mode_f, int mode_b, const Call& call) {
  const bool by_block = family.output != Output::kSad;
  const size_t blocks = by_block ? family.size * family.size / kBlockArea : 0;
  const std::span<uint8_t> cur = call.cur.bytes();
  Results results = {std::vector<uint32_t>(by_block ? blocks : 1),
                     std::vector<int16_t>(blocks * kBlockArea),
                     {cur.begin(), cur.end()}};
  for (int y = 0; y < call.h; ++y) {
    for (int x = 0; x < family.size; ++x) {
      const auto from = [&](const Area& ref, int mode) {
        // Bit 0 of the mode is half a sample to the right and bit 1 half a sample down. Mode 3 at
        // (5, 2) asks for (11, 5), which averages columns 5 and 6 in rows 2 and 3.
        return interpolate(ref, 2 * x + mode % 2, 2 * y + mode / 2);
      };
      int predicted = from(call.fwd, mode_f);
      // Each reference is already rounded before this second rounding up, so the order of the
      // averages is part of the rule.
      if (family.references == 2) predicted = average(predicted, from(call.bwd, mode_b));
      const int error = call.cur.at(x, y) - predicted;
      // Blocks are numbered by rows, two across. In a 16-wide family, sample (9, 3) falls in block
      // 1 and its residual at 64 + 3 * 8 + 1 = 89.
      const int block = by_block ? y / 8 * 2 + x / 8 : 0;
      results.sad[block] += std::abs(error);
      if (by_block) results.residual[block * kBlockArea + y % 8 * 8 + x % 8] = error;
      if (family.output == Output::kResidualAndPrediction) {
        // The distance from the lowest address is the right index for negative strides as well.
        results.cur[&call.cur.at(x, y) - cur.data()] = predicted;
      }
    }
  }
  return results;
}

template <class Value>
std::vector<Value> values_of(std::span<uint8_t> bytes) {
  const auto* values = reinterpret_cast<const Value*>(bytes.data());
  return {values, values + bytes.size() / sizeof(Value)};
}

class MotionKernelTest : public testing::TestWithParam<ProcessorPath> {
 protected:
  void check_slot(const Family& family, int slot, int h, const Layout& layout) {
    // With two references the forward mode is the high digit of the slot: with four modes, slot 6
    // is forward 1 and backward 2.
    const int mode_f = family.references == 2 ? slot / kHalfPelModes : slot;
    const int mode_b = slot % kHalfPelModes;
    // A half-sample mode needs one more column or row, and the area has no more than that, so
    // reading past the guarded end is caught.
    const auto reference = [&](int mode) {
      return Area(family.size + mode % 2, h + mode / 2, layout.ref_stride, layout.guard);
    };
    const int blocks = family.output == Output::kSad ? 0 : family.size * h / kBlockArea;
    const GuardedBuffer res(blocks * sizeof(Block8x8), layout.guard);
    const GuardedBuffer sad(std::max(blocks, 1) * sizeof(uint32_t), layout.guard);
    const Call call = {reference(mode_f),
                       reference(mode_b),
                       Area(family.size, h, layout.cur_stride, layout.guard),
                       h,
                       reinterpret_cast<Block8x8*>(res.data()),
                       reinterpret_cast<uint32_t*>(sad.data())};

    for (const Samples samples : kSamples) {
      fill(call.fwd, samples, false, random_);
      fill(call.bwd, samples, false, random_);
      // The current block has to be filled anew each time, since a storing kernel has replaced it
      // with its prediction.
      fill(call.cur, samples, true, random_);
      const Results expected = plain_results(family, mode_f, mode_b, call);
      family.run(kernels_, slot, call);
      ASSERT_TRUE(mmx_state_is_empty());
      ASSERT_EQ(values_of<uint32_t>(sad.bytes()), expected.sad);
      ASSERT_EQ(values_of<int16_t>(res.bytes()), expected.residual);
      // This compares the gaps as well, and for kernels that do not store it proves that the
      // current block was left alone.
      ASSERT_EQ(values_of<uint8_t>(call.cur.bytes()), expected.cur);
    }
  }

  const MotionKernels& kernels_ = motion_kernels(GetParam());
  // The default seed repeats the same samples in every run.
  std::mt19937 random_;
};

TEST_P(MotionKernelTest, EverySlotFollowsThePlainRule) {
  for (const Family& family : kFamilies) {
    const bool needs_alignment = GetParam() == ProcessorPath::sse2 && family.size == 16;
    const int slots = family.references == 2 ? kHalfPelModes * kHalfPelModes : kHalfPelModes;
    for (const Layout& layout : kLayouts) {
      // The 16-wide SSE2 kernels are tried only with current strides that are multiples of 16,
      // which skips 21 and -35. The 8-wide ones get every layout.
      if (needs_alignment && layout.cur_stride % 16 != 0) continue;
      for (const int h : heights(family, GetParam())) {
        for (int slot = 0; slot < slots; ++slot) {
          ASSERT_NO_FATAL_FAILURE(check_slot(family, slot, h, layout))
              << family.name << "[" << slot << "], " << h << " rows, strides " << layout.ref_stride
              << " and " << layout.cur_stride;
        }
      }
    }
  }
}

// The mean of the four samples, or of the two columns' averages, would give 4.
TEST_P(MotionKernelTest, TheDiagonalAveragesTheRowsFirst) {
  const Area ref(17, 17, 17, Guard::kAfter);
  const Area cur(16, 16, 16, Guard::kAfter);
  // With the other samples zero, the rows average to 1 and 2 at both x = 0 and x = 1, giving 2
  // each. One row lower they average to 2 and 0, giving 1 each, so the SAD is 6.
  ref.at(1, 0) = 1;
  ref.at(1, 1) = 3;
  EXPECT_EQ(kernels_.sad16[half_pel_mode({1, 1})](ref.origin(), 17, cur.origin(), 16, 16), 6u);
}

TEST_P(MotionKernelTest, ActivityIsTheDistanceFromTheTruncatedMean) {
  for (const Layout& layout : kLayouts) {
    for (const Samples samples : kSamples) {
      const Area block(16, 16, layout.ref_stride, layout.guard);
      fill(block, samples, true, random_);
      // Called with 0 it is the plain sum, which makes the mean. For 128 samples of 255 and 128 of
      // 0 the mean is 127, and the distance 128 * 128 + 128 * 127 = 32640.
      const auto distance_from = [&](int level) {
        uint32_t sum = 0;
        for (int i = 0; i < 256; ++i) sum += std::abs(block.at(i % 16, i / 16) - level);
        return sum;
      };
      const uint32_t activity = kernels_.activity16(block.origin(), block.stride());
      ASSERT_TRUE(mmx_state_is_empty());
      EXPECT_EQ(activity, distance_from(distance_from(0) / 256)) << "stride " << block.stride();
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Paths, MotionKernelTest, testing::ValuesIn(runnable_paths()),
                         testing::PrintToStringParamName());

// Compares the function addresses in every slot and calls no kernel.
TEST(MotionKernelTables, TheSse2PathHasTheVerySame8x8FormsAsTheSsePath) {
  const MotionKernels& sse = motion_kernels(ProcessorPath::sse);
  const MotionKernels& sse2 = motion_kernels(ProcessorPath::sse2);
  EXPECT_TRUE(std::ranges::equal(sse2.pred_err8, sse.pred_err8));
  EXPECT_TRUE(std::ranges::equal(sse2.pred_err_store8, sse.pred_err_store8));
  EXPECT_TRUE(std::ranges::equal(sse2.bi_pred_err8, sse.bi_pred_err8));
}

}  // namespace
}  // namespace mivu
