/*
 * Checks the step of at most half a sample that refines a motion vector, on each runnable
 * processor path. A scene places a macroblock in a reference picture that reaches one sample
 * beyond it on chosen sides, and so decides which neighbours exist. The fixture runs the
 * refinement from the macroblock's own position and turns the moved position back into a step. One
 * test compares random scenes with an exhaustive search, and the other sets each neighbour's SAD
 * by hand to pin the order of the search, its ties and its early stop.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "motion/kernels/motion_kernels.h"
#include "motion/kernels/plain_rules.h"
#include "support/processor_paths.h"

namespace mivu {
namespace {

// Steps are in half samples, so kLeft is half a sample to the left.
constexpr MotionVector kStay = {0, 0};
constexpr MotionVector kUp = {0, -1};
constexpr MotionVector kLeft = {-1, 0};
constexpr MotionVector kRight = {1, 0};
constexpr MotionVector kDown = {0, 1};

constexpr int kStride = 32;
constexpr int kOutside = -1;  // in place of the SAD of a neighbour that the picture does not hold

// A macroblock, and a reference picture that ends at its edge or one sample beyond it.
struct Scene {
  // Each flag adds one row or column. With just up and left, the picture is 17 by 17 and the
  // macroblock lies at (1, 1).
  Scene(bool up, bool left, bool right, bool down, Guard guard)
      : x(left),
        y(up),
        width(left + 16 + right),
        height(up + 16 + down),
        ref(width, height, kStride, guard),
        cur(16, 16, kStride, guard) {}

  // Even a half step reads the next whole sample, so it needs the full extra row or column.
  bool holds(MotionVector step) const {
    return x + step.x >= 0 && x + step.x + 16 <= width && y + step.y >= 0 &&
           y + step.y + 16 <= height;
  }

  // Does no bounds check: ask holds() first for any step but kStay.
  int sad(MotionVector step) const {
    int sum = 0;
    for (int row = 0; row < 16; ++row) {
      for (int column = 0; column < 16; ++column) {
        sum += std::abs(cur.at(column, row) -
                        interpolate(ref, 2 * (x + column) + step.x, 2 * (y + row) + step.y));
      }
    }
    return sum;
  }

  // These must stay declared before ref, whose initializer uses width and height.
  int x, y, width, height;
  Area ref, cur;
};

class RefinementTest : public testing::TestWithParam<ProcessorPath> {
 protected:
  // Gives the step taken, having checked that the SAD returned belongs to it.
  MotionVector refine(const Scene& scene, int best, int threshold) {
    // The position is in half samples, and the refinement moves it in place.
    MotionVector position = {2 * scene.x, 2 * scene.y};
    const int sad = motion_kernels(GetParam())
                        .refine_halfpel(scene.ref.origin(), scene.cur.origin(), kStride,
                                        scene.width, scene.height, position, best, threshold);
    EXPECT_TRUE(mmx_state_is_empty());
    const MotionVector step = {position.x - 2 * scene.x, position.y - 2 * scene.y};
    // When nothing is better, the result has to be the SAD that was passed in, even where a test
    // has made that number up.
    EXPECT_EQ(sad, step == kStay ? best : scene.sad(step));
    return step;
  }
};

TEST_P(RefinementTest, WithoutAThresholdFindsTheBestNeighbourInsideThePicture) {
  std::mt19937 random;
  // The low four bits of the round choose the neighbours and the next one the guard, so each of
  // the 32 combinations comes up eight times. Round 5 has only the neighbours above and to the
  // right.
  for (int round = 0; round < 256; ++round) {
    const Scene scene(round & 1, round & 2, round & 4, round & 8, kGuards[round / 16 % 2]);
    for (uint8_t& sample : scene.ref.bytes()) sample = random() % 256;
    for (uint8_t& sample : scene.cur.bytes()) sample = random() % 256;
    int least = scene.sad(kStay);
    for (const MotionVector step : {kUp, kLeft, kRight, kDown}) {
      if (scene.holds(step)) least = std::min(least, scene.sad(step));
    }
    // Threshold 0 rules out an early stop, since no SAD is below it. Comparing SADs and not steps
    // leaves ties open.
    EXPECT_EQ(scene.sad(refine(scene, scene.sad(kStay), 0)), least) << "round " << round;
  }
}

TEST_P(RefinementTest, EachPlanHasItsOwnOrderTiesAndEarlyStop) {
  constexpr int kThreshold = 20;
  // Only a SAD below 20 ends the search, hence the many 19s and 20s. In turn, up goes before left,
  // left before right or down, and a tie keeps the earlier one. By axes, opposite neighbours are
  // weighed together before stopping, and ties go to right over left and to down over the rest.
  constexpr struct {
    const char* what;
    int best, up, left, right, down;
    MotionVector by_axes, in_turn;
  } kCases[] = {
      {"good enough already", 19, 1, 1, 1, 1, kStay, kStay},
      {"at the threshold", 20, 30, 30, 19, 30, kRight, kRight},
      {"none is better", 50, 50, 50, 50, 50, kStay, kStay},
      {"all tie", 50, 30, 30, 30, 30, kDown, kUp},
      {"left ties with right", 50, 40, 30, 30, 40, kRight, kLeft},
      {"left ties with down", 50, 40, 30, 40, 30, kDown, kLeft},
      {"each is better than the last", 50, 45, 40, 35, 30, kDown, kDown},
      {"up is good enough", 50, 19, 1, 1, 30, kUp, kUp},
      {"up is at the threshold", 50, 20, 1, 30, 30, kLeft, kLeft},
      {"down is better than good enough", 50, 19, 1, 1, 10, kDown, kUp},
      {"right is better than good enough", 50, 30, 19, 10, 30, kRight, kLeft},
      {"top row", 50, kOutside, 1, 30, 19, kDown, kLeft},
      {"bottom row", 50, 19, 30, 1, kOutside, kUp, kUp},
      {"left column", 50, 1, kOutside, 19, 30, kRight, kUp},
      {"left column, at the threshold", 50, 30, kOutside, 20, 1, kDown, kDown},
      {"right column", 50, 1, 19, kOutside, 30, kLeft, kUp},
      {"right column, a tie", 50, 40, 30, kOutside, 30, kDown, kLeft},
      {"one column", 50, 40, kOutside, kOutside, 30, kDown, kDown},
      {"one row", 50, kOutside, 30, 40, kOutside, kLeft, kLeft},
      {"one macroblock", 50, kOutside, kOutside, kOutside, kOutside, kStay, kStay},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    const Scene scene(c.up != kOutside, c.left != kOutside, c.right != kOutside, c.down != kOutside,
                      Guard::kAfter);
    // All is black but for one sample beyond each edge, half of which is that neighbour's SAD.
    if (c.up != kOutside) scene.ref.at(scene.x, 0) = 2 * c.up;
    // A mark of 60 averages with the black sample beside it to 30, and the even row position
    // leaves that unchanged. No other step reads this mark.
    if (c.left != kOutside) scene.ref.at(0, scene.y) = 2 * c.left;
    if (c.right != kOutside) scene.ref.at(scene.x + 16, scene.y) = 2 * c.right;
    if (c.down != kOutside) scene.ref.at(scene.x, scene.y + 16) = 2 * c.down;
    EXPECT_EQ(refine(scene, c.best, kThreshold),
              GetParam() == ProcessorPath::mmx ? c.in_turn : c.by_axes);
  }
}

INSTANTIATE_TEST_SUITE_P(Paths, RefinementTest, testing::ValuesIn(runnable_paths()),
                         testing::PrintToStringParamName());

}  // namespace
}  // namespace mivu
