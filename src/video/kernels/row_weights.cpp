#include "video/kernels/row_weights.h"

#include "video/kernels/quant_matrices.h"

namespace mivu {
namespace {

// Lays out weight(row, sum, term).
constexpr BlockWeights lay_out_weights(auto weight) {
  BlockWeights weights{};
  for (int row = 0; row < kBlockSize; ++row) {
    for (int i = 0; i < 2 * kBlockSize; ++i) {
      const int sum = i / 2;
      const int term = (sum & 2) + i % 2;
      weights.rows[row].straight[i] = static_cast<int16_t>(weight(row, sum, term));
      weights.rows[row].crossed[i] = static_cast<int16_t>(weight(row, sum, term ^ 2));
    }
  }
  return weights;
}

// The basis function of a frequency at a sample. Row 0 has it in units of 2^-14 / sqrt(2); the
// other rows take in the factor that the column pass leaves out for them.
constexpr int row_basis(int row, int frequency, int sample) {
  constexpr int kCosines[4][7] = {
      {22725, 21407, 19266, 16384, 12873, 8867, 4520},   // of 1 to 7 times pi / 16
      {31521, 29692, 26722, 22725, 17855, 12299, 6270},  // times sqrt(2) cos(pi / 16)
      {29692, 27969, 25172, 21407, 16819, 11585, 5906},  // times sqrt(2) cos(2 pi / 16)
      {26722, 25172, 22654, 19266, 15137, 10426, 5315},  // times sqrt(2) cos(3 pi / 16)
  };
  constexpr int kRowClass[kBlockSize] = {0, 1, 2, 3, 0, 3, 2, 1};
  const int* cosines = kCosines[kRowClass[row]];
  int angle = frequency == 0 ? 4 : frequency * (2 * sample + 1) % 32;
  if (angle > 16) angle = 32 - angle;
  return angle < 8 ? cosines[angle - 1] : -cosines[16 - angle - 1];
}

constexpr int inverse_weight(int row, int sum, int term) {
  constexpr int kEvenFrequencies[] = {0, 4, 2, 6};
  return row_basis(row, kEvenFrequencies[term] + sum % 2, sum / 2);
}

// Row 0 is defined by its values: the quotients truncated, and one of them a unit short. The other
// rows round, which keeps their levels within one of a true division's even at a scale of 1.
constexpr int folded_weight(const QuantMatrix& matrix, int row, int column, int term) {
  const int dividend = 2 * row_basis(row, column, term);
  const int divisor = matrix[kBlockSize * row + column];
  if (row > 0) return (2 * dividend + (dividend < 0 ? -divisor : divisor)) / (2 * divisor);
  const bool is_short = matrix == kNonIntraMatrix && column == 3 && term == 3;
  return dividend / divisor + is_short;
}

constexpr BlockWeights fold_weights(const QuantMatrix& matrix, int last_diagonal) {
  return lay_out_weights([&](int row, int column, int term) {
    return row + column <= last_diagonal ? folded_weight(matrix, row, column, term) : 0;
  });
}

constexpr FoldedWeights fold_for_each_cut(const QuantMatrix& matrix) {
  return {{fold_weights(matrix, 14), fold_weights(matrix, 5), fold_weights(matrix, 3)}};
}

}  // namespace

constexpr BlockWeights kForwardWeights = lay_out_weights(row_basis);
constexpr BlockWeights kInverseWeights = lay_out_weights(inverse_weight);
constexpr FoldedWeights kFoldedIntraWeights = fold_for_each_cut(kIntraMatrix);
constexpr FoldedWeights kFoldedNonIntraWeights = fold_for_each_cut(kNonIntraMatrix);

}  // namespace mivu
