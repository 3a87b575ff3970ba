#pragma once

#include <cstdint>

#include "motion/kernels/rows.h"
#include "picture/block.h"

namespace mivu {
namespace {

// The next `count` rows, added by halves: a single running sum would make the search wait longer.
template <class Isa, int count, class First, class Second>
typename Isa::Sums sad_of_rows(First& first, Second& second) {
  if constexpr (count == 1) {
    return Isa::sad(first.next(), second.next());
  } else {
    const auto upper = sad_of_rows<Isa, count / 2>(first, second);
    return Isa::add(upper, sad_of_rows<Isa, count - count / 2>(first, second));
  }
}

// The SAD between two blocks of 16 columns and `h` rows, a multiple of `step`. `first(x)` and
// `second(x)` give the rows of their strips at column x.
template <class Isa, int step, class First, class Second>
uint32_t sad_in_steps(First first, Second second, int h) {
  auto sums = Isa::no_sums();
  for_each_strip<Isa, kMacroblockSize>([&](int x) {
    auto a = first(x);
    auto b = second(x);
    for (int y = 0; y < h; y += step) sums = Isa::add(sums, sad_of_rows<Isa, step>(a, b));
  });
  return Isa::total(sums);
}

// Where a register holds a whole row, a macroblock is short enough to go without a loop.
template <class Isa, int step, class First, class Second>
uint32_t block_sad(First first, Second second, int h) {
  if constexpr (Isa::kWidth == kMacroblockSize) {
    if (h == kMacroblockSize) [[likely]] {
      return sad_in_steps<Isa, kMacroblockSize>(first, second, kMacroblockSize);
    }
  }
  return sad_in_steps<Isa, step>(first, second, h);
}

template <class Isa>
[[gnu::flatten]] uint32_t activity16(const uint8_t* blk, int stride) {
  const auto distance_from = [&](uint32_t level) {
    return block_sad<Isa, 1>(
        [&](int x) { return PredictedRows<Isa, HalfPel::full>(blk + x, stride); },
        [&](int) { return FlatRows<Isa>(static_cast<uint8_t>(level)); }, kMacroblockSize);
  };
  const uint32_t mean = distance_from(0) / (kMacroblockSize * kMacroblockSize);
  const uint32_t activity = distance_from(mean);
  Isa::finish();
  return activity;
}

template <class Isa, HalfPel mode>
[[gnu::flatten]] uint32_t sad16(const uint8_t* ref, int ref_stride, const uint8_t* cur,
                                int cur_stride, int h) {
  const uint32_t sad =
      block_sad<Isa, 2>([&](int x) { return PredictedRows<Isa, mode>(ref + x, ref_stride); },
                        [&](int x) { return CurrentRows<Isa>(cur + x, cur_stride); }, h);
  Isa::finish();
  return sad;
}

template <class Isa, HalfPel mode_f, HalfPel mode_b>
[[gnu::flatten]] uint32_t bi_sad16(const uint8_t* fwd, const uint8_t* bwd, int ref_stride,
                                   const uint8_t* cur, int cur_stride, int h) {
  const uint32_t sad = block_sad<Isa, 1>(
      [&](int x) { return BiPredictedRows<Isa, mode_f, mode_b>(fwd + x, bwd + x, ref_stride); },
      [&](int x) { return CurrentRows<Isa>(cur + x, cur_stride); }, h);
  Isa::finish();
  return sad;
}

}  // namespace
}  // namespace mivu
