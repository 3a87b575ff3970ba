/*
 * Sets a bit target and a starting quantiser for each picture, at a constant or a variable rate. A
 * picture's complexity is its size times its mean quantiser; it is predicted from the picture's
 * activity through the learned ratio `k`, and divided by the target it gives the quantiser.
 * `update_vbv` comes first, because the GOP plan reads the delay and the start position that it
 * leaves. `init_picture_rate_control` then runs before the slices and
 * `update_picture_rate_control` after them, to feed the real size back into the model.
 */
#include "video/rate_control.h"

#include "video/activity.h"

namespace mivu {
namespace {

constexpr double kVbvTicksPerSecond = 90000;

// Truncates, and saturates where no stream makes sense any more.
int64_t whole(double value) {
  // Converting a double outside the range of int64_t is undefined, so the value is clamped first.
  // The limit leaves room for small multiples: 5 * 2^60 still fits in 63 bits.
  constexpr double kLimit = 0x1p60;
  return static_cast<int64_t>(std::clamp(value, -kLimit, kLimit));
}

// Unlike std::clamp it allows bounds that cross, and tests the lower one first.
template <class Value>
Value bounded(Value value, Value lower, Value upper) {
  // With bounds of 10 and 8, a value of 5 gives 10 and a value of 12 gives 8. `std::clamp` would
  // be undefined there.
  return value < lower ? lower : std::min(value, upper);
}

// A stream that ends inside a GOP may code a picture that the plan has no share for.
double divide(double bits, double shares) { return shares == 0 ? bits : bits / shares; }

template <class Value>
PerPictureType<Value> initial_complexities(int64_t bits_per_picture) {
  const auto bits = static_cast<Value>(bits_per_picture);
  return {.i = 40 * bits, .p = 16 * bits, .b = 8 * bits};
}

// The newest measurement weighs half and older ones fade by half each time: 100 followed by two
// measurements of 200 gives 150 and then 175.
void average_in(float& average, float measurement) { average = (measurement + average) / 2; }

// `k` is activity per unit of complexity, so that activity divided by `k` predicts the complexity
// of the next picture of this type. A complexity of zero gives infinity, which the clamp turns
// into `highest`.
void learn_activity_ratio(RateControlState& rate, PictureType type, int64_t complexity,
                          float lowest, float highest) {
  average_in(rate.k[type], std::clamp(rate.activity_sum / complexity, lowest, highest));
}

// ---- Constant rate

void init_cbr(RateControlState& rate) {
  constexpr int64_t kMaxVbvDelay = 0xFFFF;
  const VideoParams& params = rate.params;
  const double full_delay =
      kVbvTicksPerSecond / params.bit_rate * params.vbv_buffer_size * kVbvUnit;
  // The time that the buffer takes to fill at the bit rate, in 90 kHz ticks: 1835008 bits at 8
  // Mbit/s take 20643. The cap is the largest value of the 16-bit vbv_delay field.
  rate.cbr.vbv_full_delay = static_cast<int>(std::min(whole(full_delay), kMaxVbvDelay));
  rate.cbr.x = initial_complexities<float>(rate.bits_per_picture);
  // These averages cap the targets. At the start a P picture may take at most 3 * 1.5 = 4.5 times
  // the nominal size, and a B picture 2 * 0.7 = 1.4 times.
  rate.cbr.avg_p_size = static_cast<float>(1.5 * rate.bits_per_picture);
  rate.cbr.avg_b_size = static_cast<float>(0.7 * rate.bits_per_picture);
  rate.k = {.i = 1.0f, .p = 0.7f, .b = 1.0f};
}

double bits_per_tick(const VideoParams& params) { return params.bit_rate / kVbvTicksPerSecond; }

// The buffer is steered towards three quarters full, and starts there.
int resting_delay(const CbrState& cbr) { return 3 * cbr.vbv_full_delay / 4; }

// ISO/IEC 13818-2, C.9 to C.12
float display_period(const VideoParams& params) {
  double frames = 1;
  if (params.repeat_first_field) {
    // An interlaced frame with a repeated field lasts three fields, or 1.5 frames; in a
    // progressive sequence whole frames repeat. At 25 frames per second, 1.5 frames are 5400
    // ticks.
    frames = !params.progressive_sequence ? 1.5 : params.top_field_first ? 3 : 2;
  }
  return static_cast<float>(frames * kVbvTicksPerSecond / frame_rate(params.frame_rate_code));
}

void advance_decoding_time(CbrState& cbr, PictureType type, float period) {
  // While an anchor is decoded, the one before it is shown.
  const float picture_delay =
      type == PictureType::b ? period : std::exchange(cbr.next_anchor_delay, period);
  // Zero marks the first picture, which waits for the resting delay instead. The exchange above
  // has already stored that picture's period, so the next anchor still finds it.
  cbr.decoding_time += cbr.decoding_time == 0 ? resting_delay(cbr) : picture_delay;
}

// Writes zeros up to a whole byte, so 13 bits become 16. They follow the last picture, and are
// averaged in as part of its size.
void write_stuffing(RateControlState& rate, BitWriter& writer, int64_t bits) {
  bit_writer_fill(writer, 0, (bits + 7) & ~7);
  CbrState& cbr = rate.cbr;
  cbr.gop_bits_left -= bits;
  if (rate.last_type == PictureType::p) average_in(cbr.avg_p_size, rate.last_bits + bits);
  if (rate.last_type == PictureType::b) average_in(cbr.avg_b_size, rate.last_bits + bits);
}

void update_cbr_vbv(RateControlState& rate, PictureType type, BitWriter& writer,
                    uint32_t head_length) {
  constexpr int kStartCodeBits = 32;
  constexpr int kIntraHeaderBits = 1120;
  CbrState& cbr = rate.cbr;
  advance_decoding_time(cbr, type, display_period(rate.params));

  const double tick_bits = bits_per_tick(rate.params);
  // The delay is the time between the arrival of the last header bit and the decoding of the
  // picture. Bits arrive at a steady rate, so their count divided by `tick_bits` is their arrival
  // time.
  const auto delay_after = [&](uint32_t header_bits) {
    return whole(cbr.decoding_time - (bit_writer_bit_count(writer) + header_bits) / tick_bits);
  };
  int64_t delay =
      delay_after(type == PictureType::i ? kIntraHeaderBits + head_length : kStartCodeBits);
  // A long delay means a nearly full buffer, which a constant-rate channel would overflow. With a
  // full delay of 64000 the brim is 63000, and stuffing uses up the excess.
  const int brim = 63 * cbr.vbv_full_delay / 64;
  if (delay > brim) {
    write_stuffing(rate, writer, whole((delay - brim) * tick_bits));
    delay = delay_after(kStartCodeBits);
  }

  // Tests the delay before it is bounded below, so a true shortage is not hidden by `least_delay`.
  rate.underflow = delay < cbr.vbv_full_delay / 3;
  const int64_t least_delay = whole(rate.bits_per_picture / 2 / tick_bits);
  rate.vbv_delay = static_cast<int>(bounded<int64_t>(delay, least_delay, cbr.vbv_full_delay));
}

// A buffer above its resting level lets the GOP spend the excess, and one below it has to save. At
// 9 Mbit/s a tick is 100 bits, so a delay 1000 ticks above rest adds 100000 bits.
void plan_cbr_gop(RateControlState& rate, int64_t nominal_bits) {
  const double surplus = (rate.vbv_delay - resting_delay(rate.cbr)) * bits_per_tick(rate.params);
  rate.cbr.gop_bits_left = static_cast<float>(nominal_bits + surplus);
  rate.cbr.pictures_coded = 0;
}

// The P pictures at the start of a GOP have the most pictures depending on them.
double early_p_bonus(const RateControlState& rate) {
  const int distance = rate.params.reference_distance;
  // Open and closed starts of a GOP give the same ranks. With a distance of 3, the first P picture
  // follows one picture or three, and both round to rank 1; the second follows four or six, and
  // both give rank 2.
  const int64_t rank = (int64_t{rate.cbr.pictures_coded} + distance - 1) / distance;
  return rank == 1 ? 1.2 : rank == 2 ? 1.1 : 1.0;
}

double cbr_target(RateControlState& rate, PictureType type, float x_cur) {
  // How much coarser than the anchors B pictures are meant to be.
  constexpr double kBCoarseness = 1.8;
  CbrState& cbr = rate.cbr;
  const auto [x_i, x_p, x_b] = cbr.x;
  const double p_left = rate.p_left, b_left = rate.b_left, nominal = rate.bits_per_picture;
  // Overspending is forgiven down to a floor, which is also stored back. With 4 P and 10 B
  // pictures left, the budget is at least 2.8 + 4 = 6.8 nominal pictures.
  const auto least_budget = static_cast<float>(nominal * (0.7 * p_left + 0.4 * b_left));
  const double budget = cbr.gop_bits_left = std::max(cbr.gop_bits_left, least_budget);
  const double buffered = bits_per_tick(rate.params) * rate.vbv_delay;
  // How complex this picture looks beside the average of its type. The factors below let a scene
  // change raise the target, but only within limits.
  const double growth = x_cur / cbr.x[type];

  if (type == PictureType::i) {
    const double base = budget / (1 + p_left * x_p / x_i + b_left * x_b / (kBCoarseness * x_i));
    // The bounds can cross. With 1000000 bits buffered and a nominal size of 40000, the lower one
    // is 200000 and the upper one 160000.
    return bounded(base * std::clamp(1 + 0.7 * (growth - 1), 0.5, 1.3), 0.2 * buffered,
                   std::min(0.7 * buffered, 4 * nominal));
  }
  if (type == PictureType::p) {
    // `p_left` and `b_left` still include the current picture, since `charge_cbr` takes it off
    // only after coding.
    const double base = divide(budget, p_left + b_left * x_b / (kBCoarseness * x_p));
    return bounded(base * std::clamp(growth, 0.5, 1.4) * early_p_bonus(rate), 0.1 * buffered,
                   std::min(0.6 * buffered, 3.0 * cbr.avg_p_size));
  }
  const double base = divide(budget, b_left + kBCoarseness * p_left * x_p / x_b);
  return bounded(base * std::clamp(growth, 0.5, 1.2), 0.05 * buffered,
                 std::min(0.3 * buffered, 2.0 * cbr.avg_b_size));
}

void learn_cbr(RateControlState& rate, PictureType type, int64_t complexity) {
  average_in(rate.cbr.x[type], complexity);
  learn_activity_ratio(rate, type, complexity, 0.3f, 4.0f);
}

void charge_cbr(RateControlState& rate, PictureType type, int64_t bits) {
  if (type == PictureType::p) --rate.p_left;
  if (type == PictureType::b) --rate.b_left;
  rate.cbr.gop_bits_left -= bits;
  ++rate.cbr.pictures_coded;
}

// ---- Variable rate

constexpr int kComplexityUnit = 1024;

void init_vbr(RateControlState& rate) {
  const VideoParams& params = rate.params;
  const double pictures_per_second = frame_rate(params.frame_rate_code);
  // Replaces the value taken from `bit_rate`. `reaction` has been derived by then and keeps the
  // earlier one.
  rate.bits_per_picture = whole(params.average_rate / pictures_per_second);
  rate.vbr.peak_bits = whole(params.maximum_rate / pictures_per_second);
  rate.vbr.buffer_level = rate.vbr.buffer_size = int64_t{params.vbv_buffer_size} * kVbvUnit;
  rate.vbr.x = initial_complexities<int64_t>(rate.bits_per_picture);
  rate.k = {.i = 1.3f, .p = 1.1f, .b = 1.4f};
}

// Each GOP makes up for an eighth of the stream's distance from its average rate.
void plan_vbr_gop(RateControlState& rate, int64_t counter, int64_t nominal_bits) {
  const double headroom = static_cast<double>(rate.params.maximum_rate) / rate.params.average_rate;
  rate.vbr.gop_min = nominal_bits / 2;
  // With a maximum of 6 and an average of 4 Mbit/s the ceiling is 1.5 nominal GOPs. With 8 and 4
  // the headroom is 2, and the ceiling is 1.6.
  rate.vbr.gop_max = whole(nominal_bits * headroom * (headroom < 1.8 ? 1.0 : 0.8));
  // The bit position is cast to a signed type so that a stream above its average gives a negative
  // saving instead of wrapping.
  const int64_t saved =
      counter * rate.bits_per_picture - static_cast<int64_t>(rate.picture_start_bits);
  rate.vbr.gop_target = nominal_bits + std::clamp(saved, -nominal_bits, nominal_bits) / 8;
}

// A GOP that is more complex than the finished ones on average gets more bits.
double vbr_gop_budget(const RateControlState& rate, int64_t counter, double complexity) {
  const VbrState& vbr = rate.vbr;
  double budget = vbr.gop_target;
  // `finished` is also the number of GOPs in the total, so `complexity * finished / total`
  // compares this GOP with their mean. A GOP 1.5 times as complex gets 1.4 times the bits, and one
  // twice as complex is held at 1.67. The first GOP has nothing to be compared with.
  if (const int64_t finished = gop_index(rate.params, counter); finished > 0) {
    const double total = static_cast<double>(vbr.complexity_total) * kComplexityUnit;
    budget *= std::clamp(1 + 0.8 * (divide(complexity * finished, total) - 1), 0.6, 1.67);
  }
  return bounded<double>(budget, vbr.gop_min, vbr.gop_max);
}

double vbr_target(RateControlState& rate, PictureType type, int64_t counter, float x_cur) {
  constexpr double kBWeight = 2.0 / 3;
  const VbrState& vbr = rate.vbr;
  PerPictureType<double> x = {static_cast<double>(vbr.x.i), static_cast<double>(vbr.x.p),
                              static_cast<double>(vbr.x.b)};
  // The estimate for this picture replaces the learned value of its type, so a change of scene
  // already shows in the GOP's complexity.
  x[type] = x_cur;
  const double anchors = x.i + rate.p_left * x.p, b_pictures = rate.b_left * x.b;
  const double share =
      divide(type == PictureType::b ? kBWeight * x_cur : x_cur, anchors + kBWeight * b_pictures);
  const double target = vbr_gop_budget(rate, counter, anchors + b_pictures) * share;

  const int64_t nominal = rate.bits_per_picture, level = vbr.buffer_level;
  switch (type) {
    case PictureType::i:
      return bounded<double>(target, nominal, std::min(2 * level / 3, 5 * nominal));
    case PictureType::p:
      return bounded<double>(target, nominal / 4, std::min(5 * level / 8, 4 * nominal));
    default: return bounded<double>(target, nominal / 8, std::min(3 * level / 8, 2 * nominal));
  }
}

void learn_vbr(RateControlState& rate, PictureType type, int64_t complexity) {
  int64_t& x = rate.vbr.x[type];
  x = type == PictureType::i ? complexity : (x + complexity) / 2;
  learn_activity_ratio(rate, type, complexity, 0.1f, 5.0f);
}

void charge_vbr(RateControlState& rate, int64_t counter, int64_t bits, int64_t complexity) {
  const VideoParams& params = rate.params;
  VbrState& vbr = rate.vbr;
  vbr.gop_complexity += complexity;
  // True when the picture just coded was the last of its GOP. The sum is then rounded to units of
  // 1024, as `vbr_gop_budget` expects: 1600 counts as 2.
  if (starts_gop(params, counter + 1)) {
    // The first open GOP counts as if it had B pictures before its I picture, like the others.
    if (!params.closed_gop && counter < params.gop_length) vbr.gop_complexity += 2 * vbr.x.b;
    vbr.complexity_total += (vbr.gop_complexity + kComplexityUnit / 2) / kComplexityUnit;
    vbr.gop_complexity = 0;
  }
  // The buffer fills at the maximum rate and input stops when it is full, so bits that do not fit
  // are not saved up.
  vbr.buffer_level =
      std::clamp<int64_t>(vbr.buffer_level + vbr.peak_bits - bits, 0, vbr.buffer_size);
  rate.underflow = vbr.buffer_level < vbr.buffer_size / 3;
}

void init_rate_control(RateControlState& rate) {
  const VideoParams& params = rate.params;
  rate.bits_per_picture = whole(params.bit_rate / frame_rate(params.frame_rate_code) + 0.5);
  // Must come before `init_vbr`, which changes `bits_per_picture`. For 200000 bits it gives 19355.
  rate.reaction = static_cast<int>(rate.bits_per_picture * 3.0 / 31 + 0.5);
  params.vbr ? init_vbr(rate) : init_cbr(rate);
}

}  // namespace

// `mb_target_factor` is 2^21 divided by the number of macroblocks, rounded to nearest: 1350
// macroblocks give 1553.
RateControlState::RateControlState(const VideoParams& video_params)
    : params(video_params),
      macroblocks(picture_geometry(params).macroblocks()),
      non_linear(is_mpeg2(params.kind)),
      max_quantiser(non_linear ? kMaxNonLinearQuantiser : kMaxLinearQuantiser),
      mb_target_factor((macroblocks / 2 + (1 << 21)) / macroblocks) {
  init_rate_control(*this);
}

void update_vbv(RateControlState& rate, PictureType type, BitWriter& writer, uint32_t head_length) {
  if (!rate.params.vbr) update_cbr_vbv(rate, type, writer, head_length);
  // Read after any stuffing, so those zeros are not charged to the coming picture, but headers
  // written from here on are.
  rate.picture_start_bits = bit_writer_bit_count(writer);
}

void init_gop_rate_control(RateControlState& rate, int64_t counter, GopPictures pictures) {
  rate.p_left = pictures.p;
  rate.b_left = pictures.b;
  const int64_t nominal_bits = rate.bits_per_picture * (pictures.p + pictures.b + 1);
  rate.params.vbr ? plan_vbr_gop(rate, counter, nominal_bits) : plan_cbr_gop(rate, nominal_bits);
}

void init_picture_rate_control(RateControlState& rate, PictureType type, int64_t counter,
                               std::span<MacroblockInfo> info) {
  const bool vbr = rate.params.vbr;
  const int avg_activity = set_activity_offsets(picture_geometry(rate.params), info);
  // The floor keeps a flat picture from having an activity of zero, and with it a predicted
  // complexity of zero.
  rate.activity_sum = std::max(sum_picture_activity(info), vbr ? 5000.0f : 15000.0f);
  const float x_cur = rate.activity_sum / rate.k[type];
  const auto target = static_cast<float>(vbr ? vbr_target(rate, type, counter, x_cur)
                                             : cbr_target(rate, type, x_cur));
  rate.target = whole(target);

  // A target of zero, which an empty buffer can bring about, makes `divide` return the complexity
  // itself. That is far above the scale, so the clamp below picks the coarsest quantiser.
  int64_t q = whole(divide(x_cur, target) + 0.5);
  // A coarse quantiser shows most in a calm picture.
  constexpr int kCalmActivity = 2500, kCoarseQuantiser = 30, kCalmRelief = 4;
  if (!vbr && avg_activity < kCalmActivity && q > kCoarseQuantiser) q -= kCalmRelief;
  rate.q_start = static_cast<int>(std::clamp<int64_t>(q, kMinQuantiser, rate.max_quantiser));
  // The macroblock quantiser starts even, so 7 becomes 6. The minimum of 2 keeps it from reaching
  // zero.
  rate.mquant = rate.q_start & ~1;
  rate.q_sum = 0;
}

void update_picture_rate_control(RateControlState& rate, PictureType type, int64_t counter,
                                 uint64_t bit_count) {
  const auto bits = static_cast<int64_t>(bit_count - rate.picture_start_bits);
  // The mean is taken in floating point to keep its fraction: 200000 bits at a mean quantiser of
  // 7.5 give 1500000.
  const int64_t complexity = whole(bits * (static_cast<float>(rate.q_sum) / rate.macroblocks));
  rate.last_bits = bits;
  rate.last_type = type;

  // A B picture that only repeated a reference says nothing about its content, so nothing is
  // learned from it. This reads `underflow` before `charge_vbr` sets it anew for the next picture.
  const bool quantised = type != PictureType::b || !rate.underflow;
  if (rate.params.vbr) {
    if (quantised) learn_vbr(rate, type, complexity);
    charge_vbr(rate, counter, bits, complexity);
  } else {
    if (quantised) learn_cbr(rate, type, complexity);
    charge_cbr(rate, type, bits);
  }
}

}  // namespace mivu
