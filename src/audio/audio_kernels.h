#pragma once

#include <cstdint>

#include "audio/audio_frame.h"
#include "platform/cpu.h"

namespace mivu {

// ---- The filterbank (ISO/IEC 11172-3, C.1.3)

inline constexpr int kAnalysisTaps = 512;
inline constexpr int kPartialSums = 64;
inline constexpr float kPcmScale = 1.0f / 32768;

// ISO/IEC 11172-3, Table C.1.
alignas(16) extern const float analysis_window_coeffs[kAnalysisTaps];

// A channel's latest samples, as a ring that runs from the newest to the oldest. The SSE form keeps
// a mirror of the ring behind it, so that it never has to wrap.
struct AnalysisHistory {
  alignas(16) float x[2 * kAnalysisTaps] = {};
  int win_offset = 0;  // where the next block goes
};

// cos(k (2i + 1) pi / 64) in row i and column k. The upper subbands follow by symmetry.
using FilterMatrix = float[kSubbands / 2][kSubbands];

// ---- The psychoacoustic model (ISO/IEC 11172-3, D.2)

inline constexpr int kPsyBlockSize = 1024;
inline constexpr int kBlockAdvance = kSamplesPerFrame / 2;
inline constexpr int kPsySaveSize = 1056;
inline constexpr int kLines = kPsyBlockSize / 2 + 1;
inline constexpr int kPartitions = 63;

// Arrays of lines and of partitions are padded to whole groups of four.
inline constexpr int kLineRoom = (kLines + 3) / 4 * 4;
inline constexpr int kPartitionRoom = (kPartitions + 3) / 4 * 4;

// A partition counts as a pure tone and as pure noise at these unpredictabilities.
inline constexpr float kTonalUnpredictability = 0.05f;
inline constexpr float kNoisyUnpredictability = 0.5f;

inline constexpr double kLogPerDecibel = 0.2302585093;  // ln(10) / 10

// The heaviest loops of the encoder, in the form for one kind of processor. Every array of floats
// is 16-byte aligned.
struct AudioKernels {
  // Replaces each partition's unpredictability `cb` by its tonality, and gives the noise that it
  // may hold as a power ratio `bc`. `nmt`, `tmn` and `min_snr` are in dB, the last one by bark.
  // The two forms have formulas of their own, and so give different streams.
  using TonalitySnr = void(float* cb, float* bc, float nmt, const float* tmn, const float* min_snr,
                           const float* cbval);

  // Turns the partial sums into one sample of every subband.
  using Matrix = void(const float* y, float* s, const FilterMatrix& m);

  // Takes a block of kSubbands samples into the history and forms its partial sums.
  using Window = void(const int16_t* samples, AnalysisHistory& history, float* y);

  // Moves `save` on by kBlockAdvance samples and windows its oldest kPsyBlockSize.
  using PsyInput = void(int16_t* save, const int16_t* samples, float* out, const float* window);

  // How far each line's magnitude is from what the two blocks before it predict, 0 to 1. The new
  // magnitudes replace `r_older`.
  using Unpredictability = void(const float* r_prev, float* r_older, const float* energy, float* c);

  TonalitySnr* psy_tonality_snr;
  Matrix* analysis_matrix;
  Window* analysis_window;
  PsyInput* psy_input;
  Unpredictability* psy_unpredictability;
};

AudioKernels::TonalitySnr psy_tonality_snr_sse;
AudioKernels::Matrix analysis_matrix_sse;
AudioKernels::Window analysis_window_sse;
AudioKernels::Unpredictability psy_unpredictability_sse;

const AudioKernels& audio_kernels(ProcessorPath path);

}  // namespace mivu
