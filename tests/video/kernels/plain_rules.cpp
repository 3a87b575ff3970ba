/*
 * Models the transforms and quantisers in scalar code that reproduces the kernels' rounding and
 * 16-bit saturation, so that tests can demand equal results. The forward transform runs columns
 * before rows, and the sse2 inverse runs rows before columns; the other inverse makes two row
 * passes with a transposition around the second. A column pass leaves or expects a scale that
 * differs by row, which the weights chosen for that row make good. Quantising starts from the
 * forward transform and replaces divisions by multiplications with truncated reciprocals.
 */
#include "plain_rules.h"

#include <cmath>
#include <cstdlib>

namespace mivu {
namespace {

using Line = std::array<int, kBlockSize>;
using Weights = std::array<std::array<int, 4>, kBlockSize>;

// Multipliers for high(), which divides by 65536. The negative ones are 65536 too small, which
// fits them into 16 signed bits, so the operand has to be added back: x + high(x, kT3) is x *
// 43790 / 65536, about 0.668 x.
constexpr int kT1 = 13036, kT2 = 27146, kT3 = -21746, kC4H = 23170, kC4M = -19195;

int saturate(int64_t x) { return static_cast<int>(std::clamp<int64_t>(x, INT16_MIN, INT16_MAX)); }
int add(int a, int b) { return saturate(a + b); }
int sub(int a, int b) { return saturate(a - b); }
// The shift rounds towards minus infinity, so high(-1, kT1) is -1 and not 0.
int high(int a, int b) { return a * b >> 16; }

// For each frequency, the weights of samples 0 to 3.
Weights row_weights(int row) {
  constexpr int kClasses[4][7] = {{16384, 21407, 8867, 22725, 19266, 12873, 4520},
                                  {22725, 29692, 12299, 31521, 26722, 17855, 6270},
                                  {21407, 27969, 11585, 29692, 25172, 16819, 5906},
                                  {19266, 25172, 10426, 26722, 22654, 15137, 5315}};
  // Rows 1 and 7, 2 and 6, 3 and 5, and 0 and 4 share a class: row 5 gives min(5, 3) % 4 = 3. The
  // classes are multiples of the first by the column scale, such as 22725 / 16384 = 1.387 for row
  // 1.
  const auto [c4, c2, c6, c1, c3, c5, c7] = kClasses[std::min(row, 8 - row) % 4];
  return {{{c4, c4, c4, c4},
           {c1, c3, c5, c7},
           {c2, c6, -c6, -c2},
           {c3, -c7, -c1, -c5},
           {c4, -c4, -c4, c4},
           {c5, -c1, c7, c3},
           {c6, -c2, c2, -c6},
           {c7, -c5, c3, -c1}}};
}

// Puts the division by the quantiser matrix into the row weights. Doubled weights and a shift of
// 16 instead of 20 make the row pass yield 32 * coefficient / matrix entry, the same scale that
// the other paths reach by a separate multiplication. Row 0 comes from the tables, not from the
// rounding below.
Weights folded_weights(int row, bool intra) {
  constexpr Weights kIntraRow0 = {{{4096, 4096, 4096, 4096},
                                   {2840, 2408, 1609, 565},
                                   {2253, 933, -933, -2253},
                                   {1751, -410, -2065, -1170},
                                   {1260, -1260, -1260, 1260},
                                   {953, -1683, 334, 1427},
                                   {611, -1476, 1476, -611},
                                   {265, -757, 1133, -1336}}};
  constexpr Weights kNonIntraRow0 = {{{2048, 2048, 2048, 2048},
                                      {2673, 2266, 1514, 531},
                                      {2378, 985, -985, -2378},
                                      {2028, -475, -2392, -1354},
                                      {1638, -1638, -1638, 1638},
                                      {1226, -2164, 430, 1834},
                                      {806, -1946, 1946, -806},
                                      {393, -1119, 1675, -1976}}};
  if (row == 0) return intra ? kIntraRow0 : kNonIntraRow0;
  Weights weights = row_weights(row);
  for (int u = 0; u < kBlockSize; ++u) {
    const int divisor = (intra ? kIntraMatrix : kNonIntraMatrix)[8 * row + u];
    for (int& weight : weights[u]) weight = std::lround(2.0 * weight / divisor);
  }
  return weights;
}

// Only four weights are stored, since even frequencies are symmetric about the middle of the line
// and odd ones change sign: sample 7 takes the weight of sample 0, negated for an odd frequency.
int weight_at(const Weights& weights, int frequency, int sample) {
  return sample < 4 ? weights[frequency][sample]
                    : weights[frequency][7 - sample] * (frequency % 2 ? -1 : 1);
}

enum class Direction { forward, inverse };

Values row_pass(const Values& x, Direction direction, int shift, auto weights_of_row) {
  Values y;
  for (int row = 0; row < kBlockSize; ++row) {
    const Weights weights = weights_of_row(row);
    for (int out = 0; out < kBlockSize; ++out) {
      // Starting at half the divisor rounds to nearest, with ties upwards. Sums are 64 bits wide,
      // so saturation happens only once, after the shift.
      int64_t sum = 1 << (shift - 1);
      for (int in = 0; in < kBlockSize; ++in) {
        sum += x[8 * row + in] * (direction == Direction::forward ? weight_at(weights, out, in)
                                                                  : weight_at(weights, in, out));
      }
      y[8 * row + out] = saturate(sum >> shift);
    }
  }
  return y;
}

Values transposed(const Values& x) {
  return make_values([&](int row, int column) { return x[8 * column + row]; });
}

Values column_pass(Values x, Line transform(const Line&)) {
  for (int column = 0; column < kBlockSize; ++column) {
    Line line;
    for (int row = 0; row < kBlockSize; ++row) line[row] = x[8 * row + column];
    line = transform(line);
    for (int row = 0; row < kBlockSize; ++row) x[8 * row + column] = line[row];
  }
  return x;
}

// The inputs are scaled by 8 to keep fraction bits through the truncating high(). For samples
// within 255 of zero the largest sum is 64 * 255 = 16320, so plain additions stay within 16 bits.
// Each | 1 raises an even value by one and leaves an odd one, and has to stay exactly where it is
// for results to match.
Line forward_column(const Line& x) {
  const int t0 = 8 * (x[0] + x[7]), t1 = 8 * (x[1] + x[6]), t2 = 8 * (x[2] + x[5]);
  const int t3 = 8 * (x[3] + x[4]), t4 = 8 * (x[3] - x[4]), t7 = 8 * (x[0] - x[7]);
  // Twice the scale of the other terms, because kC4H / 65536 is only half of 0.7071.
  const int t5 = 16 * (x[2] - x[5]), t6 = 16 * (x[1] - x[6]);
  const int tp65 = high(t6 + t5, kC4H) | 1, tm65 = high(t6 - t5, kC4H);
  const int tp465 = t4 + tm65, tm465 = t4 - tm65, tp765 = t7 + tp65, tm765 = t7 - tp65;
  return {t0 + t3 + t1 + t2,
          (tp765 + high(tp465, kT1)) | 1,
          (t0 - t3 + high(t1 - t2, kT2)) | 1,
          tm765 - tm465 - high(tm465, kT3),
          t0 + t3 - t1 - t2,
          tm765 + high(tm765, kT3) + tm465,
          (high(t0 - t3, kT2) - t1 + t2) | 1,
          high(tp765, kT1) - tp465};
}

// Each addition saturates by itself, so regrouping the terms changes the results for large
// coefficients.
Line inverse_column(const Line& x) {
  const int tp17 = add(x[1], high(x[7], kT1)), tm17 = sub(high(x[1], kT1), x[7]);
  const int tp35 = add(x[3], add(x[5], high(x[5], kT3)));
  const int tm35 = sub(x[5], add(x[3], high(x[3], kT3)));
  const int e = sub(tp17, tp35), f = add(sub(tm17, tm35), 1);
  const int b[] = {add(add(tp17, tp35), 1), add(add(e, f), high(add(e, f), kC4M)) | 1,
                   add(sub(e, f), high(sub(e, f), kC4M)) | 1, add(tm17, tm35)};
  const int tp26 = add(x[2], high(x[6], kT2)), tm26 = sub(high(x[2], kT2), x[6]);
  const int tp04 = add(x[0], x[4]), tm04 = sub(x[0], x[4]);
  // The biases round the final >> 5. They are 16 or 15 because the odd half in b carries small
  // offsets of its own.
  const int a[] = {add(add(tp04, tp26), 16), add(add(tm04, tm26), 16), add(sub(tm04, tm26), 15),
                   add(sub(tp04, tp26), 15)};
  Line y;
  for (int n = 0; n < 4; ++n) {
    y[n] = add(a[n], b[n]) >> 5;
    y[7 - n] = sub(a[n], b[n]) >> 5;
  }
  return y;
}

}  // namespace

Values plain_fdct(const Values& samples) {
  return row_pass(column_pass(samples, forward_column), Direction::forward, 20, row_weights);
}

Values plain_idct(ProcessorPath path, const Values& coefficients) {
  if (path == ProcessorPath::sse2) {
    return column_pass(row_pass(coefficients, Direction::inverse, 12, row_weights), inverse_column);
  }
  // Both passes are full cosine transforms here, so no row needs a scale correction and all use
  // the weights of row 0. The shifts 12 and 19 divide by 2^31 in total, which turns 16384 * 16384
  // into the 1/8 due to a lone DC.
  const auto cosines = [](int) { return row_weights(0); };
  const Values rows = row_pass(coefficients, Direction::inverse, 12, cosines);
  return transposed(row_pass(transposed(rows), Direction::inverse, 19, cosines));
}

bool is_kept(ProcessorPath path, int position, int q) {
  if (q <= 20) return true;
  // The sse2 path keeps a triangle of 21 or 10 positions, while the others keep a run in raster
  // order: 22 positions are rows 0 and 1 and six of row 2.
  if (path == ProcessorPath::sse2) return position / 8 + position % 8 <= (q <= 26 ? 5 : 3);
  return position < (q <= 26 ? 22 : 12);
}

Values plain_quantise(ProcessorPath path, const Values& samples, bool intra, int q) {
  const bool folded = path == ProcessorPath::sse2;
  const Values x = folded ? row_pass(column_pass(samples, forward_column), Direction::forward, 16,
                                     [=](int row) { return folded_weights(row, intra); })
                          : plain_fdct(samples);
  Values levels{};
  for (int i = 0; i < kBlockArea; ++i) {
    if (!is_kept(path, i, q)) continue;
    const int weight = (intra ? kIntraMatrix : kNonIntraMatrix)[i];
    int value = std::abs(x[i]);
    // Coefficient 924 with a matrix entry of 16 at q 4, intra: 29576 * 4096 >> 16 = 1848, plus 3
    // is 1851, and 1851 * 8193 >> 16 = 231.
    if (path == ProcessorPath::sse) value = high(32 * value + weight / 2, 65536 / weight);
    // Halves one factor and doubles the other, so 32 * 2040 = 65280 becomes 32640, within 16
    // signed bits, at the cost of the lowest bit.
    if (path == ProcessorPath::mmx) value = high((32 * value + weight / 2) / 2, 65536 / weight * 2);
    if (intra) value += (3 * q + 2) / 4;
    // At q 1 the reciprocal is 32769, too large for a signed 16-bit factor, and the mmx path
    // halves instead.
    value = path == ProcessorPath::mmx && q == 1 ? value / 2 : high(value, 65536 / (2 * q) + 1);
    levels[i] = x[i] < 0 ? -value : value;
  }
  // Replaces the level from the loop by the coefficient itself. The folded weight 4096 at shift 16
  // gives four times the coefficient: flat 255 yields 8160, and 8160 / 4 = 2040.
  if (intra) levels[0] = folded ? x[0] / 4 : x[0];
  return levels;
}

}  // namespace mivu
