/*
 * Moves blocks between pixels and 16-bit values with SSE2, a whole row of a block at a time. It
 * uses no MMX registers, so there is no state to empty. The pixels may lie at any address, but the
 * blocks must start on a 16-byte boundary.
 */
#include <cstddef>

#include "video/kernels/forms.h"
#include "video/kernels/sse2_words.h"

namespace mivu {

using Words = Sse2Words;

void get_block8_sse2(const uint8_t* src, int stride, Block8x8& block) {
#pragma GCC unroll 8
  for (ptrdiff_t row = 0; row < kBlockSize; ++row) {
    store(block.values + kBlockSize * row, load_pixels(src + row * stride));
  }
}

void get_block16_sse2(const uint8_t* src, int stride, Block8x8 blocks[kLumaBlocks]) {
#pragma GCC unroll 16
  // Each row of 16 pixels spans two neighbouring blocks. Row 11 goes to blocks 2 and 3, from value
  // 24 on, which is their row 3.
  for (ptrdiff_t row = 0; row < kMacroblockSize; ++row) {
    Block8x8* pair = blocks + row / kBlockSize * 2;
    const ptrdiff_t at = row % kBlockSize * kBlockSize;
    const __m128i pixels = _mm_loadu_si128(reinterpret_cast<const __m128i_u*>(src + row * stride));
    store(pair[0].values + at, {_mm_unpacklo_epi8(pixels, _mm_setzero_si128())});
    store(pair[1].values + at, {_mm_unpackhi_epi8(pixels, _mm_setzero_si128())});
  }
}

void put_block8_sse2(uint8_t* dst, int stride, const Block8x8& block) {
#pragma GCC unroll 8
  for (ptrdiff_t row = 0; row < kBlockSize; ++row) {
    store_pixels(dst + row * stride, Words::load(block.values + kBlockSize * row));
  }
}

void put_block16_sse2(uint8_t* dst, int stride, const Block8x8 blocks[kLumaBlocks]) {
#pragma GCC unroll 16
  for (ptrdiff_t row = 0; row < kMacroblockSize; ++row) {
    const Block8x8* pair = blocks + row / kBlockSize * 2;
    const ptrdiff_t at = row % kBlockSize * kBlockSize;
    const Words left = Words::load(pair[0].values + at), right = Words::load(pair[1].values + at);
    // One pack clamps both blocks' rows to 0..255 and joins them, left block first, into a single
    // 16-byte write.
    _mm_storeu_si128(reinterpret_cast<__m128i_u*>(dst + row * stride),
                     _mm_packus_epi16(left.bits, right.bits));
  }
}

}  // namespace mivu
