#pragma once

#include <algorithm>
#include <cstdint>
#include <span>

#include "picture/macroblock_info.h"
#include "stream/access_unit.h"
#include "stream/bit_writer.h"
#include "video/gop.h"
#include "video/quantiser_scale.h"
#include "video/video_params.h"

// Rate control gives each GOP a budget, shares that out among its pictures by their complexity
// (bits times quantiser), and steers each macroblock's quantiser towards the picture's target.

namespace mivu {

template <class Value>
struct PerPictureType {
  Value i;
  Value p;
  Value b;

  Value& operator[](PictureType type) {
    return type == PictureType::i ? i : type == PictureType::p ? p : b;
  }
};

// At a constant rate. Times are 90 kHz ticks.
struct CbrState {
  PerPictureType<float> x;  // complexities
  float gop_bits_left = 0;
  int pictures_coded = 0;  // in this GOP
  float avg_p_size = 0;    // bits, learnt only from pictures that needed stuffing
  float avg_b_size = 0;
  int vbv_full_delay = 0;  // the time that the bit rate takes to fill the decoder's buffer
  double decoding_time = 0;
  float next_anchor_delay = 0;
};

// At a variable rate. Sizes are bits.
struct VbrState {
  PerPictureType<int64_t> x;  // complexities
  int64_t buffer_size = 0;
  int64_t buffer_level = 0;
  int64_t peak_bits = 0;  // what the maximum rate brings in for each picture
  int64_t gop_target = 0;
  int64_t gop_min = 0;
  int64_t gop_max = 0;
  int64_t gop_complexity = 0;
  int64_t complexity_total = 0;  // of the finished GOPs, in units of 1024
};

struct RateControlState {
  explicit RateControlState(const VideoParams&);

  const VideoParams& params;
  const int macroblocks;
  const bool non_linear;  // the quantiser scale
  const int max_quantiser;
  const int mb_target_factor;  // 2^21 / macroblocks
  int64_t bits_per_picture;
  int reaction;  // the bits beyond plan that raise the quantiser by one

  CbrState cbr;
  VbrState vbr;
  PerPictureType<float> k;  // activity by complexity
  int p_left = 0;           // at a variable rate these two stay the GOP's counts
  int b_left = 0;
  PictureType last_type = PictureType::none;
  int64_t last_bits = 0;

  // The picture being coded.
  int vbv_delay = 0xFFFF;
  bool underflow = false;  // the decoder's buffer runs low, so B pictures must cost nothing
  uint64_t picture_start_bits = 0;
  float activity_sum = 0;
  int64_t target = 0;  // bits
  int q_start = 0;
  int mquant = 0;
  int q_sum = 0;
};

// The calls come in this order; the second only for I pictures. A `counter` is the picture's index
// in coding order.

// Advances the model of the decoder's buffer, and writes stuffing if that would overflow.
// `head_length` is the size of the headers that will be repeated before an I picture.
void update_vbv(RateControlState& rate, PictureType type, BitWriter& writer, uint32_t head_length);

void init_gop_rate_control(RateControlState& rate, int64_t counter, GopPictures pictures);

void init_picture_rate_control(RateControlState& rate, PictureType type, int64_t counter,
                               std::span<MacroblockInfo> info);

// The quantiser scale for the macroblock at `index`, when the stream has come to `bit_count`.
inline int compute_mb_quantiser(RateControlState& rate, int index, int quant_offset,
                                uint64_t bit_count) {
  constexpr int64_t kMaxFixedPointTarget = 900'000;
  constexpr int kMaxSwing = 8;
  const int64_t planned =
      rate.target > kMaxFixedPointTarget
          ? static_cast<int64_t>(static_cast<double>(index) / rate.macroblocks * rate.target)
          : (rate.target * index >> 10) * rate.mb_target_factor >> 11;
  const int64_t excess = static_cast<int64_t>(bit_count - rate.picture_start_bits) - planned;
  const int64_t max_excess = kMaxSwing * rate.reaction;
  const int d_start = rate.q_start * rate.reaction;
  const int fullness = d_start + static_cast<int>(std::clamp(excess, -max_excess, max_excess));
  const int q = (fullness + rate.reaction / 2) / rate.reaction + quant_offset;
  rate.mquant =
      nearest_quantiser_scale(rate.non_linear, std::clamp(q, kMinQuantiser, rate.max_quantiser));
  rate.q_sum += rate.mquant;
  return rate.mquant;
}

void update_picture_rate_control(RateControlState& rate, PictureType type, int64_t counter,
                                 uint64_t bit_count);

}  // namespace mivu
