/*
 * Moves 8x8 blocks between rows of pixels and 16-bit values with MMX, four values at a time. The
 * inner helpers leave the MMX state in use, and each exported function empties it once, after its
 * last block. A 16x16 area is handled as four separate blocks in the order upper left, upper
 * right, lower left, lower right.
 */
#include <cstddef>

#include "video/kernels/forms.h"
#include "video/kernels/mmx_words.h"

namespace mivu {
namespace {

using Words = MmxWords;

// Does not empty the MMX state, so the caller must do so before any x87 code runs.
void get_block(const uint8_t* src, ptrdiff_t stride, Block8x8& block) {
#pragma GCC unroll 8
  for (int row = 0; row < kBlockSize; ++row) {
    int16_t* values = block.values + kBlockSize * row;
    const Words pixels = Words::load(src + row * stride);
    store(values, widen_low(pixels));
    store(values + 4, widen_high(pixels));
  }
}

void put_block(uint8_t* dst, ptrdiff_t stride, const Block8x8& block) {
#pragma GCC unroll 8
  for (int row = 0; row < kBlockSize; ++row) {
    const int16_t* values = block.values + kBlockSize * row;
    store(dst + row * stride, narrow(Words::load(values), Words::load(values + 4)));
  }
}

// Blocks 0 and 1 lie side by side and 2 and 3 lie eight rows below. With a stride of 720, block 3
// starts at 8 * (720 + 1) = 5768.
constexpr ptrdiff_t luma_block_offset(int block, ptrdiff_t stride) {
  return kBlockSize * (block / 2 * stride + block % 2);
}

}  // namespace

[[gnu::flatten]] void get_block8_mmx(const uint8_t* src, int stride, Block8x8& block) {
  get_block(src, stride, block);
  _mm_empty();
}

[[gnu::flatten]] void get_block16_mmx(const uint8_t* src, int stride,
                                      Block8x8 blocks[kLumaBlocks]) {
#pragma GCC unroll 4
  for (int i = 0; i < kLumaBlocks; ++i) {
    get_block(src + luma_block_offset(i, stride), stride, blocks[i]);
  }
  _mm_empty();
}

[[gnu::flatten]] void put_block8_mmx(uint8_t* dst, int stride, const Block8x8& block) {
  put_block(dst, stride, block);
  _mm_empty();
}

[[gnu::flatten]] void put_block16_mmx(uint8_t* dst, int stride,
                                      const Block8x8 blocks[kLumaBlocks]) {
#pragma GCC unroll 4
  for (int i = 0; i < kLumaBlocks; ++i) {
    put_block(dst + luma_block_offset(i, stride), stride, blocks[i]);
  }
  _mm_empty();
}

// The sum must saturate before it is narrowed: 255 plus a value of 32700 would wrap to a negative
// word and turn a bright pixel dark.
[[gnu::flatten]] void add_block8_mmx(uint8_t* dst, int stride, const Block8x8& block) {
#pragma GCC unroll 8
  for (ptrdiff_t row = 0; row < kBlockSize; ++row) {
    const int16_t* values = block.values + kBlockSize * row;
    const Words pixels = Words::load(dst + row * stride);
    store(dst + row * stride, narrow(add_saturated(widen_low(pixels), Words::load(values)),
                                     add_saturated(widen_high(pixels), Words::load(values + 4))));
  }
  _mm_empty();
}

}  // namespace mivu
