/*
 * Writes the coefficients of 8x8 blocks as variable-length codes for MPEG-1 and MPEG-2. Two
 * tables, built at compile time, map a run of zeros and a level to a code with its sign bit; pairs
 * without a code are escaped. One loop walks the marked scan positions for every kind of block and
 * ends with the end-of-block code. P blocks hook into that loop to replace each level by its
 * reconstructed coefficient, while intra blocks leave their DC to separate functions.
 */
#include "video/block_vlc.h"

#include <bit>
#include <cstdio>

#include "platform/messages.h"
#include "video/macroblock_vlc.h"

namespace mivu {
namespace {

using enum MpegVersion;

// Stands for the run of 0 before a non-intra block's DC level, whose 1 has a shorter code.
constexpr int kDcRun = kBlockArea;

// The codes with their sign bits, by level and run.
struct RunLevelTable {
  // Where the table's own codes have a gap, the code of table zero is taken. If that is missing
  // too, the entry keeps length 0, which put_run_level takes as the signal to escape.
  constexpr RunLevelTable(const RunLevelCodes& own_codes, Vlc end) : end_of_block(end) {
    for (int i = 0; i < kCodedLevels; ++i) {
      for (int run = 0; run < kCodedRuns; ++run) {
        add(run, i + 1, own_codes[run][i].length ? own_codes[run][i] : kTableZeroCodes[run][i]);
      }
      // The extra column repeats the codes for run 0, except that level 1 gets its short form.
      add(kDcRun, i + 1, i == 0 ? kFirstCoefficientOne : kTableZeroCodes[0][i]);
    }
  }

  constexpr void add(int run, int magnitude, const Vlc& vlc) {
    if (vlc.length == 0) return;
    // The middle row stands for level 0, with positive levels above it and negative ones below.
    // The sign is the last bit, 1 for negative.
    codes[kCodedLevels + magnitude][run] = {vlc.code << 1, vlc.length + 1};
    codes[kCodedLevels - magnitude][run] = {vlc.code << 1 | 1, vlc.length + 1};
  }

  Vlc find(size_t run, int level) const {
    // A level under -kCodedLevels wraps to a huge row, so the one comparison below rejects levels
    // too large in either direction. The run is not checked and must not exceed kDcRun.
    const unsigned row = kCodedLevels + level;
    return row < std::size(codes) ? codes[row][run] : Vlc();
  }

