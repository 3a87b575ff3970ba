#pragma once

#include <array>
#include <cstdint>

namespace mivu {

// MPEG-1 has the linear scale of even values. MPEG-2 pictures all use the non-linear one.
inline constexpr int kMinQuantiser = 2;
inline constexpr int kMaxLinearQuantiser = 62;
inline constexpr int kMaxNonLinearQuantiser = 112;

inline constexpr int kQuantiserCodeBits = 5;

// quantiser_scale by quantiser_scale_code (ISO/IEC 13818-2, Table 7-6).
inline constexpr std::array<uint8_t, 32> kNonLinearScale = {
    0,  1,  2,  3,  4,  5,  6,  7,  8,  10, 12, 14, 16, 18, 20,  22,
    24, 28, 32, 36, 40, 44, 48, 52, 56, 64, 72, 80, 88, 96, 104, 112};

// The code that stands in for any quantiser.
inline constexpr std::array<uint8_t, kMaxNonLinearQuantiser + 1> kNonLinearCode = {
    0,  1,  2,  3,  4,  5,  6,  7,  8,  8,  9,  9,  10, 10, 11, 11,  //
    12, 12, 13, 13, 14, 14, 15, 15, 16, 16, 16, 17, 17, 17, 18, 18,  //
    18, 18, 19, 19, 19, 19, 20, 20, 20, 20, 21, 21, 21, 21, 22, 22,  //
    22, 22, 23, 23, 23, 23, 24, 24, 24, 24, 24, 24, 24, 25, 25, 25,  //
    25, 25, 25, 25, 26, 26, 26, 26, 26, 26, 26, 26, 27, 27, 27, 27,  //
    27, 27, 27, 27, 28, 28, 28, 28, 28, 28, 28, 29, 29, 29, 29, 29,  //
    29, 29, 29, 29, 29, 30, 30, 30, 30, 30, 30, 30, 31, 31, 31, 31, 31};

constexpr int quantiser_scale_code(bool non_linear, int quantiser) {
  return non_linear ? kNonLinearCode[quantiser] : quantiser >> 1;
}

// The value of the scale that stands in for a quantiser.
constexpr int nearest_quantiser_scale(bool non_linear, int quantiser) {
  return non_linear ? kNonLinearScale[kNonLinearCode[quantiser]] : (quantiser + 1) & ~1;
}

}  // namespace mivu
