#include "audio/hartley.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <numbers>

namespace mivu {
namespace {

// Until the last radix-4 stage joins them, the samples 4n, 4n + 1, 4n + 2 and 4n + 3 go through
// four transforms that are alike. These run side by side, in vector registers where the target has
// them.
using Lanes = float __attribute__((vector_size(4 * sizeof(float))));
constexpr int kQuarter = kPsyBlockSize / 4;

constexpr float kMinLineEnergy = 0.0005f;

constexpr auto g_fht_bitrev = [] {
  std::array<uint8_t, kQuarter> reversed{};
  for (int i = 1; i < kQuarter; ++i) {
    reversed[i] = static_cast<uint8_t>((reversed[i / 2] + i % 2 * kQuarter) / 2);
  }
  return reversed;
}();

// The first eighth of a turn in steps of pi / 512, reached by rotating (c, s).
constexpr std::array<float, kQuarter / 2> rotation_table(double c, double s) {
  constexpr double kCosStep = 0.9999811752826011, kSinStep = 0.006135884649154475;
  std::array<float, kQuarter / 2> table{};
  for (float& entry : table) {
    entry = static_cast<float>(c);
    const double next_c = c * kCosStep - s * kSinStep;
    s = s * kCosStep + c * kSinStep;
    c = next_c;
  }
  return table;
}

constexpr auto g_fht_cos = rotation_table(1, 0);
constexpr auto g_fht_sin = rotation_table(0, -1);

// A stage joins four transforms of k1 values each. Values 0 and k1 / 2 need no general rotation.
template <int k1, class Value>
void edge_butterflies(Value* f) {
  constexpr int k2 = 2 * k1, k3 = 3 * k1;
  constexpr float kSqrt2 = std::numbers::sqrt2_v<float>;
  Value* const q = f + k1 / 2;
  const Value f0 = f[0] + f[k1], f1 = f[0] - f[k1], f2 = f[k2] + f[k3], f3 = f[k2] - f[k3];
  const Value g0 = q[0] + q[k1], g1 = q[0] - q[k1], g2 = kSqrt2 * q[k2], g3 = kSqrt2 * q[k3];
  f[0] = f0 + f2, f[k1] = f1 + f3, f[k2] = f0 - f2, f[k3] = f1 - f3;
  q[0] = g0 + g2, q[k1] = g1 + g3, q[k2] = g0 - g2, q[k3] = g1 - g3;
}

// The others go in pairs: value i from `rising`, and value k1 - i from `falling`.
template <int k1, class Value>
void rotating_butterflies(Value* __restrict rising, Value* __restrict falling) {
  constexpr int k2 = 2 * k1, k3 = 3 * k1;
  for (int i = 1; i < k1 / 2; ++i) {
    const float c1 = g_fht_cos[i * (kQuarter / k1)], s1 = g_fht_sin[i * (kQuarter / k1)];
    const float c2 = c1 * c1 - s1 * s1, s2 = 2 * s1 * c1;
    Value* const f = rising + i;
    Value* const q = falling - i;

    Value a = c2 * f[k1] + s2 * q[k1], b = s2 * f[k1] - c2 * q[k1];
    const Value f0 = f[0] + a, f1 = f[0] - a, g0 = q[0] + b, g1 = q[0] - b;
    a = c2 * f[k3] + s2 * q[k3], b = s2 * f[k3] - c2 * q[k3];
    const Value f2 = f[k2] + a, f3 = f[k2] - a, g2 = q[k2] + b, g3 = q[k2] - b;

    a = c1 * f2 + s1 * g3, b = s1 * f2 - c1 * g3;
    f[0] = f0 + a, f[k2] = f0 - a, q[k1] = g1 + b, q[k3] = g1 - b;
    a = s1 * g2 + c1 * f3, b = c1 * g2 - s1 * f3;
    q[0] = g0 + a, q[k2] = g0 - a, f[k1] = f1 + b, f[k3] = f1 - b;
  }
}

template <int k1, class Value, int size>
void radix4_stage(Value (&x)[size]) {
  for (int group = 0; group < size; group += 4 * k1) {
    edge_butterflies<k1>(x + group);
    rotating_butterflies<k1>(x + group, x + group + k1);
  }
}

// Takes the samples in bit-reversed order and transforms them in fours.
void first_pass(const float* samples, Lanes (&x)[kQuarter]) {
  for (int group = 0; group < kQuarter; group += 4) {
    Lanes in[4];
    for (int i = 0; i < 4; ++i) {
      std::memcpy(&in[i], samples + 4 * g_fht_bitrev[group + i], sizeof(Lanes));
    }
    const Lanes f0 = in[0] + in[1], f1 = in[0] - in[1], f2 = in[2] + in[3], f3 = in[2] - in[3];
    x[group] = f0 + f2, x[group + 1] = f1 + f3, x[group + 2] = f0 - f2, x[group + 3] = f1 - f3;
  }
}

// Lays the four transforms end to end, in bit-reversed order again.
void separate_lanes(const Lanes (&lanes)[kQuarter], float (&x)[kPsyBlockSize]) {
  for (int i = 0; i < kQuarter; ++i) {
    x[i] = lanes[i][0];
    x[i + kQuarter] = lanes[i][2];
    x[i + 2 * kQuarter] = lanes[i][1];
    x[i + 3 * kQuarter] = lanes[i][3];
  }
}

}  // namespace

void fft_1024(float (&x)[kPsyBlockSize]) {
  Lanes lanes[kQuarter];
  first_pass(x, lanes);
  radix4_stage<4>(lanes);
  radix4_stage<16>(lanes);
  radix4_stage<64>(lanes);
  separate_lanes(lanes, x);
  radix4_stage<kQuarter>(x);
}

void compute_fft_energy(float (&x)[kPsyBlockSize], float (&energy)[kLineRoom]) {
  constexpr int kLast = kLines - 1;
  fft_1024(x);
  energy[0] = x[0] * x[0];
  for (int k = 1; k < kLast; ++k) {
    const float mirrored = x[kPsyBlockSize - k];
    energy[k] = std::max((x[k] * x[k] + mirrored * mirrored) * 0.5f, kMinLineEnergy);
  }
  energy[kLast] = x[kLast] * x[kLast];
  std::fill(energy + kLines, energy + kLineRoom, 0.0f);
}

}  // namespace mivu
