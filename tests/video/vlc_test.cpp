// Puts every code through the decoder, in pictures whose samples tell what it understood.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <random>

#include "support/video_decoder.h"
#include "video/block_vlc.h"
#include "video/headers.h"
#include "video/macroblock_vlc.h"
#include "video/quantiser_scale.h"
#include "video/scan.h"

namespace mivu {
namespace {

using enum PictureType;

// The value samples take when an intra macroblock sends no DC difference and no AC levels, so it
// is the zero that the tests measure from.
constexpr int kGrey = 128;
constexpr int kUsualQuantiser = 12;

class Codes : public testing::TestWithParam<MpegVersion> {
 protected:
  using MacroblockWriter = std::function<void(int column, int row)>;

  bool mpeg2() const { return GetParam() == MpegVersion::mpeg2; }

  // With weights of 16, a level is worth one quantiser.
  void start_sequence(int column_count, int row_count) {
    columns = column_count;
    rows = row_count;
    params.kind = mpeg2() ? StreamKind::mpeg2 : StreamKind::mpeg1;
    params.coded_size = {16 * columns, 16 * rows};
    params.aspect_ratio_information = params.frame_rate_code = params.bit_rate = 1;
    params.load_intra_quantiser_matrix = true;
    params.intra_matrix.fill(16);
    params.non_intra_matrix.fill(16);
    put_sequence_header(writer, params);
    if (mpeg2()) put_sequence_extension(writer, params);
  }

  // Each row is a slice of its own, so the DC and motion vector predictors start afresh at column
  // 0. put_macroblock may write nothing for a skipped macroblock, but the first and last of a row
  // must be coded, and the one after a gap must carry the larger increment.
  void put_picture(PictureType type, const MacroblockWriter& put_macroblock) {
    const PictureHeader header = {type, pictures++};
    put_picture_header(writer, params, header);
    if (mpeg2()) put_picture_coding_extension(writer, params, header);
    for (int row = 0; row < rows; ++row) {
      put_slice_header(writer, params, row, quantiser_scale_code(mpeg2(), kUsualQuantiser));
      bit_writer_make_room(writer, columns * kMaxBlockBits);
      for (int column = 0; column < columns; ++column) put_macroblock(column, row);
    }
  }

  // A q of 0 keeps the quantiser in force; another value sets the flag and sends its code. The
  // flag and the code must go together, or the decoder would read the bits that follow wrongly.
  void put_header(PictureType type, unsigned mb_type, int q = 0, int increment = 1) {
    put_mb_address_increment(writer, increment);
    put_mb_type(writer, type, mb_type | (q ? unsigned{kMbQuant} : 0));
    if (q) bit_writer_put_bits(writer, quantiser_scale_code(mpeg2(), q), kQuantiserCodeBits);
  }

  LevelMarks marks_of(const Block8x8& levels) const {
    return (mpeg2() ? mark_levels<kAlternateScan> : mark_levels<kZigzagScan>)(levels);
  }

  // Only the first block has AC levels; only that and the chroma blocks differ in DC.
  void put_intra_blocks(const Block8x8& first, int dc_diff = 0) {
    // The luma blocks share one predictor, so zero differences after the first block repeat its
    // DC. The chroma blocks have a predictor each, so both need dc_diff to reach the same level.
    for (int block = 0; block < kBlocksPerMacroblock; ++block) {
      if (block < kLumaBlocks) put_luma_dc_diff(writer, GetParam(), block == 0 ? dc_diff : 0);
      if (block >= kLumaBlocks) put_chroma_dc_diff(writer, GetParam(), dc_diff);
      const Block8x8 levels = block == 0 ? first : Block8x8{};
      put_intra_ac_coefs(writer, GetParam(), levels, marks_of(levels));
    }
  }

  void put_grey_picture() {
    put_picture(i, [&](int, int) {
      put_header(i, kMbIntra);
      put_intra_blocks({});
    });
  }

  void put_non_intra_block(const Block8x8& levels) {
    (mpeg2() ? put_block_coefs_b_mpeg2 : put_block_coefs_b_mpeg1)(writer, levels, marks_of(levels));
  }

  // One block follows for each bit set in the pattern. Its level of 10 stands at position 0, and
  // at quantiser 12 it comes to 10.5 * 12 = 126, or about 16 on every sample of the block.
  void put_brighter_macroblock(unsigned pattern, int increment = 1) {
    put_header(p, kMbPattern, 0, increment);
    put_coded_block_pattern(writer, pattern);
    for (int i = 0; i < std::popcount(pattern); ++i) put_non_intra_block({{10}});
  }

  std::vector<Image> decode() {
    put_sequence_end(writer);
    std::vector<Image> frames = decode_video(bit_writer_bytes(writer));
    // This does not stop the test, so callers fetch frames with at(), which throws if one is
    // missing.
    EXPECT_EQ(std::ssize(frames), pictures);
    return frames;
  }

