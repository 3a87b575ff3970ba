/*
 * Declares the kernels for colour conversion, block access, transforms and quantisation, with one
 * function type for each group, so that the forms of a group share a signature. A definition must
 * spell the parameters out again, and one that differs in them becomes an overload, which leaves
 * callers of the declared form without a definition to link to. The suffix tells the forms apart,
 * but the C forms of the transforms and quantisers still run MMX code.
 */
#pragma once

#include <cstdint>

#include "picture/block.h"
#include "video/kernels/quant_matrices.h"

// The forms that fill the slots of VideoKernels, which gives their contracts.

namespace mivu {

using Converter = void(uint8_t* y, uint8_t* cb, uint8_t* cr, const uint8_t* src, int height,
                       int src_width, int width, int stride);
Converter rgb24_to_420_mmx, rgb32_to_420_mmx, copy_planar420_c, uyvy_to_420_mmx;
Converter yuy2_to_420_mmx, yuy2_to_420_sse;

using GetBlock8 = void(const uint8_t* src, int stride, Block8x8& block);
GetBlock8 get_block8_mmx, get_block8_sse2;

using GetBlock16 = void(const uint8_t* src, int stride, Block8x8 blocks[kLumaBlocks]);
GetBlock16 get_block16_mmx, get_block16_sse2;

using PutBlock8 = void(uint8_t* dst, int stride, const Block8x8& block);
PutBlock8 put_block8_mmx, put_block8_sse2, add_block8_mmx;

using PutBlock16 = void(uint8_t* dst, int stride, const Block8x8 blocks[kLumaBlocks]);
PutBlock16 put_block16_mmx, put_block16_sse2;

using Fdct = void(const Block8x8& source, Block8x8& destination);
Fdct fdct_mmx, fdct_sse2;

using Idct = void(Block8x8& block);
Idct idct_mmx, idct_sse2;

using IdctToPicture = void(Block8x8& block, uint8_t* dst, int stride);
IdctToPicture idct_put_c, idct_put_sse2, idct_add_c, idct_add_sse2;

// The plain quantisers divide by the matrix that they are given. They are on no path: they define
// the levels that the other forms come within one of.
using IntraMpeg1 = int(Block8x8& block, const QuantMatrix&, int dc_precision, int q);
// Returns kLevelOverflow if the magnitude of an AC level exceeds 255, otherwise 0. The block goes
// from samples to levels in place.
IntraMpeg1 fdct_quant_intra_mpeg1_c, fdct_quant_intra_mpeg1_mmx, fdct_quant_intra_mpeg1_sse,
    fdct_quant_intra_mpeg1_sse2;

using IntraMpeg2 = void(Block8x8& block, const QuantMatrix&, int dc_precision, int q);
IntraMpeg2 fdct_quant_intra_mpeg2_c, fdct_quant_intra_mpeg2_mmx, fdct_quant_intra_mpeg2_sse,
    fdct_quant_intra_mpeg2_sse2;

using NonIntraMpeg1 = int(const Block8x8& source, Block8x8& levels, const QuantMatrix&, int q);
// Returns the sum of the level magnitudes, or kLevelOverflow if one of them exceeds 255. Levels go
// to a block of their own, so the source samples survive.
NonIntraMpeg1 fdct_quant_non_intra_mpeg1_c, fdct_quant_non_intra_mpeg1_mmx,
    fdct_quant_non_intra_mpeg1_sse, fdct_quant_non_intra_mpeg1_sse2;

using NonIntraMpeg2 = int(Block8x8& block, const QuantMatrix&, int q);
NonIntraMpeg2 fdct_quant_non_intra_mpeg2_c, fdct_quant_non_intra_mpeg2_mmx,
    fdct_quant_non_intra_mpeg2_sse, fdct_quant_non_intra_mpeg2_sse2;

using IquantIntra = void(const Block8x8& levels, Block8x8& destination, int dc_precision,
                         const QuantMatrix&, int q);
IquantIntra iquant_intra_mmx, iquant_intra_sse2;

}  // namespace mivu
