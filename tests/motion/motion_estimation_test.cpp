/*
 * Runs the P and B picture motion searches on planes whose right answer is known beforehand, once
 * for each runnable processor path. The planes are pans, averages and noise; the fixture copies
 * them into frame stores, lets the search fill one record per macroblock and measures what share
 * of the records has the expected type or vector. The search object and the records last for one
 * whole test, so a later call starts from what the earlier ones left behind.
 */
#include "motion/motion_estimation.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "support/clip.h"
#include "support/processor_paths.h"

namespace mivu {
namespace {

constexpr PictureGeometry kGeometry = {12, 10};

// The kernels want aligned planes.
struct Luma : FrameStore {
  // The samples are copied in one run with no regard to rows, so the plane must have exactly the
  // size of kGeometry.
  explicit Luma(const Plane& plane) : FrameStore(kGeometry) {
    std::copy(plane.samples.begin(), plane.samples.end(), picture().y);
  }

  operator const uint8_t*() const { return picture().y; }
};

Plane pan(int number) { return pan_image(kGeometry.width(), kGeometry.height(), number).y; }

// Rounds halves up, as in (10 + 13 + 1) / 2 = 12. The offsets shift b alone.
Plane mean_of(const Plane& a, const Plane& b, int b_dx = 0, int b_dy = 0) {
  Plane mean = a;
  for (int y = 0; y < a.height; ++y) {
    for (int x = 0; x < a.width; ++x)
      mean.at(x, y) = (a.at(x, y) + b.at(x + b_dx, y + b_dy) + 1) / 2;
  }
  return mean;
}

class MotionEstimation : public testing::TestWithParam<ProcessorPath> {
 protected:
  void estimate_p(const Plane& cur, const Plane& ref) {
    // The temporaries live until the call returns, so the pointers they turn into stay valid for
    // the whole search.
    estimate_motion_p_picture(search, {}, Luma(cur), Luma(ref), info);
  }

  void estimate_b(const Plane& cur, const Plane& fwd, const Plane& bwd) {
    estimate_motion_b_picture(search, {}, Luma(cur), Luma(fwd), Luma(bwd), info);
  }

  // The share of the macroblocks off the border that fit.
  double share(auto fits) const {
    int count = 0;
    for (int row = 1; row < kGeometry.rows - 1; ++row) {
      const auto first = info.begin() + row * kGeometry.columns;
      count += std::count_if(first + 1, first + kGeometry.columns - 1, fits);
    }
    // For 12 by 10 macroblocks this divides by 8 * 10 = 80, so a share above 0.95 takes at least
    // 77 that fit. The 2.0 keeps the division out of integers.
    return count / ((kGeometry.rows - 2.0) * (kGeometry.columns - 2));
  }

  double share_of_type(unsigned mb_type) const {
    return share([=](const MacroblockInfo& mb) { return mb.mb_type == mb_type; });
  }

  double share_with_vector(MotionVector vector) const {
    return share(
        [=](const MacroblockInfo& mb) { return mb.mb_type == kMbForward && mb.fwd_mv == vector; });
  }

  MotionSearch search{motion_kernels(GetParam()), kGeometry, 3};
  std::vector<MacroblockInfo> info{kGeometry.macroblocks()};
};

INSTANTIATE_TEST_SUITE_P(Paths, MotionEstimation, testing::ValuesIn(runnable_paths()),
                         testing::PrintToStringParamName());

TEST_P(MotionEstimation, FollowsAPanAsItGathersSpeed) {
  for (int frames = 1; frames <= 3; ++frames) {
    estimate_p(pan(frames), pan(0));
    // Vectors count half samples, hence the factor 2.
    EXPECT_GT(share_with_vector({2 * frames * kPanX, 2 * frames * kPanY}), 0.95) << frames;
  }
}

TEST_P(MotionEstimation, FindsHalfSamples) {
  estimate_p(mean_of(pan(0), pan(0), 1, 0), pan(0));
  EXPECT_GT(share_with_vector({1, 0}), 0.95);
  estimate_p(mean_of(pan(0), pan(0), 0, 1), pan(0));
  EXPECT_GT(share_with_vector({0, 1}), 0.95);
}

TEST_P(MotionEstimation, AStillNeedsNoVectorsAndACutNoReference) {
  estimate_p(pan(0), pan(0));
  EXPECT_EQ(share_of_type(kMbNoMotion), 1);
  estimate_p(pan(0), Plane(kGeometry.width(), kGeometry.height()));
  EXPECT_EQ(share_of_type(kMbIntra), 1);
}

TEST_P(MotionEstimation, BPicturesTakeTheReferencesThatFit) {
  const Plane black(kGeometry.width(), kGeometry.height());
  const Plane noise = noise_image(black.width, black.height, 0).y;
  const Plane other_noise = noise_image(black.width, black.height, 1).y;
  const struct {
    Plane cur, fwd, bwd;
    unsigned mb_type;
  } cases[] = {{mean_of(noise, other_noise), noise, other_noise, kMbInterpolated},
               {noise, noise, noise, kMbForward},
               {noise, black, noise, kMbBackward},
               {noise, black, black, kMbIntra}};
  // Where both references fit equally well, as in the second case, the forward one is expected.
  for (const auto& test : cases) {
    search.b_position = 0;
    estimate_b(test.cur, test.fwd, test.bwd);
    EXPECT_EQ(share_of_type(test.mb_type), 1) << test.mb_type;
  }
}

// Noise sends the search anywhere, and the records of one picture lead the next further.
TEST_P(MotionEstimation, VectorsStayInsideThePictureAndTheRange) {
  for (int number = 1; number < 30; ++number) {
    estimate_p(pan(number * number), mean_of(pan(0), noise_image(192, 160, number).y));
    for (int index = 0; index < kGeometry.macroblocks(); ++index) {
      const auto [dx, dy] = info[index].fwd_mv;
      // In half samples a macroblock is 32 wide, so with 12 columns the left edge of the block
      // referred to may lie from 0 to 32 * 11 = 352.
      const int x = index % kGeometry.columns * 32 + dx, y = index / kGeometry.columns * 32 + dy;
      ASSERT_LE(std::max(std::abs(dx), std::abs(dy)), 63);
      ASSERT_TRUE(x >= 0 && x <= 32 * (kGeometry.columns - 1));
      ASSERT_TRUE(y >= 0 && y <= 32 * (kGeometry.rows - 1));
    }
  }
}

}  // namespace
}  // namespace mivu
