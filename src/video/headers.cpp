/*
 * Writes the MPEG-1 and MPEG-2 headers field by field into a bit writer. Each header opens through
 * put_start_code(), which makes room and aligns, so the fields after it follow without further
 * checks. The sequence extension carries the upper bits of values whose lower bits stand in the
 * sequence header, so the two must be written from the same parameters. Which motion fields a
 * picture gets depends on its coding type.
 */
#include "video/headers.h"

#include <algorithm>

#include "video/quantiser_scale.h"
#include "video/scan.h"

namespace mivu {
namespace {

// ISO/IEC 13818-2, Table 6-1
enum StartCode : uint32_t {
  kPictureStartCode = 0x100,
  kFirstSliceStartCode = 0x101,
  kUserDataStartCode = 0x1B2,
  kSequenceHeaderCode = 0x1B3,
  kExtensionStartCode = 0x1B5,
  kSequenceEndCode = 0x1B7,
  kGroupStartCode = 0x1B8,
};

// ISO/IEC 13818-2, Table 6-2
enum ExtensionId : uint32_t {
  kSequenceExtension = 1,
  kSequenceDisplayExtension = 2,
  kPictureCodingExtension = 8,
};

constexpr uint32_t kMainProfile = 4;
constexpr uint32_t kChroma420 = 1;
constexpr uint32_t kFramePicture = 3;

// Room is claimed here for the code and for the fields that follow, so a header that outgrows the
// user data limit would need more.
void put_start_code(BitWriter& writer, uint32_t code) {
  // User data is the longest of the headers.
  bit_writer_make_room(writer, sizeof code + MIVU_MAX_USER_DATA + 1);
  bit_writer_align(writer);
  bit_writer_put_bits(writer, code, 32);
}

void put_extension_start(BitWriter& writer, ExtensionId id) {
  put_start_code(writer, kExtensionStartCode);
  bit_writer_put_bits(writer, id, 4);
}

// A 1 between fields keeps runs of zeros from imitating a start code, which begins with 23 zero
// bits.
void put_marker(BitWriter& writer) { bit_writer_put_bit(writer, true); }

// Without loading, the decoder uses its default matrix. The entries go out in zigzag order even
// for MPEG-2, whose coefficients use the alternate scan.
void put_matrix(BitWriter& writer, bool load, const QuantMatrix& matrix) {
  bit_writer_put_bit(writer, load);
  if (!load) return;
  for (const uint8_t position : kZigzagScan) bit_writer_put_bits(writer, matrix[position], 8);
}

// Counted in units of 400 bit/s. The header's 18 bits reach 262143 units, about 104.9 Mbit/s, and
// the extension adds 12 bits above them.
uint32_t announced_rate400(const VideoParams& params) {
  return rate400(params.vbr ? params.maximum_rate : params.bit_rate);
}

bool predicts_forward(const PictureHeader& picture) {
  return picture.picture_coding_type != PictureType::i;
}

bool predicts_backward(const PictureHeader& picture) {
  return picture.picture_coding_type == PictureType::b;
}

// MPEG-1 has one f_code for both components. MPEG-2 has its own in the extension.
void put_mpeg1_f_code(BitWriter& writer, const VideoParams& params, FCode f_code) {
  constexpr int kSeeExtension = 7;
  bit_writer_put_bit(writer, false);  // full_pel_vector
  // Under MPEG-1 the vertical code is not written, so vertical vectors must fit the horizontal one
  // too.
  bit_writer_put_bits(writer, is_mpeg2(params.kind) ? kSeeExtension : f_code.horizontal, 3);
}

void put_mpeg2_f_code(BitWriter& writer, bool used, FCode f_code) {
  constexpr int kUnused = 15;
  bit_writer_put_bits(writer, used ? f_code.horizontal : kUnused, 4);
  bit_writer_put_bits(writer, used ? f_code.vertical : kUnused, 4);
}

}  // namespace

void put_sequence_header(BitWriter& writer, const VideoParams& params) {
  put_start_code(writer, kSequenceHeaderCode);
  bit_writer_put_bits(writer, params.coded_size.width, 12);
  bit_writer_put_bits(writer, params.coded_size.height, 12);
  bit_writer_put_bits(writer, params.aspect_ratio_information, 4);
  bit_writer_put_bits(writer, params.frame_rate_code, 4);
  bit_writer_put_bits(writer, announced_rate400(params), 18);
  put_marker(writer);
  bit_writer_put_bits(writer, params.vbv_buffer_size, 10);
  bit_writer_put_bit(writer, params.constrained_parameters_flag);
  put_matrix(writer, params.load_intra_quantiser_matrix, params.intra_matrix);
  put_matrix(writer, params.load_non_intra_quantiser_matrix, params.non_intra_matrix);
}

void put_sequence_extension(BitWriter& writer, const VideoParams& params) {
  put_extension_start(writer, kSequenceExtension);
  // The profile sits above four bits of level: with level 8 the byte is 4 * 16 + 8 = 72.
  bit_writer_put_bits(writer, kMainProfile * 16 + params.level, 8);
  bit_writer_put_bit(writer, params.progressive_sequence);
  bit_writer_put_bits(writer, kChroma420, 2);
  bit_writer_put_bits(writer, params.coded_size.width >> 12, 2);
  bit_writer_put_bits(writer, params.coded_size.height >> 12, 2);
  bit_writer_put_bits(writer, announced_rate400(params) >> 18, 12);
  put_marker(writer);
  bit_writer_put_bits(writer, params.vbv_buffer_size >> 10, 8);
  bit_writer_put_bit(writer, false);  // low_delay
  // Both parts at 0 leave the rate exactly as frame_rate_code gives it.
  bit_writer_put_bits(writer, 0, 2);  // frame_rate_extension_n
  bit_writer_put_bits(writer, 0, 5);  // frame_rate_extension_d
}

void put_sequence_display_extension(BitWriter& writer, const VideoParams& params) {
  put_extension_start(writer, kSequenceDisplayExtension);
  bit_writer_put_bits(writer, params.video_format, 3);
  bit_writer_put_bit(writer, true);  // colour_description
  bit_writer_put_bits(writer, params.colour_primaries, 8);
  bit_writer_put_bits(writer, params.transfer_characteristics, 8);
  bit_writer_put_bits(writer, params.matrix_coefficients, 8);
  bit_writer_put_bits(writer, params.coded_size.width, 14);
  put_marker(writer);
  bit_writer_put_bits(writer, params.coded_size.height, 14);
}

// The bytes go out unchanged, and there may be at most MIVU_MAX_USER_DATA of them, the room that
// put_start_code() makes.
void put_user_data(BitWriter& writer, const VideoParams& params) {
  put_start_code(writer, kUserDataStartCode);
  for (const uint8_t byte : params.user_data) bit_writer_put_bits(writer, byte, 8);
}

// At code 4, 29.97 is rounded to 30 frames a second, so frame 1810 becomes minute 1, second 0,
// picture 10: 1 << 13 | 1 << 12 | 10 = 12298. Bit 24, the drop-frame flag, stays 0, and hours wrap
// at 24.
uint32_t compute_time_code(int frame_rate_code, int64_t frame_number) {
  const auto fps = static_cast<int>(frame_rate(frame_rate_code) + 0.5);
  const int64_t seconds = frame_number / fps, minutes = seconds / 60, hours = minutes / 60;
  constexpr int kMarker = 1 << 12;
  return static_cast<uint32_t>(hours % 24 << 19 | minutes % 60 << 13 | kMarker | seconds % 60 << 6 |
                               frame_number % fps);
}

void put_gop_header(BitWriter& writer, const VideoParams& params, int64_t first_frame) {
  put_start_code(writer, kGroupStartCode);
  bit_writer_put_bits(writer, compute_time_code(params.frame_rate_code, first_frame), 25);
  bit_writer_put_bit(writer, params.closed_gop);
  bit_writer_put_bit(writer, false);  // broken_link
}

void put_picture_header(BitWriter& writer, const VideoParams& params,
                        const PictureHeader& picture) {
  put_start_code(writer, kPictureStartCode);
  bit_writer_put_bits(writer, picture.temporal_reference, 10);
  bit_writer_put_bits(writer, static_cast<uint32_t>(picture.picture_coding_type), 3);
  bit_writer_put_bits(writer, picture.vbv_delay, 16);
  if (predicts_forward(picture)) put_mpeg1_f_code(writer, params, picture.forward_f_code);
  if (predicts_backward(picture)) put_mpeg1_f_code(writer, params, picture.backward_f_code);
  bit_writer_put_bit(writer, false);  // extra_bit_picture
}

void put_picture_coding_extension(BitWriter& writer, const VideoParams& params,
                                  const PictureHeader& picture) {
  put_extension_start(writer, kPictureCodingExtension);
  put_mpeg2_f_code(writer, predicts_forward(picture), picture.forward_f_code);
  put_mpeg2_f_code(writer, predicts_backward(picture), picture.backward_f_code);
  bit_writer_put_bits(writer, params.intra_dc_precision, 2);
  bit_writer_put_bits(writer, kFramePicture, 2);
  bit_writer_put_bit(writer, params.top_field_first);
  // The constant flags from here on describe how macroblocks are coded, so they must change
  // together with the block writers. With frame prediction and frame DCT alone, macroblocks carry
  // no field choice, and the scan and the intra table match block_vlc.h.
  bit_writer_put_bit(writer, true);   // frame_pred_frame_dct
  bit_writer_put_bit(writer, false);  // concealment_motion_vectors
  bit_writer_put_bit(writer, true);   // q_scale_type
  bit_writer_put_bit(writer, true);   // intra_vlc_format
  bit_writer_put_bit(writer, true);   // alternate_scan
  bit_writer_put_bit(writer, params.repeat_first_field);
  // For 4:2:0 the standard ties this flag to progressive_frame, so both take the same value.
  bit_writer_put_bit(writer, params.progressive_frame);  // chroma_420_type
  bit_writer_put_bit(writer, params.progressive_frame);
  bit_writer_put_bit(writer, false);  // composite_display_flag
}

void put_slice_header(BitWriter& writer, const VideoParams& params, int mb_row, int q_code) {
  // Start codes reach as far as MPEG-1 does (ISO/IEC 13818-2, 6.3.16).
  if (params.coded_size.height <= kMaxMpeg1Size.height) {
    put_start_code(writer, kFirstSliceStartCode + mb_row);
  } else {
    // Row 130 gives 130 % 128 = 2, so start code 0x103, and an extension of 1.
    put_start_code(writer, kFirstSliceStartCode + mb_row % 128);
    bit_writer_put_bits(writer, mb_row / 128, 3);  // slice_vertical_position_extension
  }
  bit_writer_put_bits(writer, q_code, kQuantiserCodeBits);
  bit_writer_put_bit(writer, false);  // extra_bit_slice
}

void put_sequence_end(BitWriter& writer) {
  constexpr uint64_t kMinStreamBits = 18000 * 8;
  const uint64_t bits = bit_writer_bit_count(writer);
  // The check also keeps the unsigned subtraction from wrapping. A stream of 100000 bits gets
  // 44000 zero bits, which brings it to 18000 whole bytes. Decoders skip zeros before a start
  // code.
  if (bits < kMinStreamBits) bit_writer_fill(writer, 0, kMinStreamBits - bits);
  put_start_code(writer, kSequenceEndCode);
}

// Clearing vbr in the copy makes announced_rate400() use the nominal rate. The caller's buffer
// must hold 22 bytes, 12 for the header and 10 for the extension, and 64 more for each matrix that
// is loaded, so 150 at most.
uint32_t build_sequence_header(const VideoParams& params, uint8_t* buffer) {
  VideoParams nominal = params;
  nominal.vbr = false;
  BitWriter writer;
  put_sequence_header(writer, nominal);
  put_sequence_extension(writer, nominal);
  const std::span<const uint8_t> bytes = bit_writer_bytes(writer);
  std::copy(bytes.begin(), bytes.end(), buffer);
  return static_cast<uint32_t>(bytes.size());
}

}  // namespace mivu
