/*
 * Computes at compile time the scale and weight tables that the quantisers share, so no start-up
 * code has to run before their first use.
 */
#include "video/kernels/quant_tables.h"

#include "video/kernels/quant_matrices.h"

namespace mivu {
namespace {

constexpr ScaleTerms make_scale_terms(int q) {
  ScaleTerms terms{};
  for (int lane = 0; lane < 8; ++lane) {
    terms.quantiser[lane] = q;
    // The added one keeps exact quotients from falling short: for a scale of 3, 6 * 10922 >> 16 is
    // 0, but 6 * 10923 >> 16 is 1.
    terms.reciprocal[lane] = 65536 / (2 * q) + 1;
    terms.intra_rounding[lane] = (3 * q + 2) >> 2;
  }
  return terms;
}

constexpr WeightTerms make_weight_terms(const QuantMatrix& matrix) {
  WeightTerms terms{};
  for (int i = 0; i < kBlockArea; ++i) {
    terms.weight[i] = matrix[i];
    terms.reciprocal[i] = 65536 / matrix[i];
    terms.half_weight[i] = matrix[i] >> 1;
  }
  return terms;
}

constexpr QuantTables init_quant_tables() {
  QuantTables tables{.intra = make_weight_terms(kIntraMatrix),
                     .non_intra = make_weight_terms(kNonIntraMatrix)};
  for (int q = 1; q <= kMaxQuantiserScale; ++q) tables.scales[q - 1] = make_scale_terms(q);
  return tables;
}

}  // namespace

constexpr QuantTables g_quant_tables = init_quant_tables();

}  // namespace mivu
