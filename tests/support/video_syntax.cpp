/*
 * Steps through an MPEG video elementary stream from one start code to the next and gathers header
 * fields and picture positions. The VideoSyntax constructor hands the bytes between two start
 * codes to the reader for that code. The readers pick fields out by bit position. An extension
 * adds high bits to what the sequence header has stored, so the header has to come first.
 */
#include "support/video_syntax.h"

#include <algorithm>
#include <cmath>

#include "stream/stream_kind.h"

namespace mivu {
namespace {

// The bytes behind a start code.
struct Fields {
  std::span<const uint8_t> bytes;

  // Counts bits from the top of the first byte. The bytes 16 01 20 give at(0, 12) = 0x160 = 352
  // and at(12, 12) = 0x120 = 288. Nothing checks the range, so the fields must lie within the
  // span.
  int at(int first_bit, int count) const {
    int value = 0;
    for (int bit = first_bit; bit < first_bit + count; ++bit) {
      value = value << 1 | (bytes[bit / 8] >> (7 - bit % 8) & 1);
    }
    return value;
  }
};

void read_sequence_header(SequenceFields& sequence, Fields fields) {
  sequence.width = fields.at(0, 12);
  sequence.height = fields.at(12, 12);
  sequence.aspect = fields.at(24, 4);
  sequence.frame_rate_code = fields.at(28, 4);
  sequence.bit_rate = 400 * fields.at(32, 18);
  // Bit 50 is a marker bit and is skipped.
  sequence.vbv_size = fields.at(51, 10);
  sequence.constrained = fields.at(61, 1);
}

void read_extension(SequenceFields& sequence, Fields fields) {
  if (fields.at(0, 4) == 1) {
    sequence.profile_and_level = fields.at(4, 8);
    sequence.progressive = fields.at(12, 1);
    // The extension holds the two bits above the header's twelve: a width of 4112 arrives as 16
    // and then 1 << 12.
    sequence.width += fields.at(15, 2) << 12;
    sequence.height += fields.at(17, 2) << 12;
    sequence.bit_rate += 400 * (fields.at(19, 12) << 18);
    sequence.vbv_size += fields.at(32, 8) << 10;
  } else if (fields.at(0, 4) == 2) {
    sequence.video_format = fields.at(4, 3);
    sequence.primaries = fields.at(8, 8);
    sequence.transfer = fields.at(16, 8);
    sequence.matrix = fields.at(24, 8);
  } else {
    // Any other extension is read as a picture coding extension, whose four f_codes fill bits 4 to
    // 19.
    sequence.dc_precision = fields.at(20, 2);
    sequence.top_field_first = fields.at(24, 1);
  }
}

int frame_of_time_code(Fields fields, int frame_rate_code) {
  const int seconds = (fields.at(1, 5) * 60 + fields.at(6, 6)) * 60 + fields.at(13, 6);
  // The rate is rounded, so 29.97 counts as 30 and 0:01:01:28 becomes 61 * 30 + 28 = 1858.
  return seconds * std::lround(frame_rate(frame_rate_code)) + fields.at(19, 6);
}

// Gives stream.size() when no start code is left, which ends the constructor's loop.
size_t next_start_code(std::span<const uint8_t> stream, size_t from) {
  constexpr uint8_t kPrefix[] = {0, 0, 1};
  return std::search(stream.begin() + from, stream.end(), kPrefix, kPrefix + 3) - stream.begin();
}

}  // namespace

VideoSyntax::VideoSyntax(std::span<const uint8_t> stream) {
  int gop_start = 0;
  for (size_t start = next_start_code(stream, 0), end; start < stream.size(); start = end) {
    end = next_start_code(stream, start + 4);
    const uint8_t code = stream[start + 3];
    const Fields fields = {stream.subspan(start + 4, end - start - 4)};
    if (code == 0xB3 && pictures.empty()) read_sequence_header(sequence, fields);
    // The first picture's end stays 0 until its first slice, so its own coding extension still
    // counts.
    if (code == 0xB5 && (pictures.empty() || pictures[0].end == 0))
      read_extension(sequence, fields);
    if (code == 0xB2) sequence.user_data.assign(fields.bytes.begin(), fields.bytes.end());
    if (code == 0xB8) {
      gop_start = frame_of_time_code(fields, sequence.frame_rate_code);
      sequence.closed_gop = fields.at(25, 1);
    }
    if (code == 0x00) {
      pictures.push_back({.start = start,
                          .type = " IPB"[fields.at(10, 3)],
                          .number = gop_start + fields.at(0, 10),
                          .vbv_delay = fields.at(13, 16)});
    }
    // Each slice moves the end on, so it stays behind the last one.
    if (code >= 0x01 && code <= 0xAF) pictures.back().end = end;
    // Set anew at each start code, so only the last one in the stream decides.
    ends = code == 0xB7 && fields.bytes.empty();
  }
}

std::string VideoSyntax::coding_order() const {
  std::string order;
  for (const PictureFields& picture : pictures) {
    if (!order.empty()) order += ' ';
    order += picture.type;
    order += std::to_string(picture.number);
  }
  return order;
}

}  // namespace mivu
