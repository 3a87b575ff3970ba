/*
 * Builds one table of kernels for each processor path at compile time and hands out the one asked
 * for. The tables are layered: the SSE table starts as a copy of the MMX one and the SSE2 table as
 * a copy of the SSE one, each replacing the entries that have a better form. An entry that a layer
 * does not name therefore falls through from the layer below.
 */
#include "video/kernels/video_kernels.h"

#include "video/kernels/forms.h"

namespace mivu {
namespace {

// The base layer must fill every entry, because a missing one would stay null in all the tables
// above it. Some entries are portable C forms.
constexpr VideoKernels kMmxKernels = {
    .rgb24_to_420 = rgb24_to_420_mmx,
    .rgb32_to_420 = rgb32_to_420_mmx,
    .copy_planar420 = copy_planar420_c,
    .uyvy_to_420 = uyvy_to_420_mmx,
    .yuy2_to_420 = yuy2_to_420_mmx,
    .get_block8 = get_block8_mmx,
    .get_block16 = get_block16_mmx,
    .put_block8 = put_block8_mmx,
    .put_block16 = put_block16_mmx,
    .fdct = fdct_mmx,
    .idct = idct_mmx,
    .idct_put = idct_put_c,
    .idct_add = idct_add_c,
    .fdct_quant_intra_mpeg1 = fdct_quant_intra_mpeg1_mmx,
    .fdct_quant_intra_mpeg2 = fdct_quant_intra_mpeg2_mmx,
    .fdct_quant_non_intra_mpeg1 = fdct_quant_non_intra_mpeg1_mmx,
    .fdct_quant_non_intra_mpeg2 = fdct_quant_non_intra_mpeg2_mmx,
    .iquant_intra = iquant_intra_mmx,
};

constexpr VideoKernels with_sse_forms(VideoKernels kernels) {
  kernels.yuy2_to_420 = yuy2_to_420_sse;
  kernels.fdct_quant_intra_mpeg1 = fdct_quant_intra_mpeg1_sse;
  kernels.fdct_quant_intra_mpeg2 = fdct_quant_intra_mpeg2_sse;
  kernels.fdct_quant_non_intra_mpeg1 = fdct_quant_non_intra_mpeg1_sse;
  kernels.fdct_quant_non_intra_mpeg2 = fdct_quant_non_intra_mpeg2_sse;
  return kernels;
}

// The colour converters are not replaced here, so the SSE2 path still runs `yuy2_to_420_sse` and
// the MMX forms of the other RGB and packed formats.
constexpr VideoKernels with_sse2_forms(VideoKernels kernels) {
  kernels.get_block8 = get_block8_sse2;
  kernels.get_block16 = get_block16_sse2;
  kernels.put_block8 = put_block8_sse2;
  kernels.put_block16 = put_block16_sse2;
  kernels.fdct = fdct_sse2;
  kernels.idct = idct_sse2;
  kernels.idct_put = idct_put_sse2;
  kernels.idct_add = idct_add_sse2;
  kernels.fdct_quant_intra_mpeg1 = fdct_quant_intra_mpeg1_sse2;
  kernels.fdct_quant_intra_mpeg2 = fdct_quant_intra_mpeg2_sse2;
  kernels.fdct_quant_non_intra_mpeg1 = fdct_quant_non_intra_mpeg1_sse2;
  kernels.fdct_quant_non_intra_mpeg2 = fdct_quant_non_intra_mpeg2_sse2;
  kernels.iquant_intra = iquant_intra_sse2;
  return kernels;
}

constexpr VideoKernels kSseKernels = with_sse_forms(kMmxKernels);
constexpr VideoKernels kSse2Kernels = with_sse2_forms(kSseKernels);

}  // namespace

// Any path other than `sse2` and `sse` gets the MMX table. The reference is to a constant with
// static storage, so it may be kept.
const VideoKernels& video_kernels(ProcessorPath path) {
  if (path == ProcessorPath::sse2) return kSse2Kernels;
  return path == ProcessorPath::sse ? kSseKernels : kMmxKernels;
}

}  // namespace mivu
