#pragma once

#include <climits>
#include <cstdint>

#include "motion/kernels/distance.h"
#include "motion/kernels/rows.h"
#include "picture/block.h"
#include "picture/motion_vector.h"

namespace mivu {
namespace {

// A half-pel position beside a full-pel one: back (left or up) or forth (right or down).
enum Direction { kBack = -1, kForth = 1 };

struct Candidate {
  int sad;
  int direction;
};

constexpr Candidate kNoCandidate = {INT_MAX, 0};

// Which neighbour wins is a toss-up that no branch predictor can learn, so the winner is picked by
// arithmetic, at half the cost. (std::min would be a copy shared between the instruction sets.)
constexpr int least(int a, int b) { return a < b ? a : b; }

// Whether the neighbour of a half-pel `coordinate` reads only samples within 0 to `size` - 1.
constexpr bool is_available(Direction direction, int coordinate, int size) {
  return direction == kBack ? coordinate > 0 : coordinate < 2 * (size - kMacroblockSize);
}

// The kernels that measure beside the macroblock at `ref`. `axis` is HalfPel::hx or HalfPel::hy.

template <class Isa, HalfPel axis, Direction direction>
Candidate hpel_sad16(const uint8_t* ref, const uint8_t* cur, int stride) {
  if constexpr (direction == kBack) ref -= axis == HalfPel::hx ? 1 : stride;
  return {static_cast<int>(sad16<Isa, axis>(ref, stride, cur, stride, kMacroblockSize)), direction};
}

// The running sums of both neighbours on an axis.
template <class Isa>
class NeighbourSums {
 public:
  using Row = typename Isa::Row;

  void add(Row back, Row forth, Row current) {
    back_ = Isa::add(back_, Isa::sad(back, current));
    forth_ = Isa::add(forth_, Isa::sad(forth, current));
  }

  Candidate better() const {
    const int back = static_cast<int>(Isa::total(back_));
    const int forth = static_cast<int>(Isa::total(forth_));
    Isa::finish();
    return {least(back, forth), kForth + (back < forth) * (kBack - kForth)};
  }

 private:
  typename Isa::Sums back_ = Isa::no_sums();
  typename Isa::Sums forth_ = Isa::no_sums();
};

template <class Isa>
[[gnu::flatten]] Candidate hpel_sad16_left_right(const uint8_t* ref, const uint8_t* cur,
                                                 int stride) {
  NeighbourSums<Isa> sums;
  for_each_strip<Isa, kMacroblockSize>([&](int x) {
    CurrentRows<Isa> current(cur + x, stride);
    const uint8_t* line = ref + x;
    unrolled<kMacroblockSize>([&](int) {
      const auto middle = Isa::load(line);
      sums.add(Isa::average(Isa::load(line - 1), middle), Isa::average(Isa::load(line + 1), middle),
               current.next());
      line += stride;
    });
  });
  return sums.better();
}

// What is the lower neighbour's row for one current row is the upper neighbour's for the next.
template <class Isa>
[[gnu::flatten]] Candidate hpel_sad16_up_down(const uint8_t* ref, const uint8_t* cur, int stride) {
  NeighbourSums<Isa> sums;
  for_each_strip<Isa, kMacroblockSize>([&](int x) {
    CurrentRows<Isa> current(cur + x, stride);
    PredictedRows<Isa, HalfPel::hy> between(ref + x - stride, stride);
    auto upper = between.next();
    unrolled<kMacroblockSize>([&](int) {
      const auto lower = between.next();
      sums.add(upper, lower, current.next());
      upper = lower;
    });
  });
  return sums.better();
}

struct AxisKernels {
  using Kernel = Candidate (*)(const uint8_t* ref, const uint8_t* cur, int stride);
  Kernel back;
  Kernel forth;
  Kernel both;
};

// The plan of SSE and SSE2: the better neighbour on one axis, then the better on the other.
template <const AxisKernels& x_axis, const AxisKernels& y_axis>
int refine_by_axes(const uint8_t* ref, const uint8_t* cur, int stride, int width, int height,
                   MotionVector& position, int best, int threshold) {
  if (best < threshold) return best;

  ref += (position.y >> 1) * stride + (position.x >> 1);
  const auto measure = [&](const AxisKernels& axis, int coordinate, int size) {
    const bool back = is_available(kBack, coordinate, size);
    const bool forth = is_available(kForth, coordinate, size);
    if (back && forth) return axis.both(ref, cur, stride);
    if (back) return axis.back(ref, cur, stride);
    return forth ? axis.forth(ref, cur, stride) : kNoCandidate;
  };

  Candidate horizontal = kNoCandidate;
  Candidate vertical = kNoCandidate;
  if (is_available(kBack, position.x, width) && is_available(kForth, position.x, width)) {
    vertical = measure(y_axis, position.y, height);
    if (vertical.sad >= threshold) horizontal = measure(x_axis, position.x, width);
  } else {
    horizontal = measure(x_axis, position.x, width);
    if (horizontal.sad >= threshold) vertical = measure(y_axis, position.y, height);
  }

  const bool move_x = horizontal.sad < least(best, vertical.sad);
  const bool move_y = !move_x & (vertical.sad < best);
  position.x += move_x * horizontal.direction;
  position.y += move_y * vertical.direction;
  return least(horizontal.sad, least(best, vertical.sad));
}

// The plan of MMX: one neighbour at a time, up, left, right and down.
template <auto sad16_hx, auto sad16_hy>
int refine_in_turn(const uint8_t* ref, const uint8_t* cur, int stride, int width, int height,
                   MotionVector& position, int best, int threshold) {
  const int x = position.x;
  const int y = position.y;
  const auto try_position = [&](auto sad16_form, MotionVector neighbour) {
    if (best < threshold) return;
    const uint8_t* block = ref + (neighbour.y >> 1) * stride + (neighbour.x >> 1);
    const int sad = static_cast<int>(sad16_form(block, stride, cur, stride, kMacroblockSize));
    if (sad < best) {
      best = sad;
      position = neighbour;
    }
  };
  if (is_available(kBack, y, height)) try_position(sad16_hy, {x, y - 1});
  if (is_available(kBack, x, width)) try_position(sad16_hx, {x - 1, y});
  if (is_available(kForth, x, width)) try_position(sad16_hx, {x + 1, y});
  if (is_available(kForth, y, height)) try_position(sad16_hy, {x, y + 1});
  return best;
}

}  // namespace
}  // namespace mivu
