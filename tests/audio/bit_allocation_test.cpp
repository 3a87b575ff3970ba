/*
 * Checks how subband samples become codes: choosing scale factors, sharing them among the thirds
 * of a frame, dealing out the bit budget and quantising. The three suites share one fixture, in
 * which every subband starts at a ratio of -50, so the few that a test raises are served first.
 * Budgets are sums of known costs, which makes each remainder easy to work out by hand.
 * allocate_bits writes the allocations into the frame and the stereo mode and bound into the
 * params, and returns the bits left over.
 */
#include "audio/bit_allocation.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <array>

#include "audio/alloc_tables.h"
#include "audio/quantiser.h"
#include "audio/scale_factors.h"

namespace mivu {
namespace {

using testing::ElementsAre;

// A frame of two channels with 27 subbands, all far below their masks and with one scale factor.
class FrameOfTwoChannels : public testing::Test {
 protected:
  // The header and 88 bits of allocation fields for each channel.
  static constexpr int kFixedBits = 32 + 2 * 88;

  // scfsi, a scale factor and twelve granules of three steps.
  static constexpr int kFirstStepBits = 2 + 6 + 12 * 5;

  FrameOfTwoChannels() {
    // The table depends on the header, which the member initialisers below have already filled in
    // when this body runs.
    params.alloc_table = &pick_alloc_table(params.header, 2);
    for (const int ch : {0, 1}) {
      std::fill_n(frame.smr[ch], kSubbands, -50.0f);
      std::fill_n(frame.scfsi[ch], kSubbands, kAllShared);
    }
  }

  // Channel, subband and allocation of all that has one.
  std::vector<std::array<int, 3>> allocated() const {
    std::vector<std::array<int, 3>> bands;
    for (const int ch : {0, 1}) {
      for (int sb = 0; sb < kSubbands; ++sb) {
        if (frame.allocation[ch][sb]) bands.push_back({ch, sb, frame.allocation[ch][sb]});
      }
    }
    return bands;
  }

