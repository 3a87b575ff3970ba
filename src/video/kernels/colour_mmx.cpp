/*
 * Converts packed RGB and 4:2:2 pixels to planar 4:2:0 with MMX. The public functions pass a
 * struct to the shared convert_frame() template, and that struct states its pixel step, bytes per
 * pixel and row order and supplies convert(), which turns one step of two rows into luma and
 * chroma samples.
 */
#include <cstring>

#include "video/kernels/forms.h"
#include "video/kernels/row_pairs.h"

namespace mivu {
namespace {

using Words = MmxWords;

__m64 load_four_bytes(const uint8_t* source) {
  int32_t bytes;
  std::memcpy(&bytes, source, sizeof bytes);
  return _mm_cvtsi32_si64(bytes);
}

// Stores the first `count` lanes, as bytes.
template <int count>
void store_samples(uint8_t* destination, Words samples) {
  // The count may be at most 4, the bytes of this word. A smaller one leaves the samples to the
  // right untouched.
  const int32_t bytes = _mm_cvtsi64_si32(narrow(samples, samples).bits);
  std::memcpy(destination, &bytes, count);
}

// Four pixels.
struct Colours {
  Words red, green, blue;
};

// Memory holds blue, green, red. Interleaving the pixels twice gathers four blues and four greens
// in one register and four reds in another, whose upper half is ignored. For three-byte pixels the
// last load covers bytes 8 to 11, and shifting out byte 8 leaves the pixel at 9 to 11.
template <int pixel_bytes>
Colours load_colours(const uint8_t* pixels) {
  // The last pixel is read from its end, since the frame may stop there.
  const __m64 last = _mm_srli_si64(load_four_bytes(pixels + 4 * pixel_bytes - 4),  //
                                   8 * (4 - pixel_bytes));
  const __m64 first_two =
      _mm_unpacklo_pi8(load_four_bytes(pixels), load_four_bytes(pixels + pixel_bytes));
  const __m64 last_two = _mm_unpacklo_pi8(load_four_bytes(pixels + 2 * pixel_bytes), last);
  const Words blue_green{_mm_unpacklo_pi16(first_two, last_two)};
  const Words red{_mm_unpackhi_pi16(first_two, last_two)};
  return {widen_low(red), widen_high(blue_green), widen_low(blue_green)};
}

// The weights are those of ITU-R BT.601 for studio range, in units of 2^-8.
Words luma(const Colours& pixels) {
  // White gives 220 * 255 + 4096 = 60196, which needs all 16 bits, so the shift must be unsigned.
  // The result is 235, and black gives 16.
  return shift_unsigned(pixels.red * Words::splat(66) + pixels.green * Words::splat(129) +
                            pixels.blue * Words::splat(25) + Words::splat(16 << 8),
                        8);
}

// Two samples from the sums of two rows. The multiply-add joins neighbouring columns.
Words chroma(const Colours& sums, int16_t red, int16_t green, int16_t blue) {
  const auto weigh = [](Words x, int16_t weight) {
    return _mm_madd_pi16(x.bits, _mm_set1_pi16(weight));
  };
  const __m64 total = _mm_add_pi32(_mm_add_pi32(weigh(sums.red, red), weigh(sums.green, green)),
                                   weigh(sums.blue, blue));
  // The sum covers four pixels with weights in 2^-8, so the mean takes a shift of 2 + 8 = 10. The
  // three weights that Rgb passes for a sample add up to 0, so greys end at 128.
  const __m64 mean = _mm_srai_pi32(total, 10);
  return Words{_mm_packs_pi32(mean, mean)} + Words::splat(128);
}

template <int pixel_bytes>
struct Rgb {
  static constexpr int kStep = 4;
  static constexpr int kPixelBytes = pixel_bytes;
  static constexpr bool kBottomUp = true;

  static void convert(const RowPair& at) {
    const Colours upper = load_colours<pixel_bytes>(at.src[0]);
    store_samples<4>(at.y[0], luma(upper));
    const Colours lower = load_colours<pixel_bytes>(at.src[1]);
    store_samples<4>(at.y[1], luma(lower));
    const Colours sums = {upper.red + lower.red, upper.green + lower.green,
                          upper.blue + lower.blue};
    store_samples<2>(at.cb, chroma(sums, -38, -74, 112));
    store_samples<2>(at.cr, chroma(sums, 112, -94, -18));
  }
};

// The chroma of the lower row is dropped.
template <Words luma_bytes(Words), Words chroma_bytes(Words)>
struct Packed422 {
  static constexpr int kStep = 8;
  static constexpr int kPixelBytes = 2;
  static constexpr bool kBottomUp = false;

  static void convert(const RowPair& at) {
    for (int row = 0; row < 2; ++row) {
      const Words left = Words::load(at.src[row]), right = Words::load(at.src[row] + 8);
      store(at.y[row], narrow(luma_bytes(left), luma_bytes(right)));
      if (row == 0) {
        // Packing leaves Cb and Cr bytes alternating, and the two stores below pull them apart.
        const Words cb_cr = narrow(chroma_bytes(left), chroma_bytes(right));
        store_samples<4>(at.cb, low_bytes(cb_cr));
        store_samples<4>(at.cr, high_bytes(cb_cr));
      }
    }
  }
};

}  // namespace

void rgb24_to_420_mmx(uint8_t* y, uint8_t* cb, uint8_t* cr, const uint8_t* src, int height,
                      int src_width, int width, int stride) {
  convert_frame<Rgb<3>>(y, cb, cr, src, height, src_width, width, stride);
}

void rgb32_to_420_mmx(uint8_t* y, uint8_t* cb, uint8_t* cr, const uint8_t* src, int height,
                      int src_width, int width, int stride) {
  convert_frame<Rgb<4>>(y, cb, cr, src, height, src_width, width, stride);
}

void uyvy_to_420_mmx(uint8_t* y, uint8_t* cb, uint8_t* cr, const uint8_t* src, int height,
                     int src_width, int width, int stride) {
  // UYVY has chroma in the low byte of a pair and luma in the high one. YUY2 is the reverse, so
  // its arguments are swapped.
  convert_frame<Packed422<high_bytes, low_bytes>>(y, cb, cr, src, height, src_width, width, stride);
}

void yuy2_to_420_mmx(uint8_t* y, uint8_t* cb, uint8_t* cr, const uint8_t* src, int height,
                     int src_width, int width, int stride) {
  convert_frame<Packed422<low_bytes, high_bytes>>(y, cb, cr, src, height, src_width, width, stride);
}

}  // namespace mivu