  // Written out again with each picture, so a test may change a field such as intra_dc_precision
  // between pictures.
  VideoParams params;
  BitWriter writer;
  int columns = 0, rows = 0, pictures = 0;
};

INSTANTIATE_TEST_SUITE_P(BothVersions, Codes,
                         testing::Values(MpegVersion::mpeg1, MpegVersion::mpeg2));

// A coefficient of the first block of a macroblock.
double coefficient(const Plane& plane, int column, int row, int position) {
  // The orthonormal DCT basis, which undoes the decoder's inverse transform: a flat block 15.75
  // above grey gives 64 * 15.75 / 8 = 126 at position 0.
  const auto basis = [](int frequency, int x) {
    return frequency ? std::cos((2 * x + 1) * frequency * std::numbers::pi / 16) / 2
                     : std::sqrt(0.125);
  };
  double sum = 0;
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) {
      sum += (plane.at(16 * column + x, 16 * row + y) - kGrey) * basis(position % 8, x) *
             basis(position / 8, y);
    }
  }
  return sum;
}

// A row for each run and a column for each level, escapes included.
TEST_P(Codes, EveryRunAndLevel) {
  std::vector<int> levels;
  for (int level = 1; level <= 41; ++level) levels.insert(levels.end(), {level, -level});
  levels.insert(levels.end(), {127, -127, 128, -128, 255, -255});
  // Keeps samples from clipping. A coefficient moves a sample by less than a quarter of its value:
  // 41.5 * 12 = 498 stays under 125, and 255.5 * 2 = 511 under 128. At quantiser 12, level 255
  // would go far beyond.
  const auto quantiser = [](int level) { return std::abs(level) > 41 ? 2 : kUsualQuantiser; };
  const Scan& scan = mpeg2() ? kAlternateScan : kZigzagScan;
  const auto block_with = [&](int index, int level) {
    Block8x8 block = {};
    block.values[scan[index]] = level;
    return block;
  };

  start_sequence(levels.size(), kBlockArea);
  put_picture(i, [&](int column, int run) {
    put_header(i, kMbIntra, quantiser(levels[column]));
    // Index 0 is the DC, so a run of 0 ends at index 1. Row 63 has no index left and repeats row
    // 62.
    put_intra_blocks(block_with(std::min(run + 1, 63), levels[column]));
  });
  // The P picture predicts from this one, so its samples show nothing but its own coefficients.
  put_grey_picture();
  put_picture(p, [&](int column, int run) {
    put_header(p, kMbPattern, quantiser(levels[column]));
    put_coded_block_pattern(writer, 0b100000);
    put_non_intra_block(block_with(run, levels[column]));
  });

  const std::vector<Image> frames = decode();
  // Less than half the usual quantiser, so at 12 a level taken for its neighbour fails, while
  // rounding passes.
  constexpr double kRounding = 5.5;
  for (int run = 0; run < rows; ++run) {
    for (int column = 0; column < columns; ++column) {
      const int level = levels[column], q = quantiser(level);
      ASSERT_NEAR(coefficient(frames.at(0).y, column, run, scan[std::min(run + 1, 63)]), level * q,
                  kRounding)
          << "intra, run " << run << ", level " << level;
      // Non-intra levels are rebuilt half a step further from zero: level 1 at quantiser 12 gives
      // 18, where intra gives 12.
      ASSERT_NEAR(coefficient(frames.at(2).y, column, run, scan[run]),
                  (level + std::copysign(0.5, level)) * q, kRounding)
          << "non-intra, run " << run << ", level " << level;
    }
  }
}

// Each row goes to the bottom of the range, and then up and down by the ends of one size.
TEST_P(Codes, EveryDcSize) {
  const int precisions = mpeg2() ? 4 : 1;
  const auto dc_level = [](int precision, int column, int size) {
    // A size covers magnitudes from half of largest + 1 up to largest. Size 3 gives differences of
    // 7, -7, 4 and -4. The cap keeps levels in range: at precision 0, sizes above 8 repeat size 8,
    // which climbs from -128 to 127.
    const int bottom = -kGrey << precision, largest = (1 << std::min(size, 8 + precision)) - 1;
    return column == 1 ? bottom + largest : column == 3 ? bottom + (largest + 1) / 2 : bottom;
  };
  start_sequence(5, 12);
  for (int precision = 0; precision < precisions; ++precision) {
    params.intra_dc_precision = precision;
    put_picture(i, [&](int column, int size) {
      const int previous = column == 0 ? 0 : dc_level(precision, column - 1, size);
      put_header(i, kMbIntra);
      put_intra_blocks({}, dc_level(precision, column, size) - previous);
    });
  }

  const std::vector<Image> frames = decode();
  for (int precision = 0; precision < precisions; ++precision) {
    for (int place = 0; place < rows * columns; ++place) {
      const int size = place / columns, column = place % columns;
      const double meant = kGrey + std::ldexp(dc_level(precision, column, size), -precision);
      const Image& frame = frames.at(precision);
      // At precision 3 the top level is 1023, meaning 255.875, which a sample can only hold as
      // 255. That miss of 0.875 sets the tolerance.
      ASSERT_NEAR(frame.y.at(16 * column, 16 * size), meant, 0.9) << "size " << size;
      ASSERT_NEAR(frame.cr.at(8 * column, 8 * size), meant, 0.9) << "size " << size;
    }
  }
}

