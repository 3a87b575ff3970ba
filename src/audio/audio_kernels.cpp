/*
 * Holds the plain forms of the encoder's heaviest loops and the table that sets them beside the
 * SSE forms. audio_kernels picks one set by processor path, and callers go through its pointers.
 * Windowing and matrixing follow each other on every block of samples, while the other three loops
 * serve the psychoacoustic model. What lasts between calls stays in the caller's arrays.
 */
#include "audio/audio_kernels.h"

#include <algorithm>
#include <cmath>

namespace mivu {
namespace {

void analysis_window_c(const int16_t* samples, AnalysisHistory& history, float* y) {
  const int offset = history.win_offset;
  for (int i = 0; i < kSubbands; ++i)
    history.x[offset + kSubbands - 1 - i] = samples[i] * kPcmScale;
  for (int k = 0; k < kPartialSums; ++k) {
    double sum = 0;
    for (int n = k; n < kAnalysisTaps; n += kPartialSums) {
      // The offset drops by 32 a block (0, 480, 448), so n = 0 is the newest sample. The mirror is
      // not written here, so a history cannot pass to the SSE form midway.
      sum += double{analysis_window_coeffs[n]} * history.x[(offset + n) & (kAnalysisTaps - 1)];
    }
    y[k] = static_cast<float>(sum);
  }
  history.win_offset = (offset - kSubbands) & (kAnalysisTaps - 1);
}

// The 64 columns of the full matrix are symmetric about column 16 and antisymmetric about
// column 48. Its rows i and 31 - i then differ only in the sign of every other term.
void analysis_matrix_c(const float* y, float* s, const FilterMatrix& m) {
  float u[kSubbands] = {y[16]};
  for (int n = 1; n <= 16; ++n) u[n] = y[16 + n] + y[16 - n];
  // y[48] is left out because its cosine is zero in every row.
  for (int n = 17; n < kSubbands; ++n) u[n] = y[16 + n] - y[80 - n];
  for (int i = kSubbands / 2 - 1; i >= 0; --i) {
    double even = 0, odd = 0;
    for (int k = 0; k < kSubbands; k += 2) {
      even += m[i][k] * u[k];
      odd += m[i][k + 1] * u[k + 1];
    }
    s[i] = static_cast<float>(even + odd);
    s[kSubbands - 1 - i] = static_cast<float>(even - odd);
  }
}

void window_psy_input(int16_t* save, const int16_t* samples, float* out, const float* window) {
  // Of 1056 samples the newest 480 stay and 576 join them. The window covers 1024, so the last 32
  // wait for the next call.
  int16_t* const kept_end = std::copy(save + kBlockAdvance, save + kPsySaveSize, save);
  std::copy_n(samples, kBlockAdvance, kept_end);
  for (int i = 0; i < kPsyBlockSize; ++i) out[i] = save[i] * window[i];
}

void psy_unpredictability_c(const float* r_prev, float* r_older, const float* energy, float* c) {
  for (int j = 0; j < kLines; ++j) {
    const float predicted = 2 * r_prev[j] - r_older[j];
    const float magnitude = std::sqrt(energy[j]);
    const float reach = magnitude + std::fabs(predicted);
    r_older[j] = magnitude;
    // Silence after silence would otherwise divide zero by zero.
    c[j] = reach == 0 ? 0 : std::fabs(magnitude - predicted) / reach;
  }
}

void psy_tonality_snr_c(float* cb, float* bc, float nmt, const float* tmn, const float* min_snr,
                        const float* cbval) {
  for (int j = 0; j < kPartitions; ++j) {
    // The clamp keeps the tonality between 1 (at 0.05) and 0 (at 0.5).
    const double x = std::clamp(cb[j], kTonalUnpredictability, kNoisyUnpredictability);
    const double tonality = -0.434294482 * std::log(x) - 0.301029996;  // -log10(2x)
    const auto snr = static_cast<float>(tonality * tmn[j] + (1 - tonality) * nmt);
    const float least = min_snr[static_cast<int>(cbval[j] + 0.5)];
    cb[j] = static_cast<float>(tonality);
    bc[j] = static_cast<float>(std::exp(-std::max(least, snr) * kLogPerDecibel));
  }
}

// The plain forms and the SSE forms.
constexpr AudioKernels g_audio_kernels[] = {
    {psy_tonality_snr_c, analysis_matrix_c, analysis_window_c, window_psy_input,
     psy_unpredictability_c},
    {psy_tonality_snr_sse, analysis_matrix_sse, analysis_window_sse, window_psy_input,
     psy_unpredictability_sse},
};

}  // namespace

const AudioKernels& audio_kernels(ProcessorPath path) {
  // The comparison serves as the index, so the plain set must come first.
  return g_audio_kernels[path >= ProcessorPath::sse];
}

}  // namespace mivu