  Vlc codes[2 * kCodedLevels + 1][kDcRun + 1];
  Vlc end_of_block;
};

constexpr RunLevelTable kTableZero(kTableZeroCodes, kTableZeroEndOfBlock);
constexpr RunLevelTable kTableOne(kTableOneCodes, kTableOneEndOfBlock);

// After the escape code come six bits of run and then the level: 12 bits in MPEG-2, 8 or 16 in
// MPEG-1. There 200 is written as 0x00 0xC8 and -200 as 0x80 0x38.
template <MpegVersion version>
void put_escape(BitCursor& out, int run, int level) {
  bit_writer_put_code(out, kCoefficientEscape.code << 6 | run, kCoefficientEscape.length + 6);
  if constexpr (version == mpeg2) {
    bit_writer_put_bits(out, level, 12);
  } else {
    // ISO/IEC 11172-2, Table B.5g
    if (std::abs(level) > 127) bit_writer_put_code(out, level < 0 ? 0x80 : 0x00, 8);
    bit_writer_put_bits(out, level, 8);
  }
}

template <MpegVersion version>
void put_run_level(BitCursor& out, const RunLevelTable& table, size_t run, int level, bool is_dc) {
  const Vlc vlc = table.find(is_dc ? kDcRun : run, level);
  if (vlc.length == 0) [[unlikely]] {
    put_escape<version>(out, run, level);
  } else {
    put_vlc(out, vlc);
  }
}

void put_dc_diff(BitCursor& out, MpegVersion version, const DcSizeCodes& size_codes, int diff) {
  const int size = std::bit_width(static_cast<unsigned>(std::abs(diff)));
  // A value out of range is reported but still coded as long as the table has its size. Beyond the
  // table nothing is written.
  if (size > (version == mpeg2 ? 11 : 8)) [[unlikely]] {
    char text[48];
    std::snprintf(text, sizeof text, "DC value out of range (%d)\n", diff);
    error_box(text);
    if (size >= std::ssize(size_codes)) return;
  }
  const Vlc vlc = size_codes[size];
  // A negative difference is lowered by 1 before its low bits are taken, so its first bit is 0
  // where a positive one has 1. Both 5 and -5 have size 3; 5 gives 101 and -5 gives 010.
  const int differential = (diff - (diff < 0)) & ((1 << size) - 1);
  bit_writer_put_code(out, vlc.code << size | differential, vlc.length + size);
}

// Calls `coded(position, level)` for each level that it writes. `next` is the scan index at which
// the first run begins.
template <MpegVersion version, class Visitor>
[[gnu::flatten]] void put_levels(BitCursor& writer, const RunLevelTable& table,
                                 const Block8x8& levels, LevelMarks marks, size_t next,
                                 Visitor coded) {
  // The caller's cursor stays where it was until the end, so `coded` must not write through it.
  BitCursor out = writer;
  // Each round handles the lowest mark and then clears it. Marks at scan indexes 0 and 3, with
  // `next` at 0, give runs of 0 and 2.
  for (; marks != 0; marks &= marks - 1) {
    const size_t index = std::countr_zero(marks);
    const int position = kScan<version>[index], level = levels.values[position];
    put_run_level<version>(out, table, index - next, level, index == 0);
    coded(position, level);
    next = index + 1;
  }
  put_vlc(out, table.end_of_block);
  writer = out;
}

template <MpegVersion version>
void put_intra_block(BitCursor& writer, const Block8x8& levels, LevelMarks marks) {
  constexpr LevelMarks kDc = 1;
  // The DC mark is removed and the first run starts at index 1, because the DC level is written by
  // put_luma_dc_diff or put_chroma_dc_diff. This also keeps the special DC column out of use.
  put_levels<version>(writer, version == mpeg2 ? kTableOne : kTableZero, levels, marks & ~kDc, 1,
                      [](int, int) {});
}

template <MpegVersion version>
void put_b_block(BitCursor& writer, const Block8x8& levels, LevelMarks marks) {
  put_levels<version>(writer, kTableZero, levels, marks, 0, [](int, int) {});
}

// Of a level that is not 0, without a branch.
int sign_of(int level) { return level >> 31 | 1; }

template <MpegVersion version>
void put_p_block(BitCursor& writer, Block8x8& block, LevelMarks marks, const QuantMatrix& matrix,
                 int q) {
  // Its parity decides the mismatch control below: an even sum, such as 14, flips the lowest bit
  // of the last coefficient.
  int sum = 0;
  put_levels<version>(writer, kTableZero, block, marks, 0, [&](int position, int level) {
    // ISO/IEC 13818-2, 7.4.2.3
    const int coefficient = (2 * level + sign_of(level)) * matrix[position] * q / 32;
    // Overwriting is possible here because put_levels has already written this level and does not
    // read it again.
    block.values[position] = static_cast<int16_t>(coefficient);
    sum += coefficient;
  });
  // Mismatch control (ISO/IEC 13818-2, 7.4.4)
  if constexpr (version == mpeg2) block.values[kBlockArea - 1] ^= ~sum & 1;
}

}  // namespace

void put_luma_dc_diff(BitCursor& writer, MpegVersion version, int diff) {
  put_dc_diff(writer, version, kLumaDcSizeCodes, diff);
}

void put_chroma_dc_diff(BitCursor& writer, MpegVersion version, int diff) {
  put_dc_diff(writer, version, kChromaDcSizeCodes, diff);
}

void put_intra_ac_coefs(BitCursor& writer, MpegVersion version, const Block8x8& levels,
                        LevelMarks marks) {
  version == mpeg2 ? put_intra_block<mpeg2>(writer, levels, marks)
                   : put_intra_block<mpeg1>(writer, levels, marks);
}

void put_block_coefs_b_mpeg1(BitCursor& writer, const Block8x8& levels, LevelMarks marks) {
  put_b_block<mpeg1>(writer, levels, marks);
}

void put_block_coefs_b_mpeg2(BitCursor& writer, const Block8x8& levels, LevelMarks marks) {
  put_b_block<mpeg2>(writer, levels, marks);
}

// On return the block holds coefficients instead of levels, so it cannot be coded a second time.
// Positions without a mark keep their values.
void put_block_coefs_p_mpeg1(BitCursor& writer, Block8x8& block, LevelMarks marks,
                             const QuantMatrix& matrix, int q) {
  put_p_block<mpeg1>(writer, block, marks, matrix, q);
}

void put_block_coefs_p_mpeg2(BitCursor& writer, Block8x8& block, LevelMarks marks,
                             const QuantMatrix& matrix, int q) {
  put_p_block<mpeg2>(writer, block, marks, matrix, q);
}

}  // namespace mivu
