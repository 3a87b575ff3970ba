#pragma once

#include "stream/bit_writer.h"
#include "video/kernels/quant_matrices.h"
#include "video/scan.h"

// The coefficients of a block. MPEG-1 pictures use the zigzag scan and Table B.14 throughout,
// MPEG-2 pictures the alternate scan, and Table B.15 for intra blocks.

namespace mivu {

enum class MpegVersion { mpeg1, mpeg2 };

template <MpegVersion version>
inline constexpr const Scan& kScan = version == MpegVersion::mpeg2 ? kAlternateScan : kZigzagScan;

// Every coefficient in MPEG-1's long escape, and the end of the block.
inline constexpr int kMaxBlockBits = kBlockArea * 28 + 4;

void put_luma_dc_diff(BitCursor& writer, MpegVersion version, int diff);
void put_chroma_dc_diff(BitCursor& writer, MpegVersion version, int diff);
void put_intra_ac_coefs(BitCursor& writer, MpegVersion version, const Block8x8& levels,
                        LevelMarks marks);

// Non-intra blocks, of which some level is not 0.
void put_block_coefs_b_mpeg1(BitCursor& writer, const Block8x8& levels, LevelMarks marks);
void put_block_coefs_b_mpeg2(BitCursor& writer, const Block8x8& levels, LevelMarks marks);

// The same, but these also turn the levels back into coefficients.
void put_block_coefs_p_mpeg1(BitCursor& writer, Block8x8& block, LevelMarks marks,
                             const QuantMatrix& matrix, int q);
void put_block_coefs_p_mpeg2(BitCursor& writer, Block8x8& block, LevelMarks marks,
                             const QuantMatrix& matrix, int q);

}  // namespace mivu
