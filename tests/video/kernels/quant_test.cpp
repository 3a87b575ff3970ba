/*
 * Tests the kernels that transform and quantise a block in one step, and the intra inverse
 * quantiser. One helper, quantise(), hides the differing signatures of the four slots, and
 * for_each_case() drives it over slots, scales and hard blocks. The plain C forms are held to true
 * division, each processor path to plain_quantise, and the two to each other within one level.
 * Expected return values are derived from the expected levels, so levels and result are checked
 * together.
 */
#include <cmath>
#include <cstdlib>
#include <utility>

#include "blocks.h"
#include "plain_rules.h"
#include "video/kernels/forms.h"
#include "video/kernels/quant_tables.h"

namespace mivu {
namespace {

// Lets the plain forms go through the same helpers as a processor path. Only these four members
// are set, so the table serves quantise() and nothing else.
constexpr VideoKernels kPlainForms = {
    .fdct_quant_intra_mpeg1 = fdct_quant_intra_mpeg1_c,
    .fdct_quant_intra_mpeg2 = fdct_quant_intra_mpeg2_c,
    .fdct_quant_non_intra_mpeg1 = fdct_quant_non_intra_mpeg1_c,
    .fdct_quant_non_intra_mpeg2 = fdct_quant_non_intra_mpeg2_c,
};

struct Slot {
  bool intra;
  bool mpeg1;
};

constexpr Slot kIntra1 = {true, true}, kIntra2 = {true, false};
constexpr Slot kNonIntra1 = {false, true}, kNonIntra2 = {false, false};
constexpr Slot kSlots[] = {kIntra1, kIntra2, kNonIntra1, kNonIntra2};

void PrintTo(const Slot& slot, std::ostream* out) {
  *out << (slot.intra ? "intra" : "non-intra") << " MPEG-" << (slot.mpeg1 ? 1 : 2);
}

struct Quantised {
  Values levels;
  int result;  // 0 where the slot has none
};

// Here p matters only to the intra slots, and result stays 0 for the intra MPEG-2 kernel, which
// returns nothing that is used.
Quantised quantise(const VideoKernels& k, Slot slot, const Values& samples, int q, int p = 0) {
  Block8x8 block = block_of(samples);
  int result = 0;
  if (slot.intra && slot.mpeg1) {
    result = k.fdct_quant_intra_mpeg1(block, kIntraMatrix, p, q);
  } else if (slot.intra) {
    k.fdct_quant_intra_mpeg2(block, kIntraMatrix, p, q);
  } else if (slot.mpeg1) {
    // This slot writes to a separate block. Filling that with 999 exposes any position the kernel
    // fails to write, and the source must come back unchanged.
    Block8x8 source = std::exchange(block, block_of(flat(999)));
    result = k.fdct_quant_non_intra_mpeg1(source, block, kNonIntraMatrix, q);
    EXPECT_EQ(values_of(source), samples);
  } else {
    result = k.fdct_quant_non_intra_mpeg2(block, kNonIntraMatrix, q);
  }
  EXPECT_TRUE(mmx_state_is_empty());
  return {values_of(block), result};
}

// Derives the return value from the levels: kLevelOverflow if an MPEG-1 level exceeds 255 in size,
// otherwise the sum of sizes for non-intra and 0 for intra. The DC of an intra block is exempt
// from the limit.
int result_for(Slot slot, const Values& levels) {
  int sum = 0;
  for (int i = slot.intra ? 1 : 0; i < kBlockArea; ++i) {
    if (slot.mpeg1 && std::abs(levels[i]) > 255) return kLevelOverflow;
    sum += std::abs(levels[i]);
  }
  return slot.intra ? 0 : sum;
}

// The step is 8, 4, 2 or 1 for p from 0 to 3; a larger p would make it zero. A flat 255 has DC
// 2040, hence 1016 / 8 = 127 at p 0 and 1016 at p 3. Ties go away from zero.
int dc_level(int dc, int p) { return static_cast<int>(std::lround((dc - 1024.0) / (8 >> p))); }

// Calls check(slot, samples, q) for every slot and scale, until one fails. The scales at which
// something changes see every block.
void for_each_case(auto check) {
  for (const Slot slot : kSlots) {
    const std::vector<Values> blocks = hard_blocks(slot.intra ? 0 : -255, 255);
    for (int q = 1; q <= kMaxQuantiserScale; ++q) {
      SCOPED_TRACE(testing::PrintToString(slot) + ", q " + std::to_string(q));
      // Scales up to 4 give the largest levels, and the cut of is_kept() changes between 20 and 21
      // and between 26 and 27. Elsewhere every thirteenth block is taken, starting at q % 13 so
      // that neighbouring scales see different blocks.
      const size_t step = q <= 4 || q == 20 || q == 21 || q == 26 || q == 27 ? 1 : 13;
      for (size_t i = q % step; i < blocks.size(); i += step) {
        check(slot, blocks[i], q);
        // A failed ASSERT inside check leaves only the lambda, so the loops have to stop here.
        if (testing::Test::HasFailure()) return;
      }
    }
  }
}

void expect_known_levels(const VideoKernels& kernels) {
  for (const Slot slot : {kIntra1, kIntra2}) {
    EXPECT_EQ(quantise(kernels, slot, flat(128), 2).levels, Values{});
    EXPECT_EQ(quantise(kernels, slot, flat(255), 2).levels, Values{127});
    EXPECT_EQ(quantise(kernels, slot, flat(0), 2).levels, Values{-128});
    EXPECT_EQ(quantise(kernels, slot, flat(255), 2, 3).levels, Values{1016});
    EXPECT_EQ(quantise(kernels, slot, flat(255), 2, 3).result, 0);
  }
  const Values stripes = make_values([](int, int x) { return x < 4 ? 255 : 0; });
  for (int q = 1; q <= 4; ++q) {
    // The stripes have a coefficient of 924, which quantises to 308 at q 3, above the limit of
    // 255, and to 231 at q 4.
    EXPECT_EQ(quantise(kernels, kIntra1, stripes, q).result, q < 4 ? kLevelOverflow : 0);
  }
  // The DC of 1020 lies half a step below 1024, and the tie goes away from zero to -1.
  EXPECT_EQ(quantise(kernels, kIntra1, stripes, 4).levels,
            (Values{-1, 231, 0, -59, 0, 32, 0, -22}));

  EXPECT_EQ(quantise(kernels, kNonIntra2, flat(-3), 8).levels, Values{-3});
  EXPECT_EQ(quantise(kernels, kNonIntra2, flat(-3), 8).result, 3);
  // The limit is inclusive: 255 is accepted and summed, and the 256 of the next case is refused.
  EXPECT_EQ(quantise(kernels, kNonIntra1, flat(255), 8).result, 255);
  EXPECT_EQ(quantise(kernels, kNonIntra1, flat(32), 1).result, kLevelOverflow);  // 256
}

TEST(PlainQuantTest, DividesAndCutsOnlyForMpeg1) {
  expect_known_levels(kPlainForms);
  for_each_case([](Slot slot, const Values& samples, int q) {
    const Values coefficients = plain_fdct(samples);
    Values expected{};
    for (int i = 0; i < kBlockArea; ++i) {
      // The plain MPEG-2 forms keep all positions at every scale, and the MPEG-1 forms cut as the
      // mmx path does.
      if (slot.mpeg1 && !is_kept(ProcessorPath::mmx, i, q)) continue;
      const int weight = (slot.intra ? kIntraMatrix : kNonIntraMatrix)[i];
      const int weighted = (32 * std::abs(coefficients[i]) + weight / 2) / weight;
      const int level = (weighted + (slot.intra ? (3 * q + 2) / 4 : 0)) / (2 * q);
      expected[i] = coefficients[i] < 0 ? -level : level;
    }
    if (slot.intra) expected[0] = dc_level(coefficients[0], 0);
    const Quantised got = quantise(kPlainForms, slot, samples, q);
    ASSERT_EQ(got.result, result_for(slot, expected));
    // After an overflow only the return value is compared, and the contents of the block are left
    // open.
    ASSERT_TRUE(got.result == kLevelOverflow || got.levels == expected);
  });
}

using QuantTest = PathTest;

TEST_P(QuantTest, GivesTheKnownLevels) { expect_known_levels(kernels_); }

TEST_P(QuantTest, FollowsTheRuleOfItsPath) {
  for_each_case([&](Slot slot, const Values& samples, int q) {
    const int p = random_() % 4;
    Values expected = plain_quantise(GetParam(), samples, slot.intra, q);
    // plain_quantise leaves the DC coefficient at position 0, so the step for p is applied here.
    if (slot.intra) expected[0] = dc_level(expected[0], p);
    const Quantised got = quantise(kernels_, slot, samples, q, p);
    ASSERT_EQ(got.result, result_for(slot, expected));
    if (got.result == kLevelOverflow) return;
    ASSERT_EQ(got.levels, expected);
  });
}

TEST_P(QuantTest, SeldomDiffersFromThePlainFormsAndOnlyByOne) {
  int usual = 0, different = 0;
  for_each_case([&](Slot slot, const Values& samples, int q) {
    // MPEG-1 is left out because an overflow there leaves no levels to compare.
    if (slot.mpeg1) return;
    const Values plain = quantise(kPlainForms, slot, samples, q).levels;
    const Values levels = quantise(kernels_, slot, samples, q).levels;
    for (int i = 0; i < kBlockArea; ++i) {
      // The plain MPEG-2 form does not cut, so positions that the path drops would differ by more
      // than rounding.
      if (!is_kept(GetParam(), i, q)) continue;
      ASSERT_NEAR(levels[i], plain[i], 1) << "position " << i;
      if (q <= 4) continue;  // at the finest scales these blocks give unusually large levels
      ++usual;
      different += levels[i] != plain[i];
    }
  });
  // Indexed by the numeric value of ProcessorPath, so its order has to follow that enumeration.
  constexpr int kOneIn[] = {200, 800, 40};
  EXPECT_LE(different, usual / kOneIn[static_cast<int>(GetParam())]);
}

TEST_P(QuantTest, InverseRoundsDownAndLimits) {
  const auto iquant = [&](const Values& levels, int p, int q) {
    Block8x8 block = block_of(levels), coefficients;
    kernels_.iquant_intra(block, coefficients, p, kIntraMatrix, q);
    EXPECT_TRUE(mmx_state_is_empty());
    kernels_.iquant_intra(block, block, p, kIntraMatrix, q);
    EXPECT_EQ(values_of(block), values_of(coefficients)) << "in place";
    return values_of(coefficients);
  };
  EXPECT_EQ(iquant({0, 1}, 0, 2), (Values{1024, 2}));
  // The shift rounds down for negative products too, which is why the last level of -1 becomes -2
  // and not -1.
  EXPECT_EQ(iquant({127, -1, -1}, 0, 1), (Values{2040, -1, -2}));

  for (int q = 1; q <= kMaxQuantiserScale; ++q) {
    for (const int reach : {3, 30, 390}) {
      const int p = random_() % 4;
      // The cast comes before the subtraction, so that an unsigned remainder cannot wrap. Levels
      // run from -reach to reach - 1, and a reach of 390 drives products past the limits at the
      // coarser scales.
      const Values levels =
          make_values([&](int, int) { return static_cast<int>(random_() % (2 * reach)) - reach; });
      Values expected = {levels[0] * (8 >> p) + 1024};
      for (int i = 1; i < kBlockArea; ++i) {
        expected[i] = std::clamp(levels[i] * kIntraMatrix[i] * q >> 4, -2048, 2047);
      }
      ASSERT_EQ(iquant(levels, p, q), expected) << "q " << q;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Paths, QuantTest, testing::ValuesIn(runnable_paths()),
                         testing::PrintToStringParamName());

}  // namespace
}  // namespace mivu
