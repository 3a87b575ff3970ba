#pragma once

#include <cstddef>
#include <cstdint>

#include "picture/motion_vector.h"

// The kernels are templates over an instruction set `Isa`, and work down a block in strips of
// Isa::kWidth columns. An instruction set is a struct with:
//
//   Row                                   kWidth samples
//   load, load_current, store_current     a reference row at any address, a current row aligned
//   splat, average                        one sample in every column; (a + b + 1) >> 1
//   Sums, no_sums, sad, add, total        partial sums of absolute differences
//   store_block_sads, store_residual      the results for the kWidth / 8 blocks of a strip
//   finish                                empties the MMX state, if the set has used it
//
// All of it has internal linkage, or the linker might pick an SSE2 copy for an MMX processor.

namespace mivu {
namespace {

// Calls step(0) to step(count - 1) in straight-line code.
template <int count, class Step>
void unrolled(Step step) {
#pragma GCC unroll 16
  for (int i = 0; i < count; ++i) step(i);
}

// Calls step(x) with the first column of each strip.
template <class Isa, int width, class Step>
void for_each_strip(Step step) {
  unrolled<width / Isa::kWidth>([&](int strip) { step(strip * Isa::kWidth); });
}

// Each of these classes yields the rows of a strip from the top.

template <class Isa>
class CurrentRows {
 public:
  CurrentRows(const uint8_t* cur, ptrdiff_t stride) : cur_(cur), stride_(stride) {}

  typename Isa::Row next() {
    const auto row = Isa::load_current(cur_);
    cur_ += stride_;
    return row;
  }

 private:
  const uint8_t* cur_;
  ptrdiff_t stride_;
};

// Loads each reference row once. The diagonal is the average of two horizontal averages.
template <class Isa, HalfPel mode>
class PredictedRows {
 public:
  PredictedRows(const uint8_t* ref, ptrdiff_t stride) : ref_(ref), stride_(stride) {
    if constexpr (kVertical) above_ = next_reference_row();
  }

  typename Isa::Row next() {
    const auto row = next_reference_row();
    if constexpr (!kVertical) return row;
    const auto between = Isa::average(above_, row);
    above_ = row;
    return between;
  }

 private:
  static constexpr bool kHorizontal = mode == HalfPel::hx || mode == HalfPel::hxy;
  static constexpr bool kVertical = mode == HalfPel::hy || mode == HalfPel::hxy;

  typename Isa::Row next_reference_row() {
    auto row = Isa::load(ref_);
    if constexpr (kHorizontal) row = Isa::average(row, Isa::load(ref_ + 1));
    ref_ += stride_;
    return row;
  }

  const uint8_t* ref_;
  ptrdiff_t stride_;
  typename Isa::Row above_{};
};

template <class Isa, HalfPel mode_f, HalfPel mode_b>
class BiPredictedRows {
 public:
  BiPredictedRows(const uint8_t* fwd, const uint8_t* bwd, ptrdiff_t stride)
      : fwd_(fwd, stride), bwd_(bwd, stride) {}

  typename Isa::Row next() { return Isa::average(fwd_.next(), bwd_.next()); }

 private:
  PredictedRows<Isa, mode_f> fwd_;
  PredictedRows<Isa, mode_b> bwd_;
};

template <class Isa>
class FlatRows {
 public:
  explicit FlatRows(uint8_t sample) : row_(Isa::splat(sample)) {}

  typename Isa::Row next() const { return row_; }

 private:
  typename Isa::Row row_;
};

}  // namespace
}  // namespace mivu
