/*
 * Compares the colour conversion kernels of each runnable processor path with plain models of the
 * same arithmetic. kFormats pairs a kernel's slot with the function that gives one expected
 * sample. check fills a source with random bytes, runs the kernel between guarded buffers and
 * compares whole planes, including the bytes that must stay untouched. A second test holds the RGB
 * kernel to fixed colours, independently of the models.
 */
#include "blocks.h"
#include "support/guarded_buffer.h"

namespace mivu {
namespace {

constexpr uint8_t kUnwritten = 0xA5;

enum Plane { kY, kCb, kCr };

struct Frame {
  const uint8_t* bytes;
  int width, height;
};

// Luma takes one pixel, chroma the sum of two by two. The frame is stored bottom row first, so y =
// 0 reads the last row in memory.
template <int pixel_bytes>
int rgb_sample(const Frame& frame, Plane plane, int x, int y) {
  const int side = plane == kY ? 1 : 2;
  int b = 0, g = 0, r = 0;
  for (int i = 0; i < side * side; ++i) {
    const int row = frame.height - 1 - (side * y + i / 2), column = side * x + i % 2;
    const uint8_t* pixel = frame.bytes + (row * frame.width + column) * pixel_bytes;
    b += pixel[0], g += pixel[1], r += pixel[2];
  }
  if (plane == kY) return 16 + (66 * r + 129 * g + 25 * b) / 256;
  // The 10 bits are 8 for the scale of the factors and 2 for the four pixels. The shift rounds
  // down: red gives Cb = -38 * 1020 >> 10 = -38, hence 90, where a division would give 91.
  return 128 + ((plane == kCb ? 112 * b - 74 * g - 38 * r : 112 * r - 94 * g - 18 * b) >> 10);
}

template <int luma_at>
int packed_sample(const Frame& frame, Plane plane, int x, int y) {
  if (plane == kY) return frame.bytes[2 * (y * frame.width + x) + luma_at];
  // Four bytes hold two pixels, and y * width counts double here, so chroma comes from the even
  // rows only; the odd rows' chroma is ignored.
  return frame.bytes[4 * (y * frame.width + x) + (1 - luma_at) + (plane == kCr ? 2 : 0)];
}

int planar_sample(const Frame& frame, Plane plane, int x, int y) {
  if (plane == kY) return frame.bytes[y * frame.width + x];
  const int area = frame.width * frame.height;
  // Cr comes before Cb, each taking a quarter of the luma area.
  return frame.bytes[area + (plane == kCb ? area / 4 : 0) + y * (frame.width / 2) + x];
}

constexpr int kPlanar = 0;

struct Format {
  const char* name;
  // A pointer to member, so that one table serves the kernels of every path.
  VideoKernels::Convert VideoKernels::*slot;
  int pixel_bytes;  // or kPlanar
  int (*sample)(const Frame&, Plane, int x, int y);
};

constexpr Format kFormats[] = {
    {"rgb24", &VideoKernels::rgb24_to_420, 3, rgb_sample<3>},
    {"rgb32", &VideoKernels::rgb32_to_420, 4, rgb_sample<4>},
    {"planar", &VideoKernels::copy_planar420, kPlanar, planar_sample},
    {"uyvy", &VideoKernels::uyvy_to_420, 2, packed_sample<1>},
    {"yuy2", &VideoKernels::yuy2_to_420, 2, packed_sample<0>},
};

struct Geometry {
  // The source rows are src_width pixels apart, of which width are converted; stride is that of
  // the luma plane, and chroma uses half of it.
  int height, src_width, width, stride;
};

class ColourTest : public PathTest {
 protected:
  void check(const Format& format, const Geometry& g, Guard guard) {
    const bool planar = format.pixel_bytes == kPlanar;
    const int area = g.src_width * g.height;
    const GuardedBuffer host(planar ? area + area / 4 * 2 : area * format.pixel_bytes, guard);
    // About one call in four uses only 0 and 255, which drives the sums to their ends.
    const bool extremes = random_() % 4 == 0;
    for (uint8_t& byte : host.bytes()) byte = extremes ? random_() % 2 * 255 : random_() % 256;

    const size_t chroma_size = g.height / 2 * (g.stride / 2);
    const GuardedBuffer planes[] = {
        GuardedBuffer(g.height * g.stride, guard), {chroma_size, guard}, {chroma_size, guard}};
    for (const GuardedBuffer& plane : planes) std::fill_n(plane.data(), plane.size(), kUnwritten);

    (kernels_.*format.slot)(planes[kY].data(), planes[kCb].data(), planes[kCr].data(), host.data(),
                            g.height, g.src_width, g.width, g.stride);
    // MMX shares its registers with the x87 unit, so floating-point code after a kernel that left
    // them in use could go wrong.
    ASSERT_TRUE(mmx_state_is_empty());

    for (const Plane plane : {kY, kCb, kCr}) {
      const int shift = plane == kY ? 0 : 1;
      // An odd last row is converted only from planar frames. Of 5 rows, packed and RGB frames
      // give 4 of luma, and a height of 1 gives none, so the planes must stay unwritten.
      const int rows = (planar ? g.height : g.height & ~1) >> shift;
      std::vector<uint8_t> expected(planes[plane].size(), kUnwritten);
      for (int y = 0; y < rows; ++y) {
        for (int x = 0; x < g.width >> shift; ++x) {
          expected[y * (g.stride >> shift) + x] =
              format.sample({host.data(), g.src_width, g.height}, plane, x, y);
        }
      }
      const std::span<uint8_t> got = planes[plane].bytes();
      ASSERT_EQ(std::vector(got.begin(), got.end()), expected) << "plane " << plane;
    }
  }
};

TEST_P(ColourTest, ConvertsAnySizeAndTouchesNothingBeyondIt) {
  for (const Format& format : kFormats) {
    for (int width = 1; width <= 35; ++width) {
      // The second shape has source rows and a stride wider than the picture, and the others cover
      // a tight stride and a single row.
      const Geometry geometries[] = {
          {4, width, width, width}, {5, width + 3, width, 48}, {1, width, width, width + 1}};
      for (const Geometry& g : geometries) {
        SCOPED_TRACE(testing::Message() << format.name << ", " << width << " by " << g.height);
        // An ASSERT in check leaves only check, so the failure has to be passed on here.
        for (const Guard guard : kGuards) ASSERT_NO_FATAL_FAILURE(check(format, g, guard));
      }
    }
  }
}

TEST_P(ColourTest, GivesTheKnownColours) {
  using Triple = std::array<uint8_t, 3>;
  // The source bytes are in the order blue, green, red, so {0, 0, 255} is red.
  constexpr struct {
    Triple bgr, y_cb_cr;
  } kColours[] = {{{0, 0, 255}, {81, 90, 239}},
                  {{0, 255, 0}, {144, 54, 34}},
                  {{255, 0, 0}, {40, 239, 110}},
                  {{255, 255, 255}, {235, 128, 128}},
                  {{0, 0, 0}, {16, 128, 128}}};
  for (const auto& colour : kColours) {
    uint8_t frame[12], y[4], cb, cr;
    for (int i = 0; i < 12; ++i) frame[i] = colour.bgr[i % 3];
    kernels_.rgb24_to_420(y, &cb, &cr, frame, 2, 2, 2, 2);
    // Looks at the last of the four pixels, which all have the same colour.
    EXPECT_EQ((Triple{y[3], cb, cr}), colour.y_cb_cr);
  }
}

INSTANTIATE_TEST_SUITE_P(Paths, ColourTest, testing::ValuesIn(runnable_paths()),
                         testing::PrintToStringParamName());

}  // namespace
}  // namespace mivu
