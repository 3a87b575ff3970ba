#include <xmmintrin.h>

#include "video/kernels/forms.h"
#include "video/kernels/row_pairs.h"

namespace mivu {
namespace {

using Words = MmxWords;

// A prefetch cannot fault, so its address may lie beyond the frame, where no pointer may.
void prefetch_ahead(const uint8_t* src) {
  constexpr uintptr_t kDistance = 256;
  _mm_prefetch(reinterpret_cast<const char*>(reinterpret_cast<uintptr_t>(src) + kDistance),
               _MM_HINT_NTA);
}

Words even_lanes_first(Words x) { return {_mm_shuffle_pi16(x.bits, _MM_SHUFFLE(3, 1, 2, 0))}; }

// Stores the luma of eight pixels, and returns their four Cb bytes and then their four Cr bytes.
__m64 split_eight(const uint8_t* src, uint8_t* y) {
  const Words left = Words::load(src), right = Words::load(src + 8);
  store(y, narrow(low_bytes(left), low_bytes(right)));
  const Words pairs =
      narrow(even_lanes_first(high_bytes(left)), even_lanes_first(high_bytes(right)));
  return even_lanes_first(pairs).bits;
}

struct Yuy2 {
  static constexpr int kStep = 16;
  static constexpr int kPixelBytes = 2;
  static constexpr bool kBottomUp = false;

  static void convert(const RowPair& at) {
    for (int row = 0; row < 2; ++row) {
      prefetch_ahead(at.src[row]);
      const __m64 left = split_eight(at.src[row], at.y[row]);
      const __m64 right = split_eight(at.src[row] + 16, at.y[row] + 8);
      if (row == 0) {
        store(at.cb, {_mm_unpacklo_pi32(left, right)});
        store(at.cr, {_mm_unpackhi_pi32(left, right)});
      }
    }
  }
};

}  // namespace

void yuy2_to_420_sse(uint8_t* y, uint8_t* cb, uint8_t* cr, const uint8_t* src, int height,
                     int src_width, int width, int stride) {
  convert_frame<Yuy2>(y, cb, cr, src, height, src_width, width, stride);
}

}  // namespace mivu