  AudioFrameParams params = {.header = {.bitrate_index = 11, .sampling_frequency = 1},
                             .channel_count = 2,
                             .jsbound = 27,
                             .sblimit = 27};
  AudioFrame frame = {};
};

using ScaleFactorChoice = FrameOfTwoChannels;
using BitAllocation = FrameOfTwoChannels;
using Quantiser = FrameOfTwoChannels;

auto band(int ch, int sb, int allocation) { return std::array{ch, sb, allocation}; }

// Block 23 is the last of the middle third and subband 26 the last of the 27, so a bound that is
// off by one shows. The other two thirds hold zeros and must stay at 63. A higher index means a
// smaller factor: a sample of exactly 1 still fits index 3, while 1.0001 needs index 2. No factor
// is larger than that of index 0, so -2.5 gets 0 as well.
TEST_F(ScaleFactorChoice, TakesTheSmallestThatNoSampleOfTheThirdExceeds) {
  const std::pair<float, int> cases[] = {{0, 63},      {1e-19f, 62}, {1.3e-6f, 61},
                                         {-0.5f, 6},   {0.79f, 4},   {1, 3},
                                         {1.0001f, 2}, {2, 0},       {-2.5f, 0}};
  for (const auto& [sample, index] : cases) {
    frame.sb_sample[0][23][26] = sample;
    calc_scale_factors(frame.sb_sample[0], frame.scalefactor[0], 27);
    const ScaleFactors& found = frame.scalefactor[0];
    EXPECT_THAT((std::array{found[0][26], found[1][26], found[2][26]}), ElementsAre(63, index, 63));
  }
}

TEST_F(ScaleFactorChoice, MergesThoseThatAreCloseAndNeverToASmallerOne) {
  const auto merge = [this](int s0, int s1, int s2) {
    auto& [first, second, third] = frame.scalefactor[1];
    first[5] = s0, second[5] = s1, third[5] = s2;
    choose_scfsi(frame, params);
    return std::array{first[5], second[5], third[5], frame.scfsi[1][5]};
  };
  // A gap of 3 keeps two neighbours apart and a smaller gap joins them at the lower index. In 10,
  // 12, 15 only the first gap is small, so 12 becomes 10 and the code is 1.
  EXPECT_THAT(merge(10, 13, 16), ElementsAre(10, 13, 16, 0));
  EXPECT_THAT(merge(10, 12, 15), ElementsAre(10, 10, 15, 1));
  EXPECT_THAT(merge(10, 11, 12), ElementsAre(10, 10, 10, 2));
  EXPECT_THAT(merge(10, 8, 8), ElementsAre(8, 8, 8, 2));
  EXPECT_THAT(merge(10, 11, 9), ElementsAre(9, 9, 9, 2));
  EXPECT_THAT(merge(13, 10, 12), ElementsAre(13, 10, 10, 3));
  EXPECT_THAT(merge(10, 13, 11), ElementsAre(10, 11, 11, 3));

  // A lower index is a larger factor, so merging may only lower an index. Raising one would let
  // samples exceed their factor.
  for (int s0 = 6; s0 <= 14; ++s0) {
    for (int s2 = 6; s2 <= 14; ++s2) {
      EXPECT_THAT(merge(s0, 10, s2),
                  ElementsAre(testing::Le(s0), testing::Le(10), testing::Le(s2), testing::_));
    }
  }
}

TEST_F(BitAllocation, SpendsNothingThatItLacks) {
  // The fixed 208 bits are spent even if no subband gets anything. A first step costs 68, so the
  // 67 that remain come back whole.
  EXPECT_EQ(allocate_bits(frame, params, kFixedBits + kFirstStepBits - 1), kFirstStepBits - 1);
  EXPECT_THAT(allocated(), testing::IsEmpty());
}

TEST_F(BitAllocation, ServesTheLeastMaskedFirstAndInATieTheLowerChannelAndSubband) {
  frame.smr[1][20] = 1;
  // Two steps are affordable. Ratio 1 takes the first, and three subbands tie for the second. The
  // channel is compared before the subband, so subband 7 of channel 0 beats subband 3 of channel
  // 1.
  frame.smr[1][3] = frame.smr[0][9] = frame.smr[0][7] = -1;
  EXPECT_EQ(allocate_bits(frame, params, kFixedBits + 2 * kFirstStepBits), 0);
  EXPECT_THAT(allocated(), ElementsAre(band(0, 7, 1), band(1, 20, 1)));
}

TEST_F(BitAllocation, GoesOnWithCheaperStepsWhenOneIsTooDear) {
  frame.smr[0][26] = 90;  // its third class has 16 bits a sample
  frame.smr[1][4] = 0;
  // A second step widens each of twelve granules from 5 bits to 7. Subband 26 would then need 12 *
  // 3 * 16 = 576 bits in place of 84, which is too much, so the rest goes to subband 4 and 5 bits
  // remain.
  EXPECT_EQ(allocate_bits(frame, params, kFixedBits + 2 * (kFirstStepBits + 12 * 2) + 5), 5);
  EXPECT_THAT(allocated(), ElementsAre(band(0, 26, 2), band(1, 4, 2)));
}

TEST_F(BitAllocation, JoinsNoMoreSubbandsThanTheBitsDemand) {
  params.channel_mode = AudioMode::joint_stereo;
  std::fill_n(frame.smr[0], 23, 5.0f);
  std::fill_n(frame.smr[1], 23, 6.0f);
  // Every joint subband saves an allocation field, and below 23 a set of samples.
  constexpr int kStereo = kFixedBits + 46 * kFirstStepBits;
  // With the bound at 16, subbands 23 to 26 save a field of 2 bits each, and 16 to 22 save a field
  // of 3 bits and 60 bits of samples each. That is 3336 - 8 - 441 = 2887. Scale factors stay
  // separate for each channel and save nothing.
  constexpr int kFrom16 = kStereo - 4 * 2 - 7 * (3 + 60);
  constexpr int kFrom12 = kFrom16 - 4 * (3 + 60);
  const struct {
    int bits;
    AudioMode mode;
    int extension, jsbound;
  } cases[] = {
      {kStereo - 1, AudioMode::joint_stereo, 3, 16}, {kStereo, AudioMode::stereo, 0, 27},
      {kFrom16, AudioMode::joint_stereo, 3, 16},     {kFrom16 - 1, AudioMode::joint_stereo, 2, 12},
      {kFrom12 - 1, AudioMode::joint_stereo, 1, 8},  {500, AudioMode::joint_stereo, 0, 4}};
  // The params carry over from case to case, so each call must set mode, extension and bound
  // afresh. In joint stereo the bound is 4 * (extension + 1).
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bits);
    EXPECT_GE(allocate_bits(frame, params, c.bits), 0);
    EXPECT_EQ(params.header.mode, c.mode);
    EXPECT_EQ(params.header.mode_extension, c.extension);
    EXPECT_EQ(params.jsbound, c.jsbound);
    for (int sb = c.jsbound; sb < 27; ++sb) {
      EXPECT_EQ(frame.allocation[0][sb], frame.allocation[1][sb]);
    }
  }
}