TEST_P(Codes, EveryPattern) {
  start_sequence(64, 1);
  put_grey_picture();
  put_picture(p, [&](int pattern, int) { put_brighter_macroblock(pattern); });

  const Image frame = decode().at(1);
  for (int pattern = 0; pattern < columns; ++pattern) {
    const int x = 16 * pattern;
    int seen = 0;
    for (const int sample : {frame.y.at(x, 0), frame.y.at(x + 8, 0), frame.y.at(x, 8),
                             frame.y.at(x + 8, 8), frame.cb.at(x / 2, 0), frame.cr.at(x / 2, 0)}) {
      // Blocks are taken in coding order, the first in the highest bit, so 0b100001 means the
      // first luma block and cr.
      seen = seen << 1 | (sample != kGrey);
    }
    EXPECT_EQ(seen, pattern);
  }
}

// Each row skips as many macroblocks as its number says, and then none.
TEST_P(Codes, EveryAddressIncrement) {
  start_sequence(71, 70);
  put_grey_picture();
  put_picture(p, [&](int column, int row) {
    // In row 3, column 0 is coded, 1 to 3 are skipped, and column 4 carries increment 4. The last
    // row reaches 70, in the last column.
    if (column == 0 || column > row) put_brighter_macroblock(32, column == row + 1 ? column : 1);
  });

  const Image frame = decode().at(1);
  for (int place = 0; place < rows * columns; ++place) {
    const int row = place / columns, column = place % columns;
    ASSERT_EQ(frame.y.at(16 * column, 16 * row) == kGrey, column > 0 && column <= row) << row;
  }
}

// From the leftmost vector to every other and back gives every difference, folded ones included.
TEST_P(Codes, EveryMotionDifference) {
  // Vectors count half samples, so -64 reaches 32 samples, just the two macroblocks of margin.
  constexpr int kMargin = 2, kLeast = -64;
  start_sequence(16 + 2 * kMargin, 16 + 2 * kMargin);
  const auto vector_at = [&](int column, int row) -> MotionVector {
    if (std::min({column, row, columns - 1 - column, rows - 1 - row}) < kMargin) return {};
    // Pairs of columns share a step from 0 to 127. The even one returns to the leftmost vector,
    // and the odd one moves right and up by the step. In a range of 128 values, a difference of
    // 100 folds to -28.
    const int step = ((row - kMargin) * 16 + column - kMargin) / 2;
    return column % 2 ? MotionVector{kLeast + step, -1 - kLeast - step}
                      : MotionVector{kLeast, -1 - kLeast};
  };
  std::minstd_rand random;
  put_picture(i, [&](int, int) {
    put_header(i, kMbIntra);
    Block8x8 texture;
    for (int16_t& level : texture.values) level = static_cast<int16_t>(random() % 9) - 4;
    put_intra_blocks(texture);
  });
  // Never reset between rows, though the decoder does so at each slice. The zero vectors in the
  // right margin bring it back to zero in time.
  MotionVector predictor;
  put_picture(p, [&](int column, int row) {
    put_header(p, kMbForward);
    put_motion_vector(writer, vector_at(column, row), predictor, FCode{});
  });

  const std::vector<Image> frames = decode();
  const Plane& reference = frames.at(0).y;
  Plane meant = reference;
  for (int y = 0; y < meant.height; ++y) {
    for (int x = 0; x < meant.width; ++x) {
      const auto [dx, dy] = vector_at(x / 16, y / 16);
      // The shift rounds down for negative vectors too: -63 gives -32 and a half sample to the
      // right. With no half sample, left and right coincide, and the average of four falls back to
      // two samples or one.
      const int left = x + (dx >> 1), right = left + (dx & 1);
      const int top = y + (dy >> 1), bottom = top + (dy & 1);
      meant.at(x, y) = (reference.at(left, top) + reference.at(right, top) +
                        reference.at(left, bottom) + reference.at(right, bottom) + 2) /
                       4;
    }
  }
  // The macroblocks carry no coefficients, so the prediction must match exactly.
  EXPECT_TRUE(frames.at(1).y.samples == meant.samples);
}

}  // namespace
}  // namespace mivu
