// Times the video kernels on each processor path: a block in the cache, or a whole frame.

#include "video/kernels/video_kernels.h"

#include <benchmark/benchmark.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/processor_paths.h"

namespace mivu {
namespace {

constexpr int kWidth = 720;
constexpr int kHeight = 480;
constexpr int kScale = 8;

// Each call takes the next place of a macroblock row. No kernel's time depends on its values, so
// those that work in place are left to feed on their own results.
struct Place {
  uint8_t* pixels;
  Block8x8* blocks;
};

template <class Call>
void add(const std::string& name, const VideoKernels& kernels, Call call) {
  benchmark::RegisterBenchmark(name.c_str(), [&kernels, call](benchmark::State& state) {
    constexpr int kColumns = 16;
    // One macroblock row at the stride of a real frame. The 16 places take up 256 of its 720
    // samples.
    alignas(64) uint8_t pixels[kMacroblockSize * kWidth] = {};
    // Each column has blocks of its own, so a kernel that works in place feeds on its results only
    // when the row comes round again.
    Block8x8 blocks[kColumns][kLumaBlocks] = {};
    while (state.KeepRunningBatch(kColumns)) {
      for (int column = 0; column < kColumns; ++column) {
        call(kernels, Place{pixels + column * kMacroblockSize, blocks[column]});
      }
    }
  });
}

// Converters are timed apart from the other kernels because one call handles a whole frame, too
// long for the row of places above. The function pointer is captured by value.
void add_converter(const std::string& name, VideoKernels::Convert convert) {
  benchmark::RegisterBenchmark(name.c_str(), [convert](benchmark::State& state) {
    constexpr int kArea = kWidth * kHeight;
    // Four bytes a pixel are enough for each format timed here: RGB24 takes 3, YUY2 takes 2 and
    // planar 4:2:0 takes one and a half.
    const std::vector<uint8_t> frame(4 * kArea, 100);
    // Each chroma plane has half the width and half the height, hence a quarter of the samples:
    // 86,400 against 345,600.
    std::vector<uint8_t> y(kArea), cb(kArea / 4), cr(kArea / 4);
    for (auto _ : state) {
      convert(y.data(), cb.data(), cr.data(), frame.data(), kHeight, kWidth, kWidth, kWidth);
    }
  })->Unit(benchmark::kMicrosecond);
}

void add_path(const std::string& path, const VideoKernels& kernels) {
  add("get_block16/" + path, kernels,
      [](auto& k, Place at) { k.get_block16(at.pixels, kWidth, at.blocks); });
  add("put_block16/" + path, kernels,
      [](auto& k, Place at) { k.put_block16(at.pixels, kWidth, at.blocks); });
  // This kernel is given two separate blocks, while `idct` below gets a single one and works in
  // place.
  add("fdct/" + path, kernels, [](auto& k, Place at) { k.fdct(at.blocks[0], at.blocks[1]); });
  add("idct/" + path, kernels, [](auto& k, Place at) { k.idct(*at.blocks); });
  add("idct_add/" + path, kernels,
      [](auto& k, Place at) { k.idct_add(*at.blocks, at.pixels, kWidth); });
  add("fdct_quant_intra_mpeg2/" + path, kernels,
      [](auto& k, Place at) { k.fdct_quant_intra_mpeg2(*at.blocks, kIntraMatrix, 0, kScale); });
  add("fdct_quant_non_intra_mpeg2/" + path, kernels,
      [](auto& k, Place at) { k.fdct_quant_non_intra_mpeg2(*at.blocks, kNonIntraMatrix, kScale); });
  add("iquant_intra/" + path, kernels, [](auto& k, Place at) {
    k.iquant_intra(at.blocks[0], at.blocks[1], 0, kIntraMatrix, kScale);
  });
  add_converter("rgb24_to_420/" + path, kernels.rgb24_to_420);
  add_converter("copy_planar420/" + path, kernels.copy_planar420);
  add_converter("yuy2_to_420/" + path, kernels.yuy2_to_420);
}

}  // namespace
}  // namespace mivu

int main(int argc, char** argv) {
  for (const mivu::ProcessorPath path : mivu::runnable_paths()) {
    mivu::add_path(testing::PrintToString(path), mivu::video_kernels(path));
  }
  // The benchmarks are registered by now, and none has run. The command line read here decides
  // which of them the next call runs.
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
}
