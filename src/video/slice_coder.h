#pragma once

#include <algorithm>
#include <bit>
#include <utility>

#include "video/macroblock_vlc.h"
#include "video/picture_coder.h"

namespace mivu {

struct References {
  Picture forward;
  Picture backward;
};

// Codes the slices of one picture, one for each row of macroblocks. I and P pictures are decoded
// again as they go, into the very planes that held their input.
template <MpegVersion version, PictureType type>
class SliceCoder {
 public:
  SliceCoder(PictureCoding& coding, const Picture& current, const References& references)
      : coding_(coding),
        params_(coding.params),
        kernels_(coding.kernels),
        writer_(coding.writer),
        current_(current),
        references_(references),
        stride_(coding.geometry.width()),
        chroma_stride_(coding.geometry.chroma_width()),
        starved_(type == PictureType::b && coding.rate.underflow),
        announced_quantiser_(starved_ ? kStarvedQuantiser : coding.rate.mquant) {}

  void code_slice(int row) {
    const int columns = coding_.geometry.columns;
    put_slice_header(writer_, params_, row, quantiser_scale_code(kMpeg2, announced_quantiser_));
    bit_writer_make_room(writer_, columns * kMaxMacroblockBytes);
    predictors_ = {};
    for (int column = 0; column < columns; ++column) {
      luma_offset_ = (row * stride_ + column) * kMacroblockSize;
      chroma_offset_ = (row * chroma_stride_ + column) * kBlockSize;
      // A slice may neither begin nor end with a skipped macroblock (ISO/IEC 13818-2, 6.1.2).
      const bool may_skip = column > 0 && column < columns - 1;
      code_macroblock(row * columns + column, may_skip);
    }
  }

 private:
  static constexpr bool kMpeg2 = version == MpegVersion::mpeg2;
  static constexpr bool kIsReference = type != PictureType::b;
  static constexpr int kCb = kLumaBlocks;
  static constexpr int kCr = kLumaBlocks + 1;
  static constexpr int kMaxHeaderBits = 128;
  static constexpr int kMaxMacroblockBytes =
      (kMaxHeaderBits + kBlocksPerMacroblock * kMaxBlockBits) / 8;

  // What a B picture announces when it has no bits for blocks.
  static constexpr int kStarvedQuantiser = 10;

  // A block whose SAD is at most this many quantisers is not worth transforming.
  static constexpr int kNegligibleSad = kIsReference ? 8 : 16;

  // MPEG-1 meets a level above 255 by trying again with the next quantiser.
  static constexpr int kQuantiserStep = 2;

  static constexpr auto put_p_block = kMpeg2 ? put_block_coefs_p_mpeg2 : put_block_coefs_p_mpeg1;
  static constexpr auto put_b_block = kMpeg2 ? put_block_coefs_b_mpeg2 : put_block_coefs_b_mpeg1;

  // What the next macroblock is coded as a difference from.
  struct Predictors {
    std::array<int, 3> dc = {};  // of Y, Cb and Cr, relative to mid-grey
    MotionVector forward;
    MotionVector backward;
    unsigned directions = 0;  // that a skipped macroblock of a B picture would repeat
  };

  // A pattern has the first block in its highest bit. Going from bit to bit costs one mispredicted
  // branch a macroblock, where testing each block costs several.
  static int take_first_block(unsigned& pattern) {
    const int bit = std::bit_width(pattern) - 1;
    pattern ^= 1u << bit;
    return kCr - bit;
  }

  void code_macroblock(int index, bool may_skip) {
    MacroblockInfo& mb = coding_.macroblocks[index];
    if (starved_) return code_inter(mb, 0, may_skip);

    mquant_ =
        compute_mb_quantiser(coding_.rate, index, mb.quant_offset, bit_writer_bit_count(writer_));
    if (type == PictureType::i || mb.mb_type == kMbIntra) return code_intra(mb);

    predict(mb);
    int pattern;
    while ((pattern = quantise_residual()) == kLevelOverflow) mquant_ += kQuantiserStep;
    code_inter(mb, pattern, may_skip);
  }

  void put_header(MacroblockInfo& mb, unsigned pattern) {
    if (pattern) mb.mb_type |= kMbPattern;
    if (mb.mb_type & (kMbIntra | kMbPattern) && mquant_ != announced_quantiser_) {
      mb.mb_type |= kMbQuant;
      announced_quantiser_ = mquant_;
    }

    BitCursor out = writer_;
    put_mb_address_increment(out, std::exchange(skipped_, 0) + 1);
    put_mb_type(out, type, mb.mb_type);
    if (mb.mb_type & kMbQuant) {
      bit_writer_put_code(out, quantiser_scale_code(kMpeg2, mquant_), kQuantiserCodeBits);
    }
    if (mb.mb_type & kMbForward) {
      put_motion_vector(out, mb.fwd_mv, predictors_.forward, coding_.header.forward_f_code);
    }
    if (mb.mb_type & kMbBackward) {
      put_motion_vector(out, mb.bwd_mv, predictors_.backward, coding_.header.backward_f_code);
    }
    if (pattern) put_coded_block_pattern(out, pattern);
    static_cast<BitCursor&>(writer_) = out;
  }

