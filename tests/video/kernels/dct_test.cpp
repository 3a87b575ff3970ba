/*
 * Checks the forward and inverse 8x8 transforms of each runnable processor path in two ways: bit
 * for bit against the integer rules of plain_rules, and within one of a floating-point transform.
 * The fixture's wrappers run a kernel on a copied block and check that it leaves the MMX state
 * empty. The inverse tests take their coefficients from plain_fdct, so a faulty forward kernel
 * cannot disturb them.
 */
#include <cmath>

#include "blocks.h"
#include "plain_rules.h"

namespace mivu {
namespace {

using Exact = std::array<double, kBlockArea>;

// Applies basis(output, input) along the rows and the columns.
Exact exact_transform(const Values& x, double basis(int, int)) {
  // Rows come first and columns second, unrounded in between, so only the final comparison sees a
  // rounding error.
  Exact rows{}, result{};
  for (int i = 0; i < kBlockArea; ++i) {
    for (int k = 0; k < kBlockSize; ++k) rows[i] += basis(i % 8, k) * x[i / 8 * 8 + k];
  }
  for (int i = 0; i < kBlockArea; ++i) {
    for (int k = 0; k < kBlockSize; ++k) result[i] += basis(i / 8, k) * rows[8 * k + i % 8];
  }
  return result;
}

// The inverse sums over frequencies for each sample, so the arguments change places.
double inverse_basis(int sample, int frequency) { return dct_basis(frequency, sample); }

double largest_error(const Values& values, const Exact& exact) {
  double largest = 0;
  for (int i = 0; i < kBlockArea; ++i) largest = std::max(largest, std::abs(values[i] - exact[i]));
  return largest;
}

class DctTest : public PathTest {
 protected:
  Values fdct(const Values& samples) const {
    Block8x8 block = block_of(samples), coefficients;
    kernels_.fdct(block, coefficients);
    EXPECT_TRUE(mmx_state_is_empty());
    // Runs again with source and destination the same, which fails if the kernel reads an input
    // after overwriting it.
    kernels_.fdct(block, block);
    EXPECT_EQ(values_of(block), values_of(coefficients)) << "in place";
    return values_of(coefficients);
  }

  Values idct(const Values& coefficients) const {
    Block8x8 block = block_of(coefficients);
    kernels_.idct(block);
    EXPECT_TRUE(mmx_state_is_empty());
    return values_of(block);
  }
};

TEST_P(DctTest, ForwardFollowsItsRuleAndIsWithinOneOfTheExactTransform) {
  for (const Values& samples : hard_blocks(-255, 255)) {
    const Values coefficients = fdct(samples);
    ASSERT_EQ(coefficients, plain_fdct(samples));
    ASSERT_LE(largest_error(coefficients, exact_transform(samples, dct_basis)), 1);
  }
}

TEST_P(DctTest, InverseFollowsItsRuleAndIsWithinOneOfTheExactTransform) {
  for (const Values& samples : hard_blocks(-255, 255)) {
    const Values coefficients = plain_fdct(samples);
    const Values restored = idct(coefficients);
    ASSERT_EQ(restored, plain_idct(GetParam(), coefficients));
    ASSERT_LE(largest_error(restored, exact_transform(coefficients, inverse_basis)), 1);
  }
}

TEST_P(DctTest, InverseSaturatesWhereLargeCoefficientsMeet) {
  for (int trial = 0; trial < 500; ++trial) {
    // One to a row, which keeps every 32-bit sum in range.
    Values coefficients{};
    for (int row = 0; row < kBlockSize; ++row) {
      coefficients[8 * row + random_() % 8] = random_() % 2 ? 2047 : -2048;
    }
    ASSERT_EQ(idct(coefficients), plain_idct(GetParam(), coefficients));
  }
}

TEST_P(DctTest, GivesTheKnownCoefficients) {
  for (int value = -255; value <= 255; ++value) ASSERT_EQ(fdct(flat(value)), Values{8 * value});

  const Values board = fdct(make_values([](int y, int x) { return (x + y) % 2 ? 0 : 255; }));
  EXPECT_EQ(board[0], 1020);
  EXPECT_EQ(board[63], 837);
  // Less its mean, the step is odd about the centre, so the even frequencies above zero vanish.
  EXPECT_EQ(fdct(make_values([](int, int x) { return x < 4 ? 255 : 0; })),
            (Values{1020, 924, 0, -325, 0, 217, 0, -184}));
}

TEST_P(DctTest, GivesTheKnownSamplesForALoneDc) {
  EXPECT_EQ(idct({2040}), flat(255));
  EXPECT_EQ(idct({2047}), flat(256));
  EXPECT_EQ(idct({-2048}), flat(-256));
  // A DC of 8 * whole + 4 is a tie at one half. On the sse2 path a DC of 4 leaves 16 after the row
  // pass, and the unequal biases of the column pass then carry only rows 0, 1 and 5 up to 32,
  // which >> 5 makes 1.
  for (const int whole : {0, 1}) {
    EXPECT_EQ(idct({8 * whole + 4}), make_values([&](int row, int) {
                const bool rounds_up = GetParam() != ProcessorPath::sse2 || row <= 1 || row == 5;
                return whole + rounds_up;
              }));
  }
}

INSTANTIATE_TEST_SUITE_P(Paths, DctTest, testing::ValuesIn(runnable_paths()),
                         testing::PrintToStringParamName());

}  // namespace
}  // namespace mivu
