/*
 * Parses a program stream back into packs and elementary streams, and checks the result against
 * the rules for its kind and the times of its access units. demultiplex reads pack after pack
 * through a Reader, a bit cursor that throws at the first violation, and appends payloads to the
 * video and audio of one ProgramStream. Each SCR is unwrapped against the one before and each
 * stamp against its pack's SCR, so the reading order matters. The expect functions then walk the
 * finished packs and report through GoogleTest.
 */
#include "mux/program_stream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <stdexcept>
#include <string>

namespace mivu {
namespace {

// The time base has 33 bits and counts units of 300 ticks, so it starts again after 300 * 2^33
// ticks, about 26.5 hours.
constexpr int64_t kWrap = int64_t{300} << 33;
constexpr uint32_t kEndCode = 0x1B9, kPackCode = 0x1BA, kSystemHeaderCode = 0x1BB;

// Reads bits from the most significant end. It does not own the bytes, which must outlive it.
class Reader {
 public:
  explicit Reader(std::span<const uint8_t> bytes) : bytes_(bytes) {}

  size_t position() const { return bit_ / 8; }
  size_t left() const { return bytes_.size() - position(); }

  void require(bool condition, const char* what) const {
    if (!condition) throw std::runtime_error(what + (" at byte " + std::to_string(position())));
  }

  // Leaves the position alone. The count may be at most 32, the width of the result. Reading past
  // the end throws, which also ends loops that wait for a pattern.
  uint32_t peek(int count) const {
    require(bit_ + count <= bytes_.size() * 8, "the end of the data");
    uint32_t value = 0;
    for (size_t at = bit_; at < bit_ + count; ++at) {
      value = value << 1 | (bytes_[at / 8] >> (7 - at % 8) & 1);
    }
    return value;
  }

  uint32_t get(int count) {
    const uint32_t value = peek(count);
    bit_ += count;
    return value;
  }

  // On a mismatch nothing is consumed, so the caller can try another pattern at the same place.
  bool skip_if(uint32_t value, int count) {
    if (peek(count) != value) return false;
    bit_ += count;
    return true;
  }

  // As a failed skip_if does not move, the error names the byte where the field begins.
  void expect(uint32_t value, int count, const char* what) { require(skip_if(value, count), what); }
  void marker() { expect(1, 1, "a wrong marker bit"); }

  // Needs a position on a byte boundary: position() rounds down, so from the middle of a byte the
  // span would begin with the byte already partly read.
  std::span<const uint8_t> take(size_t count) {
    require(count <= left(), "a length beyond the data");
    bit_ += count * 8;
    return bytes_.subspan(position() - count, count);
  }

  // Passes when nothing is left.
  void expect_stuffing_to_end() {
    const auto rest = take(left());
    require(std::all_of(rest.begin(), rest.end(), [](uint8_t byte) { return byte == 0xFF; }),
            "wrong stuffing");
  }