  int stride_of(int block) const { return block < kLumaBlocks ? stride_ : chroma_stride_; }

  uint8_t* samples_of(int block) const {
    if (block >= kLumaBlocks) return (block == kCb ? current_.cb : current_.cr) + chroma_offset_;
    return current_.y + luma_offset_ + (block / 2 * stride_ + block % 2) * kBlockSize;
  }

  // Right after the quantiser this overlaps with the next transform. Just before the block is
  // written, the processor would have to wait for it.
  void note_levels(int block, const Block8x8& levels) {
    marks_[block] = mark_levels<kScan<version>>(levels);
  }

  // ---- Intra macroblocks

  void code_intra(MacroblockInfo& mb) {
    while (!quantise_samples()) mquant_ += kQuantiserStep;
    put_header(mb, 0);
    for (int block = 0; block < kBlocksPerMacroblock; ++block) {
      const Block8x8& levels = block_buffer_[block];
      const bool luma = block < kLumaBlocks;
      int& predictor = predictors_.dc[luma ? 0 : 1 + block - kCb];
      const int diff = levels.values[0] - std::exchange(predictor, levels.values[0]);
      (luma ? put_luma_dc_diff : put_chroma_dc_diff)(writer_, version, diff);
      put_intra_ac_coefs(writer_, version, levels, marks_[block]);
    }
    if (kIsReference) reconstruct_intra();
    predictors_ = {.dc = predictors_.dc};
  }

  // Fails when a level overflows.
  bool quantise_samples() {
    kernels_.get_block16(samples_of(0), stride_, block_buffer_);
    kernels_.get_block8(samples_of(kCb), chroma_stride_, block_buffer_[kCb]);
    kernels_.get_block8(samples_of(kCr), chroma_stride_, block_buffer_[kCr]);
    for (int block = 0; block < kBlocksPerMacroblock; ++block) {
      if (!quantise_intra(block_buffer_[block])) return false;
      note_levels(block, block_buffer_[block]);
    }
    return true;
  }

  bool quantise_intra(Block8x8& block) {
    const QuantMatrix& matrix = params_.intra_matrix;
    const int precision = params_.intra_dc_precision;
    if (!kMpeg2)
      return kernels_.fdct_quant_intra_mpeg1(block, matrix, precision, mquant_) != kLevelOverflow;
    kernels_.fdct_quant_intra_mpeg2(block, matrix, precision, mquant_);
    return true;
  }

  void reconstruct_intra() {
    for (Block8x8& block : block_buffer_) {
      kernels_.iquant_intra(block, block, params_.intra_dc_precision, params_.intra_matrix,
                            mquant_);
    }
    for (int block = 0; block < kLumaBlocks; ++block) kernels_.idct(block_buffer_[block]);
    kernels_.put_block16(samples_of(0), stride_, block_buffer_);
    kernels_.idct_put(block_buffer_[kCb], samples_of(kCb), chroma_stride_);
    kernels_.idct_put(block_buffer_[kCr], samples_of(kCr), chroma_stride_);
  }

  // ---- Predicted macroblocks

  // Where the prediction of each plane begins, and the kernel that interpolates it.
  struct Source {
    const uint8_t* y;
    const uint8_t* cb;
    const uint8_t* cr;
    MotionVector luma_vector;
    MotionVector chroma_vector;
  };

  Source source_in(const Picture& reference, MotionVector vector) const {
    const MotionVector halved = {vector.x / 2, vector.y / 2};  // ISO/IEC 13818-2, 7.6.3.7
    const int chroma = chroma_offset_ + sample_offset(halved, chroma_stride_);
    return {reference.y + luma_offset_ + sample_offset(vector, stride_), reference.cb + chroma,
            reference.cr + chroma, vector, halved};
  }

  // Leaves the residual in the block buffer. In a P picture the prediction replaces the input, so
  // that a block without coefficients is already decoded.
  void predict(const MacroblockInfo& mb) {
    if constexpr (kIsReference) {
      predict_from(source_in(references_.forward, mb.fwd_mv), kernels_.pred_err_store16,
                   kernels_.pred_err_store8);
    } else if (mb.mb_type == kMbInterpolated) {
      predict_between(source_in(references_.forward, mb.fwd_mv),
                      source_in(references_.backward, mb.bwd_mv));
    } else {
      predict_from(mb.mb_type == kMbForward ? source_in(references_.forward, mb.fwd_mv)
                                            : source_in(references_.backward, mb.bwd_mv),
                   kernels_.pred_err16, kernels_.pred_err8);
    }
  }

  void predict_from(const Source& from, const auto& luma_kernels, const auto& chroma_kernels) {
    const auto luma = luma_kernels[half_pel_mode(from.luma_vector)];
    const auto chroma = chroma_kernels[half_pel_mode(from.chroma_vector)];
    const int stride = chroma_stride_;
    luma(from.y, stride_, samples_of(0), stride_, block_buffer_, sad_);
    sad_[kCb] = chroma(from.cb, stride, samples_of(kCb), stride, block_buffer_[kCb]);
    sad_[kCr] = chroma(from.cr, stride, samples_of(kCr), stride, block_buffer_[kCr]);
  }

