/*
 * Writes the fields of a macroblock header as variable-length codes, looked up in tables by the
 * value of the field. Motion vectors are sent as differences from a predictor, which
 * `put_motion_vector` moves on so that the next vector is coded against this one.
 */
#pragma once

#include <cstdlib>
#include <iterator>

#include "motion/motion_range.h"
#include "stream/access_unit.h"
#include "stream/bit_writer.h"
#include "video/vlc_tables.h"

// The fields of a macroblock's header.

namespace mivu {

inline void put_vlc(BitCursor& out, Vlc vlc) { bit_writer_put_code(out, vlc.code, vlc.length); }

// The increment is at least 1. Each escape stands for the largest increment in the table, so with
// 33 codes an increment of 40 becomes one escape and the code for 7, while 33 itself needs no
// escape.
inline void put_mb_address_increment(BitCursor& out, int increment) {
  constexpr int kMaxIncrement = std::size(kAddressIncrementCodes);
  for (; increment > kMaxIncrement; increment -= kMaxIncrement) put_vlc(out, kAddressEscape);
  put_vlc(out, kAddressIncrementCodes[increment - 1]);
}

inline void put_mb_type(BitCursor& out, PictureType picture_coding_type, unsigned mb_type) {
  put_vlc(out, kMacroblockTypeCodes[static_cast<int>(picture_coding_type)][mb_type]);
}

// Bit 5 stands for the first block.
inline void put_coded_block_pattern(BitCursor& out, unsigned pattern) {
  put_vlc(out, kPatternCodes[pattern]);
}

// The inverse of ISO/IEC 13818-2, 7.6.3.1.
inline void put_motion_component(BitCursor& out, int delta, int f_code) {
  if (delta == 0) return put_vlc(out, kMotionCodes[0]);
  const int r_size = f_code - 1, f = 1 << r_size;
  // Differences are sent modulo 32f, and the decoder wraps them back. With f = 1, a delta of 20
  // folds to -12, which has a shorter code.
  const int folded = ((delta + 16 * f) & (32 * f - 1)) - 16 * f;
  // With f_code 2 and a delta of 5, f is 2 and this gives 6: motion code 3 and a residual of 0,
  // from which the decoder gets (3 - 1) * 2 + 0 + 1 = 5.
  const int scaled = std::abs(folded) + f - 1;
  const Vlc motion_code = kMotionCodes[scaled >> r_size];
  const int signed_code = motion_code.code << 1 | (folded < 0);
  // The length is the motion code's own, one sign bit and r_size residual bits, which add up to
  // `length + f_code`.
  bit_writer_put_code(out, signed_code << r_size | (scaled & (f - 1)), motion_code.length + f_code);
}

// The vector then becomes the predictor.
inline void put_motion_vector(BitCursor& out, MotionVector vector, MotionVector& predictor,
                              FCode f_code) {
  put_motion_component(out, vector.x - predictor.x, f_code.horizontal);
  put_motion_component(out, vector.y - predictor.y, f_code.vertical);
  predictor = vector;
}

}  // namespace mivu
