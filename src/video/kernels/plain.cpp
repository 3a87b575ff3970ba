/*
 * Copies planar 4:2:0 pictures plane by plane, and builds the C forms of the inverse transform
 * from an MMX transform followed by an MMX put or add.
 */
#include <cstddef>
#include <cstring>

#include "video/kernels/forms.h"

namespace mivu {
namespace {

void copy_plane(uint8_t* dst, size_t dst_stride, const uint8_t* src, size_t src_stride, int width,
                int height) {
  for (int row = 0; row < height; ++row) {
    std::memcpy(dst + row * dst_stride, src + row * src_stride, width);
  }
}

}  // namespace

void copy_planar420_c(uint8_t* y, uint8_t* cb, uint8_t* cr, const uint8_t* src, int height,
                      int src_width, int width, int stride) {
  // Widened before multiplying, so the product is not limited to int. The source holds luma, cr,
  // then cb: 720 by 480 puts cr at 345600 and cb at 432000.
  const size_t luma_size = static_cast<size_t>(height) * src_width;
  const uint8_t* src_cr = src + luma_size;
  const uint8_t* src_cb = src_cr + luma_size / 4;
  copy_plane(y, stride, src, src_width, width, height);
  copy_plane(cr, stride / 2, src_cr, src_width / 2, width / 2, height / 2);
  copy_plane(cb, stride / 2, src_cb, src_width / 2, width / 2, height / 2);
}

// The block is overwritten with its samples on the way.
void idct_put_c(Block8x8& block, uint8_t* dst, int stride) {
  idct_mmx(block);
  put_block8_mmx(dst, stride, block);
}

void idct_add_c(Block8x8& block, uint8_t* dst, int stride) {
  idct_mmx(block);
  add_block8_mmx(dst, stride, block);
}

}  // namespace mivu