TEST_F(BitAllocation, JoinsNothingForTheSakeOfASubbandsFinestClass) {
  params.channel_mode = AudioMode::joint_stereo;
  frame.smr[0][26] = 90;
  // The budget pays for two steps in subband 26. Its unmet wish for the class of 16 bits must not
  // count as a demand that joins the channels.
  EXPECT_EQ(allocate_bits(frame, params, kFixedBits + kFirstStepBits + 12 * 2), 0);
  EXPECT_EQ(params.header.mode, AudioMode::stereo);
}

TEST_F(Quantiser, CodesStayInsideTheirClass) {
  constexpr int kSubband = 3;
  const float samples[] = {-1.5f, -1, -0.9f, 0, 0.5f, 0.9f, 1, 1.5f};
  const std::pair<int, std::vector<int>> cases[] = {
      {1, {0, 0, 0, 1, 2, 2, 2, 2}},
      {5, {0, 0, 0, 7, 11, 14, 14, 14}},
      {15, {0, 0, 3276, 32767, 49151, 62258, 65534, 65534}}};
  frame.scalefactor[1][0][kSubband] = 0;
  // Index 0 is the factor 2, so doubling makes each list entry the scaled value. A code is (value
  // + 1) * steps / 2 rounded down and held below the number of steps: with 15 steps 0.5 gives
  // 11.25, so 11, and 1 gives 15, which is cut to 14.
  for (int i = 0; i < 8; ++i) frame.sb_sample[1][i][kSubband] = 2 * samples[i];
  for (const auto& [allocation, codes] : cases) {
    frame.allocation[1][kSubband] = allocation;
    quantize_subbands(frame, params);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(frame.subband[1][i][kSubband], codes[i]) << samples[i];
  }
}

TEST_F(Quantiser, MiddleStepOfEveryClassIsCentredOnSilence) {
  const float half_steps[] = {-1.1f, -0.9f, 0.9f, 1.1f};
  for (const int sb : {0, 3}) {
    for (int a = 1; a <= max_allocation(*params.alloc_table, sb); ++a) {
      const int steps = params.alloc_table->alloc[sb][a].steps, middle = steps / 2;
      // The zeroed frame has scale factor index 0, a factor of 2, so the scaled sample is
      // half_steps / steps. A step is 2 / steps wide, which puts 0.9 just inside the middle step
      // and 1.1 just outside it.
      for (int i = 0; i < 4; ++i) frame.sb_sample[0][i][sb] = 2 * half_steps[i] / steps;
      frame.allocation[0][sb] = a;
      quantize_subbands(frame, params);
      const auto& codes = frame.subband[0];
      EXPECT_THAT((std::array{codes[0][sb], codes[1][sb], codes[2][sb], codes[3][sb]}),
                  ElementsAre(middle - 1, middle, middle, middle + 1));
    }
  }
}

}  // namespace
}  // namespace mivu
