/*
 * Writes one coded frame as a bit stream: header, allocations, scale factor selectors, scale
 * factors, samples and filling. The fields carry no markers, so a decoder finds each one from
 * those before it, and their order and widths must match what bit allocation counted. All the
 * steps advance one shared cursor.
 */
#include "audio/frame_packing.h"

#include "audio/alloc_tables.h"
#include "audio/scale_factors.h"

namespace mivu {
namespace {

constexpr uint32_t kSyncword = 0xFFF;

void put_audio_frame_header(BitCursor& out, const AudioFrameHeader& header) {
  bit_writer_put_bits(out, kSyncword, 12);
  bit_writer_put_bit(out, header.ID);
  bit_writer_put_bits(out, layer_code(header), 2);
  // The bit is sent inverted: 1 means that no checksum follows.
  bit_writer_put_bit(out, !header.error_protection);
  bit_writer_put_bits(out, header.bitrate_index, 4);
  bit_writer_put_bits(out, header.sampling_frequency, 2);
  bit_writer_put_bit(out, header.padding_bit);
  bit_writer_put_bit(out, header.private_bit);
  bit_writer_put_bits(out, static_cast<uint32_t>(header.mode), 2);
  bit_writer_put_bits(out, header.mode_extension, 2);
  bit_writer_put_bit(out, header.copyright);
  bit_writer_put_bit(out, header.original);
  bit_writer_put_bits(out, header.emphasis, 2);
}

void put_bit_allocation(BitCursor& out, const AudioFrame& frame, const AudioFrameParams& params) {
  for (int sb = 0; sb < params.sblimit; ++sb) {
    for (int ch = 0; ch < coded_channels(params, sb); ++ch) {
      // A joint subband sends channel 0's allocation for both, which works because bit allocation
      // keeps the two equal.
      bit_writer_put_code(out, frame.allocation[ch][sb], nbal(*params.alloc_table, sb));
    }
  }
}

// Each channel has its own, in the joint subbands too.
void put_scale_factors(BitCursor& out, const AudioFrame& frame, const AudioFrameParams& params) {
  const auto for_each_allocated = [&](auto put) {
    for (int sb = 0; sb < params.sblimit; ++sb) {
      for (int ch = 0; ch < params.channel_count; ++ch) {
        if (frame.allocation[ch][sb] != 0) put(ch, sb);
      }
    }
  };
  // All selectors go out before the first scale factor, hence two passes over the same bands.
  for_each_allocated(
      [&](int ch, int sb) { bit_writer_put_code(out, frame.scfsi[ch][sb], kScfsiBits); });
  for_each_allocated([&](int ch, int sb) {
    const ScaleFactors& indices = frame.scalefactor[ch];
    const int scfsi = frame.scfsi[ch][sb];
    bit_writer_put_code(out, indices[0][sb], kScaleFactorBits);
    // The first third is always sent, the middle one only if nothing is shared. The number sent
    // must agree with scf_count, by which the bits were budgeted.
    if (scfsi == kNoneShared) bit_writer_put_code(out, indices[1][sb], kScaleFactorBits);
    if (scfsi != kAllShared) bit_writer_put_code(out, indices[2][sb], kScaleFactorBits);
  });
}

void put_granule(BitCursor& out, const AllocEntry& entry, uint32_t c0, uint32_t c1, uint32_t c2) {
  if (entry.group == 1) {
    // Three samples become one number in base `steps`, the first as the lowest digit: with 3
    // steps, codes 2, 1, 0 give (0 * 3 + 1) * 3 + 2 = 5.
    bit_writer_put_code(out, (c2 * entry.steps + c1) * entry.steps + c0, entry.bits);
  } else {
    // Two codes of 16 bits still fit a 32-bit value, but three would not.
    bit_writer_put_code(out, c0 << entry.bits | c1, 2 * entry.bits);
    bit_writer_put_code(out, c2, entry.bits);
  }
}

void put_subband_samples(BitCursor& out, const AudioFrame& frame, const AudioFrameParams& params) {
  for (int block = 0; block < kBlocksPerFrame; block += kGranuleSamples) {
    for (int sb = 0; sb < params.sblimit; ++sb) {
      for (int ch = 0; ch < coded_channels(params, sb); ++ch) {
        const int a = frame.allocation[ch][sb];
        if (a == 0) continue;
        const auto* codes = frame.subband[ch] + block;
        put_granule(out, params.alloc_table->alloc[sb][a], codes[0][sb], codes[1][sb],
                    codes[2][sb]);
      }
    }
  }
}

}  // namespace

void put_audio_frame(BitWriter& writer, const AudioFrame& frame, const AudioFrameParams& params,
                     int unused_bits) {
  BitCursor out = writer;
  put_audio_frame_header(out, params.header);
  put_bit_allocation(out, frame, params);
  put_scale_factors(out, frame, params);
  put_subband_samples(out, frame, params);
  // Zeros fill what bit allocation left over, so that the frame reaches its full length.
  for (; unused_bits > 0; --unused_bits) bit_writer_put_bit(out, false);
  // Until here only the copy has moved; without this the writer would stay at the frame's start.
  static_cast<BitCursor&>(writer) = out;
}

}  // namespace mivu
