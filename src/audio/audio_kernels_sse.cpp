#include <math.h>
#include <xmmintrin.h>

#include <cfloat>
#include <cstring>

#include "audio/audio_kernels.h"

namespace mivu {
namespace {

__m128 reversed(__m128 v) { return _mm_shuffle_ps(v, v, _MM_SHUFFLE(0, 1, 2, 3)); }

__m128 absolute(__m128 v) { return _mm_andnot_ps(_mm_set1_ps(-0.0f), v); }

// The estimates of roots and reciprocals take a denormal for zero, and give infinity for both.
__m128 where_positive(__m128 v, __m128 result) {
  return _mm_and_ps(_mm_cmpge_ps(v, _mm_set1_ps(FLT_MIN)), result);
}

// These two refine the processor's estimate by one Newton-Raphson step, and give 0 for 0.

__m128 square_root(__m128 v) {
  const __m128 y = _mm_rsqrt_ps(v);
  const __m128 root = _mm_mul_ps(v, y);
  const __m128 correction = _mm_sub_ps(_mm_set1_ps(3), _mm_mul_ps(root, y));
  return where_positive(v, _mm_mul_ps(_mm_mul_ps(_mm_set1_ps(0.5f), root), correction));
}

__m128 reciprocal(__m128 v) {
  const __m128 y = _mm_rcp_ps(v);
  return where_positive(v, _mm_mul_ps(y, _mm_sub_ps(_mm_set1_ps(2), _mm_mul_ps(v, y))));
}

// Stores a block, newest sample first, in the ring and in its mirror.
void store_block(const int16_t* samples, float* x) {
  for (int i = 0; i < kSubbands; i += 4) {
    __m64 words;
    std::memcpy(&words, samples + kSubbands - 4 - i, sizeof words);
    const __m128 scaled = _mm_mul_ps(reversed(_mm_cvtpi16_ps(words)), _mm_set1_ps(kPcmScale));
    _mm_store_ps(x + i, scaled);
    _mm_store_ps(x + i + kAnalysisTaps, scaled);
  }
  _mm_empty();
}

// Four neighbouring partial sums over `taps` taps each, added in pairs.
template <int taps>
__m128 windowed_sum(const float* x, const float* coeffs) {
  if constexpr (taps == 1) {
    return _mm_mul_ps(_mm_load_ps(x), _mm_load_ps(coeffs));
  } else {
    constexpr int kHalf = taps / 2 * kPartialSums;
    return _mm_add_ps(windowed_sum<taps / 2>(x, coeffs),
                      windowed_sum<taps / 2>(x + kHalf, coeffs + kHalf));
  }
}

// u[n] is y[16 + n] + y[16 - n] up to n = 16 and y[16 + n] - y[80 - n] beyond; u[0] is y[16] alone.
void fold_partial_sums(const float* y, __m128 u[kSubbands / 4]) {
  const auto ascending = [y](int n) { return _mm_load_ps(y + n); };
  const auto descending = [y](int n) { return reversed(_mm_loadu_ps(y + n - 3)); };
  for (int n = 0; n < 16; n += 4) u[n / 4] = _mm_add_ps(ascending(16 + n), descending(16 - n));
  for (int n = 20; n < 32; n += 4) u[n / 4] = _mm_sub_ps(ascending(16 + n), descending(80 - n));
  u[0] = _mm_move_ss(u[0], ascending(16));

  // The sum for n = 16 shares its register with three differences.
  const __m128 last = ascending(60);
  const __m128 difference =
      _mm_sub_ps(ascending(32), _mm_shuffle_ps(last, last, _MM_SHUFFLE(1, 2, 3, 0)));
  u[4] = _mm_move_ss(difference, _mm_add_ss(ascending(32), ascending(0)));
}

// The product of a row and u, as four sums over every fourth column.
__m128 row_sums(const float* row, const __m128 u[kSubbands / 4]) {
  const auto term = [=](int i) { return _mm_mul_ps(_mm_load_ps(row + 4 * i), u[i]); };
  __m128 first = term(0), second = term(1);
  for (int i = 2; i < kSubbands / 4; i += 2) {
    first = _mm_add_ps(first, term(i));
    second = _mm_add_ps(second, term(i + 1));
  }
  return _mm_add_ps(first, second);
}

}  // namespace

void analysis_window_sse(const int16_t* samples, AnalysisHistory& history, float* y) {
  float* const x = history.x + history.win_offset;
  store_block(samples, x);
  for (int k = 0; k < kPartialSums; k += 4) {
    _mm_store_ps(y + k,
                 windowed_sum<kAnalysisTaps / kPartialSums>(x + k, analysis_window_coeffs + k));
  }
  history.win_offset = (history.win_offset - kSubbands) & (kAnalysisTaps - 1);
}

void analysis_matrix_sse(const float* y, float* s, const FilterMatrix& m) {
  __m128 u[kSubbands / 4];
  fold_partial_sums(y, u);
  for (int i = kSubbands / 2 - 4; i >= 0; i -= 4) {
    __m128 l0 = row_sums(m[i], u), l1 = row_sums(m[i + 1], u);
    __m128 l2 = row_sums(m[i + 2], u), l3 = row_sums(m[i + 3], u);
    _MM_TRANSPOSE4_PS(l0, l1, l2, l3);
    const __m128 even = _mm_add_ps(l0, l2);
    const __m128 sum = _mm_add_ps(even, _mm_add_ps(l1, l3));
    _mm_store_ps(s + i, sum);
    _mm_store_ps(s + kSubbands - 4 - i, reversed(_mm_sub_ps(_mm_add_ps(even, even), sum)));
  }
}

void psy_unpredictability_sse(const float* r_prev, float* r_older, const float* energy, float* c) {
  for (int j = 0; j < kLineRoom; j += 4) {
    const __m128 previous = _mm_load_ps(r_prev + j);
    const __m128 predicted = _mm_sub_ps(_mm_add_ps(previous, previous), _mm_load_ps(r_older + j));
    const __m128 magnitude = square_root(_mm_load_ps(energy + j));
    const __m128 reach = _mm_add_ps(magnitude, absolute(predicted));
    _mm_store_ps(r_older + j, magnitude);
    _mm_store_ps(c + j, _mm_mul_ps(absolute(_mm_sub_ps(magnitude, predicted)), reciprocal(reach)));
  }
}

// The tonality is a straight line here, and the SNR that follows from it so low that `min_snr`
// prevails in all but the highest partitions.
void psy_tonality_snr_sse(float* cb, float* bc, float nmt, const float* tmn, const float* min_snr,
                          const float* cbval) {
  constexpr float kSlope = -0.96509886f, kIntercept = 0.31180778f;
  alignas(16) float bc_temp[kPartitionRoom];
  for (int j = 0; j < kPartitionRoom; ++j) bc_temp[j] = min_snr[static_cast<int>(cbval[j] + 0.5)];

  const __m128 noise_snr = _mm_set1_ps(nmt);
  for (int j = 0; j < kPartitionRoom; j += 4) {
    const __m128 x =
        _mm_min_ps(_mm_max_ps(_mm_load_ps(cb + j), _mm_set1_ps(kTonalUnpredictability)),
                   _mm_set1_ps(kNoisyUnpredictability));
    const __m128 tonality = _mm_add_ps(_mm_mul_ps(x, _mm_set1_ps(kSlope)), _mm_set1_ps(kIntercept));
    const __m128 range = _mm_sub_ps(_mm_load_ps(tmn + j), noise_snr);
    const __m128 snr =
        _mm_max_ps(_mm_sub_ps(_mm_mul_ps(range, tonality), noise_snr), _mm_load_ps(bc_temp + j));
    _mm_store_ps(cb + j, tonality);
    _mm_store_ps(bc_temp + j, _mm_mul_ps(snr, _mm_set1_ps(static_cast<float>(-kLogPerDecibel))));
  }
  for (int j = 0; j < kPartitions; ++j) bc[j] = expf(bc_temp[j]);
}

}  // namespace mivu