  void predict_between(const Source& fwd, const Source& bwd) {
    const auto luma = kernels_.bi_pred_err16[half_pel_mode(fwd.luma_vector, bwd.luma_vector)];
    const auto chroma = kernels_.bi_pred_err8[half_pel_mode(fwd.chroma_vector, bwd.chroma_vector)];
    const int stride = chroma_stride_;
    luma(fwd.y, stride_, bwd.y, stride_, samples_of(0), stride_, block_buffer_, sad_);
    sad_[kCb] = chroma(fwd.cb, stride, bwd.cb, stride, samples_of(kCb), stride, block_buffer_[kCb]);
    sad_[kCr] = chroma(fwd.cr, stride, bwd.cr, stride, samples_of(kCr), stride, block_buffer_[kCr]);
  }

  // MPEG-1 keeps the levels apart, so that the residual survives for another try.
  Block8x8& levels_of(int block) { return kMpeg2 ? block_buffer_[block] : level_buffer_[block]; }

  int quantise_non_intra(int block) {
    const QuantMatrix& matrix = params_.non_intra_matrix;
    return kMpeg2 ? kernels_.fdct_quant_non_intra_mpeg2(block_buffer_[block], matrix, mquant_)
                  : kernels_.fdct_quant_non_intra_mpeg1(block_buffer_[block], level_buffer_[block],
                                                        matrix, mquant_);
  }

  // As a pattern. The chroma blocks go by the worse of the two.
  unsigned blocks_worth_coding() const {
    const uint32_t negligible = kNegligibleSad * mquant_;
    const uint32_t chroma_sad = std::max(sad_[kCb], sad_[kCr]);
    unsigned pattern = 0;
    for (int block = 0; block < kBlocksPerMacroblock; ++block) {
      pattern = pattern << 1 | ((block < kLumaBlocks ? sad_[block] : chroma_sad) > negligible);
    }
    return pattern;
  }

  // Returns the coded_block_pattern, or kLevelOverflow.
  int quantise_residual() {
    int pattern = 0;
    for (unsigned blocks = blocks_worth_coding(); blocks != 0;) {
      const int block = take_first_block(blocks);
      const int level_sum = quantise_non_intra(block);
      if (!kMpeg2 && level_sum == kLevelOverflow) return kLevelOverflow;
      note_levels(block, levels_of(block));
      pattern |= (level_sum > 0) << (kCr - block);
    }
    return pattern;
  }

  // Whether a decoder would predict the macroblock just so if it were skipped (ISO/IEC 13818-2,
  // 7.6.6).
  bool is_implied(const MacroblockInfo& mb) const {
    if (type == PictureType::p) return mb.mb_type == kMbNoMotion;
    return mb.mb_type == predictors_.directions &&
           (!(mb.mb_type & kMbForward) || mb.fwd_mv == predictors_.forward) &&
           (!(mb.mb_type & kMbBackward) || mb.bwd_mv == predictors_.backward);
  }

  void code_inter(MacroblockInfo& mb, unsigned pattern, bool may_skip) {
    if (pattern == 0 && may_skip && is_implied(mb)) {
      ++skipped_;
    } else {
      // There is no type for a macroblock with neither vector nor blocks.
      if (pattern == 0 && mb.mb_type == kMbNoMotion) mb.mb_type = kMbForward;
      put_header(mb, pattern);
      put_blocks(pattern);
    }
    predictors_.dc = {};
    predictors_.directions = mb.mb_type & kMbInterpolated;
    if (type == PictureType::p && !(mb.mb_type & kMbForward)) predictors_.forward = {};
  }

  void put_blocks(unsigned pattern) {
    while (pattern != 0) {
      const int block = take_first_block(pattern);
      Block8x8& levels = levels_of(block);
      if constexpr (kIsReference) {
        put_p_block(writer_, levels, marks_[block], params_.non_intra_matrix, mquant_);
        kernels_.idct_add(levels, samples_of(block), stride_of(block));
      } else {
        put_b_block(writer_, levels, marks_[block]);
      }
    }
  }

  PictureCoding& coding_;
  const VideoParams& params_;
  const KernelTable& kernels_;
  BitWriter& writer_;
  const Picture current_;
  const References references_;
  const int stride_;
  const int chroma_stride_;
  const bool starved_;

  int announced_quantiser_;  // carries over from slice to slice
  Predictors predictors_;
  int skipped_ = 0;  // macroblocks since the last one written

  // The macroblock being coded.
  int luma_offset_ = 0;
  int chroma_offset_ = 0;
  int mquant_ = 0;
  uint32_t sad_[kBlocksPerMacroblock];
  LevelMarks marks_[kBlocksPerMacroblock];
  alignas(64) Block8x8 block_buffer_[kBlocksPerMacroblock];
  alignas(64) Block8x8 level_buffer_[kBlocksPerMacroblock];
};

}  // namespace mivu
