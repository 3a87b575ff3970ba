// Times a member of each family of motion kernels on each processor path, on samples in the cache.

#include "motion/kernels/motion_kernels.h"

#include <benchmark/benchmark.h>
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "support/processor_paths.h"

namespace mivu {
namespace {

constexpr int kWidth = 720;
// The middle of these three macroblock rows is the one measured. The rows above and below it keep
// references that reach a little further inside the plane.
constexpr int kHeight = 3 * kMacroblockSize;
constexpr int kFull = half_pel_mode({0, 0});
constexpr int kHx = half_pel_mode({1, 0});
constexpr int kHxHy = half_pel_mode({1, 0}, {0, 1});

struct Plane {
  Plane() {
    // One generator serves all the planes, so that the forward, backward and current samples
    // differ. A fresh one in each constructor would fill them alike.
    static std::minstd_rand random;
    for (uint8_t& sample : samples) sample = random() % 256;
  }

  uint8_t* at(int x) { return samples + kMacroblockSize * kWidth + x; }

  alignas(64) uint8_t samples[kWidth * kHeight];
};

// Each call takes the next macroblock of a row, and references at another alignment.
struct Macroblock {
  const uint8_t* plane;
  MotionVector position;
  const uint8_t* fwd;
  const uint8_t* bwd;
  uint8_t* cur;
  Block8x8 res[kLumaBlocks];
  uint32_t sad[kLumaBlocks];
};

template <class Call>
void add(const std::string& name, const MotionKernels& kernels, Call call) {
  // The benchmark runs after this function has returned and holds the kernel table by reference,
  // so the table must outlive the run. `call` is copied.
  benchmark::RegisterBenchmark(name.c_str(), [&kernels, call](benchmark::State& state) {
    // The first and last macroblocks of the row are left out, because references are shifted by up
    // to 7 samples, forward ones to the right and backward ones to the left.
    constexpr int kColumns = kWidth / kMacroblockSize - 2;
    static Plane fwd, bwd, cur;
    Macroblock m = {.plane = fwd.samples};
    // Each column counts as one iteration, so the reported time is that of one kernel call and not
    // of a whole row.
    while (state.KeepRunningBatch(kColumns)) {
      for (int column = 1; column <= kColumns; ++column) {
        const int x = column * kMacroblockSize;
        const int shift = column % 8;
        // Positions count half samples. With macroblocks of 16, column 9 has x = 144 and a shift
        // of 1, which gives {290, 32}, the very place `m.fwd` points to.
        m.position = {2 * (x + shift), 2 * kMacroblockSize};
        m.fwd = fwd.at(x + shift);
        m.bwd = bwd.at(x - shift);
        m.cur = cur.at(x);
        call(kernels, m);
      }
    }
  });
}

void add_path(const std::string& path, const MotionKernels& kernels) {
  add("activity16/" + path, kernels, [](auto& k, auto& m) { k.activity16(m.cur, kWidth); });
  add("sad16_full/" + path, kernels,
      [](auto& k, auto& m) { k.sad16[kFull](m.fwd, kWidth, m.cur, kWidth, kMacroblockSize); });
  add("bi_sad16_hx_hy/" + path, kernels, [](auto& k, auto& m) {
    k.bi_sad16[kHxHy](m.fwd, m.bwd, kWidth, m.cur, kWidth, kMacroblockSize);
  });
  add("refine_halfpel/" + path, kernels, [](auto& k, auto& m) {
    k.refine_halfpel(m.plane, m.cur, kWidth, kWidth, kHeight, m.position, UINT16_MAX, 0);
  });
  add("pred_err16_hx/" + path, kernels,
      [](auto& k, auto& m) { k.pred_err16[kHx](m.fwd, kWidth, m.cur, kWidth, m.res, m.sad); });
  add("pred_err8_hx/" + path, kernels,
      [](auto& k, auto& m) { k.pred_err8[kHx](m.fwd, kWidth, m.cur, kWidth, m.res[0]); });
  add("pred_err_store16_hx/" + path, kernels, [](auto& k, auto& m) {
    k.pred_err_store16[kHx](m.fwd, kWidth, m.cur, kWidth, m.res, m.sad);
  });
  add("pred_err_store8_hx/" + path, kernels,
      [](auto& k, auto& m) { k.pred_err_store8[kHx](m.fwd, kWidth, m.cur, kWidth, m.res[0]); });
  add("bi_pred_err16_hx_hy/" + path, kernels, [](auto& k, auto& m) {
    k.bi_pred_err16[kHxHy](m.fwd, kWidth, m.bwd, kWidth, m.cur, kWidth, m.res, m.sad);
  });
  add("bi_pred_err8_hx_hy/" + path, kernels, [](auto& k, auto& m) {
    k.bi_pred_err8[kHxHy](m.fwd, kWidth, m.bwd, kWidth, m.cur, kWidth, m.res[0]);
  });
}

}  // namespace
}  // namespace mivu

int main(int argc, char** argv) {
  for (const mivu::ProcessorPath path : mivu::runnable_paths()) {
    // The path ends the name of each benchmark, so that a filter can pick out one path as well as
    // one kernel.
    mivu::add_path(testing::PrintToString(path), mivu::motion_kernels(path));
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
}
