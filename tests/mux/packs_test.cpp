/*
 * Checks how single packs are built: the exact bytes of packet headers, stuffing against padding,
 * which packets carry stamps, and where the disc kinds begin new packs. A test makes up a film,
 * multiplexes it and parses the result with demultiplex, so most expectations are about fields of
 * ParsedPack. Picture sizes are chosen relative to the payload of a full packet, because that
 * decides which packet a picture falls into. The last test steps a MuxRig instead, as it reads the
 * host's fields between steps.
 */
#include <gmock/gmock.h>

#include "mux/made_up_streams.h"

namespace mivu {
namespace {

using enum PictureType;
using testing::ElementsAre;

// Bytes a video packet carries in a full pack: the pack size less the pack header, the start code
// with its length, and the packet header. That gives 2324 - 12 - 6 - 12 = 2294, 2048 - 14 - 6 - 16
// = 2012 and 2324 - 14 - 6 - 16 = 2288.
constexpr uint32_t kMpeg1Payload = 2294, kMpeg2Payload = 2012, kSvcdPayload = 2288;

// Suits only films whose video comes through unchanged; where the multiplexer inserts bytes of its
// own, the comparison with video_bytes() fails.
std::vector<ParsedPack> video_packs(const Film& film) {
  const ProgramStream program = demultiplex(multiplex(film));
  expect_shape_of(film.kind, program);
  EXPECT_TRUE(program.video == film.video_bytes());
  expect_stamps(program, kVideo, film.video_places());
  return program.packs_of(kVideo);
}

std::string hex(const Bytes& bytes) {
  std::string text;
  for (const uint8_t byte : bytes) {
    text += {"0123456789ABCDEF"[byte >> 4], "0123456789ABCDEF"[byte & 15]};
  }
  return text;
}

TEST(Packs, PacketHeadersHaveAFixedLength) {
  const struct {
    StreamKind kind;
    uint32_t payload;
    std::string i_picture, continued, b_picture, first_audio, later_audio;
  } kCases[] = {
      {StreamKind::mpeg1, kMpeg1Payload, "603C3100019AB11100019AB1", "FFFFFFFFFFFFFFFFFFFFFF0F",
       "FFFFFFFFFFFFFF210001B6D1", "40202100017E91", "FFFF210001C211"},
      {StreamKind::video_cd, kMpeg1Payload, "602E3100030E011100030E01", "FFFFFFFFFFFFFFFFFF602E0F",
       "FFFFFFFFFF602E2100032A21", "4020210001F1E1", "40202100033561"},
      {StreamKind::mpeg2, kMpeg2Payload, "80C10D3100019AB11100019AB11E603C",
       "80000DFFFFFFFFFFFFFFFFFFFFFFFFFF", "80800D210001B6D1FFFFFFFFFFFFFFFF",
       "8081082100017E911E4020", "808008210001C211FFFFFF"},
      {StreamKind::svcd, kSvcdPayload, "81C10D3100019AB11100019AB11E60E6",
       "81010D1E60E6FFFFFFFFFFFFFFFFFFFF", "81810D210001B6D11E60E6FFFFFFFFFF",
       "8181082100017E911E4020", "818108210001C2111E4020"},
      {StreamKind::dvd, kMpeg2Payload, "80C10D3100019AB11100019AB11E60E8",
       "80000DFFFFFFFFFFFFFFFFFFFFFFFFFF", "80800D210001B6D1FFFFFFFFFFFFFFFF",
       "8081082100017E911E4020", "808008210001C211FFFFFF"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(static_cast<int>(c.kind));
    Film film = silent_film(c.kind, {{i, 2 * c.payload}, {b, c.payload}});
    film.audio_wanted = true;
    film.frame_size = 600;
    for (int n = 0; n < 10; ++n) film.frames.push_back(n * kFramePeriod);
    const ProgramStream program = demultiplex(multiplex(film));
    const auto video = program.packs_of(kVideo), audio = program.packs_of(kAudio);
    EXPECT_EQ(hex(video.at(0).packet_header), c.i_picture);
    EXPECT_EQ(hex(video.at(1).packet_header), c.continued);
    EXPECT_EQ(hex(video.at(2).packet_header), c.b_picture);
    EXPECT_EQ(hex(audio.at(0).packet_header), c.first_audio);
    EXPECT_EQ(hex(audio.at(1).packet_header), c.later_audio);
  }
}

TEST(Packs, UpToSixMissingBytesAreStuffedAndMoreArePadded) {
  for (const auto& [kind, payload, header] : {std::tuple{StreamKind::mpeg1, kMpeg1Payload, 12u},
                                              std::tuple{StreamKind::mpeg2, kMpeg2Payload, 16u}}) {
    // An MPEG-1 padding packet takes at least 7 bytes: 4 of start code, 2 of length and the 0x0F.
    // Smaller gaps must go into the packet header, so 5 missing bytes make an MPEG-1 header of 17,
    // while 7 leave it at 12 and add a padding packet.
    for (const uint32_t missing : {0u, 1u, 5u, 6u, 7u, 8u, payload - 1}) {
      SCOPED_TRACE(missing);
      const auto packs = video_packs(silent_film(kind, {{i, 2 * payload - missing}}));
      ASSERT_EQ(packs.size(), 2u);
      EXPECT_EQ(packs[1].packet_header.size(), header + (missing < 7 ? missing : 0));
      EXPECT_EQ(packs[1].trailing_padding, missing < 7 ? 0 : missing);
    }
  }
}

TEST(Packs, StampsBelongToTheFirstPictureStartCodeInThePacket) {
  // The second picture's headers begin in the second packet; a third picture follows closely.
  const auto stamped = [](uint32_t header_length) {
    std::vector<bool> result;
    // With P for the payload, the second picture begins at 2P - 100. A header length of 99 puts
    // its start code at 2P - 1, still in the second packet; 100 puts it at 2P, in the third. The
    // third packet then has no stamps, although the P picture starts in it at 2P + 400, because
    // the first start code there belongs to headers from the packet before.
    const Film film = silent_film(
        StreamKind::mpeg1,
        {{i, 2 * kMpeg1Payload - 100}, {i, 500, header_length}, {p, kMpeg1Payload}, {p, 100}});
    for (const ParsedPack& pack : video_packs(film)) result.push_back(pack.pts.has_value());
    return result;
  };
  EXPECT_THAT(stamped(99), ElementsAre(true, true, true, true));
  EXPECT_THAT(stamped(100), ElementsAre(true, false, false, true));
}

TEST(Packs, OnDiscsAnIPictureBeginsAPackBehindASequenceHeader) {
  for (const StreamKind kind : {StreamKind::svcd, StreamKind::dvd}) {
    const Film film = silent_film(
        kind,
        {{i, 100}, {p, 100}, {i, 3000}, {.type = i, .size = 50, .has_sequence_header = false}});
    // video_packs would fail here, since the multiplexed video is longer than the film's.
    const ProgramStream program = demultiplex(multiplex(film));
    expect_shape_of(kind, program);

    Bytes expected = film.video_bytes();
    // The pictures begin at 0, 100, 200 and 3200. The last one has no sequence header of its own,
    // so kStreamHead is expected in front of it, and its packet begins with those bytes.
    expected.insert(expected.begin() + 3200, kStreamHead.begin(), kStreamHead.end());
    EXPECT_TRUE(program.video == expected);
    std::vector<size_t> stamped_packets;
    for (const ParsedPack& pack : program.packs_of(kVideo)) {
      if (pack.dts) stamped_packets.push_back(pack.begin);
    }
    EXPECT_THAT(stamped_packets, ElementsAre(0, 200, 3200));
  }
}

TEST(Packs, DvdLeavesAPaddingPackBeforeEveryGopButTheFirst) {
  const auto order = [](PictureType second) {
    const uint32_t size = kMpeg2Payload;
    const Film film =
        silent_film(StreamKind::dvd, {{i, size}, {second, size}, {i, size}, {i, size}});
    const ProgramStream program = demultiplex(multiplex(film));
    expect_shape_of(film.kind, program);
    std::string letters;
    for (const ParsedPack& pack : program.packs) letters += pack.stream_id == kVideo ? 'V' : '-';
    return letters;
  };
  EXPECT_EQ(order(p), "-VV-VV-");
  EXPECT_EQ(order(i), "-VVVV-");
}

TEST(Packs, VideoCdCompletesItsShortPaddingPacksWithZeros) {
  // Behind the first two, and behind the last one of a pause.
  const auto zeros = [](bool video, bool audio) {
    Film film = ordinary_film(StreamKind::video_cd, 3);
    if (!video) film.pictures.clear();
    if (!audio) film.frames.clear();
    film.leap(kPicturePeriod * 2, kTicksPerSecond);
    const auto packs = demultiplex(multiplex(film)).packs_of(kPadding);
    // The last padding pack of the film comes after the pause, so the pause ends with the one
    // before it.
    return std::vector{packs.at(0).trailing_zeros, packs.at(1).trailing_zeros,
                       packs.end()[-2].trailing_zeros};
  };
  EXPECT_THAT(zeros(true, true), ElementsAre(0, 20, 0));
  EXPECT_THAT(zeros(true, false), ElementsAre(0, 0, 0));
  // Without video, the later padding packs need 5 zeros, the same 5 bytes by which expect_shape_of
  // lets such packs fall short in the kinds without a fixed rate.
  EXPECT_THAT(zeros(false, true), ElementsAre(2, 5, 5));
}

TEST(Packs, TheHostLearnsOfEachPackInWhichAnIPictureBegins) {
  // The second I picture has its start code in the next packet, and the third shares its packet.
  Film film = silent_film(
      StreamKind::mpeg1,
      {{i, 2 * kMpeg1Payload - 10}, {i, kMpeg1Payload + 10, 20}, {p, 100}, {i, 2 * kMpeg1Payload}});
  for (MadeUpPicture& picture : film.pictures) picture.pts += 3000;
  const auto places = film.video_places();

  MuxRig rig(film);
  rig.feed_all();
  std::vector<std::tuple<uint32_t, int64_t, int64_t>> reports;
  while (rig.step() == MuxResult::progress) {
    const MplexBuffer host = rig.host;
    // The unary plus passes a value instead of a reference to the field.
    if (host.key_frame) reports.emplace_back(+host.packs_written, +host.pts, +host.dts);
    // Cleared here so that a flag found set after a later step was set by that step.
    rig.host.key_frame = 0;
  }
  EXPECT_THAT(reports, ElementsAre(std::tuple(2, places[0].pts, places[0].dts),
                                   std::tuple(3, places[1].pts, places[1].dts),
                                   std::tuple(5, places[2].pts, places[2].dts)));
}

}  // namespace
}  // namespace mivu