 private:
  std::span<const uint8_t> bytes_;
  size_t bit_ = 0;
};

// The first time with this base that is not far before `near`.
int64_t read_time(Reader& in, int64_t near) {
  int64_t base = 0;
  // The 33 bits come in three parts with a marker bit behind each.
  for (const int bits : {3, 15, 15}) {
    base = base << bits | in.get(bits);
    in.marker();
  }
  // A base of 0 read near kWrap - 300 becomes kWrap. A time slightly before `near` stays as it is,
  // so a DTS may precede the SCR. It takes a loop because `near` itself may lie several wraps on.
  int64_t time = base * 300;
  while (time < near - kWrap / 2) time += kWrap;
  return time;
}

void read_pack_header(Reader& in, bool mpeg2, int64_t previous_scr, ParsedPack& pack) {
  in.expect(kPackCode, 32, "no pack start code");
  in.expect(mpeg2 ? 0b01 : 0b0010, mpeg2 ? 2 : 4, "a pack header of the other syntax");
  pack.scr = read_time(in, previous_scr);
  // Only MPEG-2 has the 9-bit extension in single ticks; an MPEG-1 SCR is a multiple of 300.
  if (mpeg2) pack.scr += in.get(9);
  in.marker();
  pack.mux_rate = in.get(22);
  in.marker();
  // A marker, five reserved ones and a stuffing length of 0: pack headers with stuffing are
  // rejected.
  if (mpeg2) in.expect(0b1'11111'000, 9, "a wrong end of the pack header");
}

// Needs pack.scr already set, as the stamps are unwrapped against it. The prefix is 0010 for a PTS
// alone and 0011 when a DTS follows.
void read_stamps(Reader& in, bool with_dts, ParsedPack& pack) {
  in.expect(0b0010 | with_dts, 4, "a wrong PTS prefix");
  pack.pts = read_time(in, pack.scr);
  if (!with_dts) return;
  in.expect(0b0001, 4, "a wrong DTS prefix");
  pack.dts = read_time(in, pack.scr);
}

// The first bit selects the unit: 32 units of 128 are 4096 bytes, 46 units of 1024 are 47104.
size_t read_buffer_size(Reader& in) {
  const size_t unit = in.get(1) ? 1024 : 128;
  return unit * in.get(13);
}

// Stuffing comes first, then an optional buffer size, then either 0x0F for no stamps or the stamps
// themselves. Up to 17 stuffing bytes pass: the 11 of a full packet without stamps and the 6 that
// may fill a gap.
void read_mpeg1_packet_header(Reader& in, ParsedPack& pack) {
  while (in.skip_if(0xFF, 8)) in.require(in.position() <= 17, "too much stuffing");
  if (in.skip_if(0b01, 2)) pack.buffer_bytes = read_buffer_size(in);
  if (!in.skip_if(0x0F, 8)) read_stamps(in, in.peek(4) == 0b0011, pack);
}

void read_mpeg2_packet_header(Reader& packet, ParsedPack& pack) {
  packet.expect(0b1000000, 7, "wrong PES flags");
  packet.get(1);
  const bool has_pts = packet.get(1), has_dts = packet.get(1);
  packet.expect(0, 5, "wrong PES flags");
  const bool has_extension = packet.get(1);
  // Taking the whole header at its stated length moves `packet` to the payload, whatever stuffing
  // the header ends with.
  Reader in(packet.take(packet.get(8)));
  if (has_pts || has_dts) read_stamps(in, has_dts, pack);
  if (has_extension) {
    // Of the extension's flags only the one for the buffer size may be set; 01 then introduces the
    // size.
    in.expect(0x1E << 2 | 0b01, 10, "a wrong PES extension");
    pack.buffer_bytes = read_buffer_size(in);
  }
  in.expect_stuffing_to_end();
}

size_t read_padding_packet(Reader& in, bool mpeg2) {
  const size_t length = in.get(16);
  Reader packet(in.take(length));
  if (!mpeg2) packet.expect(0x0F, 8, "a wrong start of padding");
  packet.expect_stuffing_to_end();
  // The caller has consumed the start code, so its 4 bytes and the 2 of the length are added.
  return 6 + length;
}

void read_packet(Reader& in, ProgramStream& program, ParsedPack& pack) {
  in.expect(1, 24, "no packet start code");
  pack.stream_id = static_cast<uint8_t>(in.get(8));
  // Padding leaves the header, stamps and payload range at their defaults.
  if (pack.stream_id == kPadding) {
    read_padding_packet(in, program.mpeg2);
    return;
  }
  in.require(pack.stream_id == kVideo || pack.stream_id == kAudio, "an unknown stream");
  // The inner reader ends with the packet, so a bad header cannot run into the next one.
  const auto bytes = in.take(in.get(16));
  Reader packet(bytes);
  (program.mpeg2 ? read_mpeg2_packet_header : read_mpeg1_packet_header)(packet, pack);
  const auto payload = bytes.begin() + packet.position();
  pack.packet_header.assign(bytes.begin(), payload);

  Bytes& stream = pack.stream_id == kVideo ? program.video : program.audio;
  // Offsets count in the joined stream: after a first payload of 2294 bytes the next packet begins
  // at 2294.
  pack.begin = stream.size();
  stream.insert(stream.end(), payload, bytes.end());
  pack.end = stream.size();
}

void read_pack(Reader& in, ProgramStream& program) {
  const size_t offset = in.position();
  ParsedPack pack;
  read_pack_header(in, program.mpeg2, program.packs.empty() ? 0 : program.packs.back().scr, pack);
  if (in.skip_if(kSystemHeaderCode, 32)) {
    const auto header = in.take(in.get(16));
    pack.system_header.assign(header.begin(), header.end());
  }
  read_packet(in, program, pack);
  if (in.skip_if(0x100 | kPadding, 32)) {
    pack.trailing_padding = read_padding_packet(in, program.mpeg2);
  }
  // Stops where 00 00 01 begins, so the two zeros of the next start code are not counted.
  for (; in.peek(24) == 0; in.get(8)) ++pack.trailing_zeros;
  pack.size = in.position() - offset;
  program.packs.push_back(pack);
}

// The rate counts units of 50 bytes a second: 2324 bytes at 3528 take 2324 * 27000000 / 176400 =
// 355714 ticks, rounded down.
int64_t transfer_time(const ParsedPack& pack) {
  return static_cast<int64_t>(pack.size) * MIVU_TICKS_PER_SECOND / (pack.mux_rate * 50);
}

struct Shape {
  size_t pack_size;
  uint32_t mux_rate;  // 0: any
  uint8_t csps_flag, lock_flags;
};

// Indexed by the value of StreamKind, so the order must follow the enum.
constexpr Shape kShapes[] = {
    {2324, 0, 1, 0xC0},    {2324, 3528, 1, 0xC0}, {2048, 0, 0, 0},
    {2324, 6972, 0, 0xC0}, {2048, 25200, 0, 0},
};

Bytes system_header_for(const ProgramStream& program, const Shape& shape, bool video, bool audio) {
  const uint32_t rate = program.packs[0].mux_rate;
  // The 22 bits of the rate lie between two marker bits, and the conversion to Bytes keeps the low
  // 8 bits of each value. A rate of 3528 gives 80 1B 91.
  std::vector<size_t> values = {0x80 | rate >> 15,
                                rate >> 7,
                                rate << 1 | 1,
                                (audio ? 4u : 0u) | shape.csps_flag,
                                (video ? 0x21u : 0x20u) | shape.lock_flags,
                                program.mpeg2 ? 0x7Fu : 0xFFu};
  const size_t kb = video ? program.packs_of(kVideo).at(0).buffer_bytes.value() / 1024 : 0;
  if (video) values.insert(values.end(), {kVideo, 0xE0 | kb >> 8, kb});
  if (audio) values.insert(values.end(), {kAudio, 0xC0, 0x20});
  return Bytes(values.begin(), values.end());
}

}  // namespace

std::vector<ParsedPack> ProgramStream::packs_of(StreamId id) const {
  std::vector<ParsedPack> found;
  std::copy_if(packs.begin(), packs.end(), std::back_inserter(found),
               [&](const ParsedPack& pack) { return pack.stream_id == id; });
  return found;
}

ProgramStream demultiplex(std::span<const uint8_t> bytes) {
  Reader in(bytes);
  // Data too short to tell counts as MPEG-1 and then fails in the Reader.
  ProgramStream program{.mpeg2 = bytes.size() > 4 && bytes[4] >> 6 == 0b01};
  do read_pack(in, program);
  while (!in.skip_if(kEndCode, 32));
  in.require(in.left() == 0, "data behind the end code");
  return program;
}

void expect_shape_of(StreamKind kind, const ProgramStream& program) {
  const Shape& shape = kShapes[static_cast<int>(kind)];
  EXPECT_EQ(program.mpeg2, is_mpeg2(kind));
  EXPECT_EQ(program.packs[0].scr, 0);

  const bool video = !program.video.empty(), audio = !program.audio.empty();
  std::vector<Bytes> system_headers = {system_header_for(program, shape, video, audio)};
  if (kind == StreamKind::video_cd && video && audio) {
    system_headers = {system_header_for(program, shape, true, false),
                      system_header_for(program, shape, false, true)};
  }
  // The added entries are empty, so a system header in a later pack is an error.
  system_headers.resize(program.packs.size());

  for (size_t n = 0; n < program.packs.size(); ++n) {
    const ParsedPack& pack = program.packs[n];
    // Where the rate is fixed, the end code takes the last 4 bytes of the final pack; elsewhere it
    // follows a full one.
    const bool holds_end_code = shape.mux_rate != 0 && n + 1 == program.packs.size();
    const bool is_short = !video && pack.stream_id == kPadding && shape.mux_rate == 0;
    ASSERT_EQ(pack.size + (holds_end_code ? 4 : is_short ? 5 : 0), shape.pack_size) << n;
    ASSERT_EQ(pack.mux_rate, shape.mux_rate ? shape.mux_rate : program.packs[0].mux_rate) << n;
    ASSERT_EQ(pack.system_header, system_headers[n]) << n;
    if (pack.stream_id == kAudio) {
      ASSERT_EQ(pack.trailing_zeros, kind == StreamKind::video_cd ? 20u : 0u) << n;
    }
    if (n > 0) {
      const ParsedPack& previous = program.packs[n - 1];
      // The 300 ticks allow for an SCR rounded to the 300-tick unit; the SCR must still rise by at
      // least 1.
      ASSERT_GE(pack.scr - previous.scr, std::max<int64_t>(transfer_time(previous) - 300, 1)) << n;
    }
  }
}

void expect_stamps(const ProgramStream& program, StreamId id, std::span<const UnitPlace> units) {
  auto unit = units.begin();
  for (const ParsedPack& pack : program.packs_of(id)) {
    SCOPED_TRACE(testing::Message() << "the packet from byte " << pack.begin << " of " << +id);
    while (unit != units.end() && unit->start < pack.begin) ++unit;
    // No stamps if no unit starts here, or if the first to start has its headers in an earlier
    // packet, even when another unit follows it.
    if (unit == units.end() || unit->start >= pack.end || unit->begin < pack.begin) {
      ASSERT_FALSE(pack.pts);
      continue;
    }
    // A stamp counts in units of 300 ticks.
    ASSERT_TRUE(pack.pts);
    ASSERT_LE(std::abs(*pack.pts - unit->pts), 300);
    // A packet without a DTS stands for one equal to the PTS.
    ASSERT_LE(std::abs(pack.dts.value_or(*pack.pts) - unit->dts), 300);
  }
}

void expect_decodable(const ProgramStream& program, StreamId id, std::span<const UnitPlace> units) {
  const std::vector<ParsedPack> packs = program.packs_of(id);
  // `arriving` is the first unit not yet complete, `buffered` the first not yet decoded. With
  // neither packs nor units the check passes.
  auto arriving = units.begin(), buffered = units.begin();
  for (const ParsedPack& pack : packs) {
    SCOPED_TRACE(testing::Message() << "the packet from byte " << pack.begin << " of " << +id);
    // Also keeps the loop below within the units: it stops at `arriving` at the latest, whose DTS
    // is later than this SCR.
    ASSERT_LE(pack.scr + transfer_time(pack), arriving->dts);
    ASSERT_LE(arriving->dts - pack.scr, MIVU_TICKS_PER_SECOND);
    while (buffered->dts <= pack.scr) ++buffered;
    ASSERT_LE(pack.end - buffered->begin, packs[0].buffer_bytes.value());
    while (arriving != units.end() && arriving->end <= pack.end) ++arriving;
  }
  EXPECT_TRUE(arriving == units.end());
}

}  // namespace mivu
