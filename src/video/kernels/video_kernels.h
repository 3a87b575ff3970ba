#pragma once

#include <cstdint>

#include "picture/block.h"
#include "platform/cpu.h"
#include "video/kernels/quant_matrices.h"

namespace mivu {

// What an MPEG-1 quantiser returns when a level exceeds 255.
inline constexpr int kLevelOverflow = -1;

// The pixel, transform and quantiser kernels of one processor path. `q` is a quantiser scale of 1
// to 112 and `dc_precision` is intra_dc_precision. The processor forms have kIntraMatrix and
// kNonIntraMatrix built in and do not read their matrix. Every kernel leaves the MMX state empty.
struct VideoKernels {
  // Converts the left `width` pixels of each row of a host frame of `src_width` by `height` pixels
  // into planes whose luma rows lie `stride` bytes apart.
  using Convert = void (*)(uint8_t* y, uint8_t* cb, uint8_t* cr, const uint8_t* src, int height,
                           int src_width, int width, int stride);

  Convert rgb24_to_420;
  Convert rgb32_to_420;
  Convert copy_planar420;
  Convert uyvy_to_420;
  Convert yuy2_to_420;

  void (*get_block8)(const uint8_t* src, int stride, Block8x8& block);
  void (*get_block16)(const uint8_t* src, int stride, Block8x8 blocks[kLumaBlocks]);
  void (*put_block8)(uint8_t* dst, int stride, const Block8x8& block);
  void (*put_block16)(uint8_t* dst, int stride, const Block8x8 blocks[kLumaBlocks]);

  void (*fdct)(const Block8x8& source, Block8x8& destination);
  void (*idct)(Block8x8& block);
  void (*idct_put)(Block8x8& block, uint8_t* dst, int stride);  // spoils the block
  void (*idct_add)(Block8x8& block, uint8_t* dst, int stride);  // spoils the block

  // The DC level comes out relative to mid-grey. The MPEG-1 form returns 0 or kLevelOverflow.
  int (*fdct_quant_intra_mpeg1)(Block8x8& block, const QuantMatrix&, int dc_precision, int q);
  void (*fdct_quant_intra_mpeg2)(Block8x8& block, const QuantMatrix&, int dc_precision, int q);

  // These return the sum of the absolute levels, or in the MPEG-1 form kLevelOverflow.
  int (*fdct_quant_non_intra_mpeg1)(const Block8x8& source, Block8x8& levels, const QuantMatrix&,
                                    int q);
  int (*fdct_quant_non_intra_mpeg2)(Block8x8& block, const QuantMatrix&, int q);

  void (*iquant_intra)(const Block8x8& levels, Block8x8& destination, int dc_precision,
                       const QuantMatrix&, int q);
};

const VideoKernels& video_kernels(ProcessorPath path);

}  // namespace mivu
