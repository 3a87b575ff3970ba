/*
 * Checks when packs are sent: rates, SCR values, pauses, leaps in the stamps, the wrap of the
 * clock and underflow counts. Films from ordinary_film or silent_film are bent by changing their
 * stamps, then multiplexed and parsed again. expect_carried covers what must hold even for late
 * units, and expect_decodable is added where the decoder's buffer has to work out as well. Tests
 * of the Schedule suite run once for each stream kind, the others pick the kinds whose numbers
 * they know. Where steps or underflows are counted, a MuxRig is fed completely and then run.
 */
#include <gmock/gmock.h>

#include "mux/made_up_streams.h"

namespace mivu {
namespace {

constexpr int64_t kSecond = kTicksPerSecond, kHour = 3600 * kSecond;

// All that holds however late the units arrive.
ProgramStream expect_carried(const Film& film) {
  // Leaves out expect_decodable, because a leap in the stamps may make units late or early without
  // any byte or stamp being wrong.
  const ProgramStream program = demultiplex(multiplex(film));
  expect_shape_of(film.kind, program);
  EXPECT_TRUE(program.video == film.video_bytes());
  EXPECT_TRUE(program.audio == film.audio_bytes());
  expect_stamps(program, kVideo, film.video_places());
  expect_stamps(program, kAudio, film.audio_places());
  return program;
}

class Schedule : public testing::TestWithParam<StreamKind> {};
INSTANTIATE_TEST_SUITE_P(, Schedule, testing::ValuesIn(kAllKinds));

TEST_P(Schedule, AnOrdinaryFilmPlaysInTime) {
  for (const bool with_sound : {true, false}) {
    Film film = ordinary_film(GetParam());
    film.audio_wanted = with_sound;
    // With no frames there are neither audio packs nor units, so the audio check below passes
    // trivially.
    if (!with_sound) film.frames.clear();
    const ProgramStream program = expect_carried(film);
    expect_decodable(program, kVideo, film.video_places());
    expect_decodable(program, kAudio, film.audio_places());
  }
}

TEST_P(Schedule, AStreamThatEndsEmptyLeavesTheOtherAlone) {
  Film silent = ordinary_film(GetParam(), 12), blind = silent;
  silent.frames.clear();
  blind.pictures.clear();
  // Copies each film, since the flags are changed between the two runs.
  for (Film film : {silent, blind}) {
    expect_carried(film);
    const Bytes with_empty_stream = multiplex(film);
    film.video_wanted = !film.pictures.empty();
    film.audio_wanted = !film.frames.empty();
    // A stream that was announced but stayed empty must give the same bytes as one never asked
    // for, system header included.
    EXPECT_TRUE(with_empty_stream == multiplex(film));
  }
}

TEST_P(Schedule, AudioAloneKeepsUpWithItsStamps) {
  Film film = ordinary_film(GetParam(), 750);
  film.pictures.clear();
  const ParsedPack last = demultiplex(multiplex(film)).packs_of(kAudio).back();
  // If audio packs fell behind a little each time, the last would be sent after its frames were
  // due.
  EXPECT_LT(last.scr, film.audio_places().back().pts);
}

TEST_P(Schedule, RunsOnAcrossTheWrapOfTheClock) {
  Film film = ordinary_film(GetParam(), 50);
  // Starts the film one second before the clock wraps.
  film.leap(0, kClockRange - kSecond);
  const ProgramStream program = expect_carried(film);
  expect_decodable(program, kVideo, film.video_places());
  // Proves that the film did cross the wrap; without this a shorter film would pass unnoticed.
  EXPECT_GT(program.packs.back().scr, kClockRange);
}

TEST_P(Schedule, ALeapOfMinutesOrHoursCostsNoPacks) {
  const Film film = ordinary_film(GetParam(), 24);
  const size_t usual_packs = demultiplex(multiplex(film)).packs.size();

  Film both = film, minutes = film, video_alone = film, audio_alone = film, there_and_back = film;
  // 26 hours is just short of the clock's range of about 26.5 hours.
  both.leap(kSecond / 2, 26 * kHour);
  // Padded at 75 packs a second, two minutes would take 9000 packs, far above the 100 allowed
  // below.
  minutes.leap(kSecond / 2, 2 * 60 * kSecond);  // more than a minute of VideoCD's packs
  // Here only one stream leaps while the other runs on.
  video_alone.pictures = both.pictures;
  audio_alone.frames = both.frames;
  // A single picture and a single frame are far off, by different amounts, and the stamps after
  // them return to normal.
  there_and_back.pictures[5].dts = there_and_back.pictures[5].pts = 10 * kHour;
  there_and_back.frames[5] = 3 * kHour;
  for (const Film& leaping : {both, minutes, video_alone, audio_alone, there_and_back}) {
    EXPECT_LT(expect_carried(leaping).packs.size(), usual_packs + 100);
  }
}

TEST_P(Schedule, NoStampRateOrSizeStopsIt) {
  const Film film = ordinary_film(GetParam(), 24);
  std::vector<Film> films(6, film);
  films[0].leap(0, (int64_t{1} << 52) - 2 * kSecond);
  // The assignment inside gives a PTS of -1, and the DTS lies two picture periods before that.
  for (MadeUpPicture& picture : films[1].pictures)
    picture.dts = (picture.pts = -1) - 2 * kPicturePeriod;
  films[2].rate400 = 0;
  films[2].vbv_buffer_size = INT32_MIN;
  films[3].rate400 = UINT32_MAX;
  films[3].vbv_buffer_size = INT32_MAX;
  films[3].frames = {0};
  films[3].pictures.resize(2);
  films[3].leap(1, kHour);
  // At 9 bytes each, some 250 pictures or fewer begin in one packet.
  films[4].pictures.assign(5000, {PictureType::p, 9});
  films[5].frames = {0};
  films[5].pictures = {{PictureType::i, 1}};
  for (const Film& odd : films) {
    SCOPED_TRACE(&odd - films.data());
    // Only the payload is compared: with such stamps and rates, the shape and the timing need not
    // hold.
    const ProgramStream program = demultiplex(multiplex(odd));
    EXPECT_TRUE(program.video == odd.video_bytes());
    EXPECT_TRUE(program.audio == odd.audio_bytes());
  }
}

TEST(Layout, RateAndBufferFollowTheVideoWhereTheKindDoesNotFixThem) {
  const struct {
    StreamKind kind;
    uint32_t rate400;
    int level;
    uint32_t mux_rate, buffer_kb;
    // Whole packs that fit into a second at the mux rate: 3911 * 50 / 2324 is 84.1, so 84, and
    // 3528 * 50 / 2324 is 75.9, so 75.
    int64_t packs_per_second;
  } kCases[] = {
      {StreamKind::mpeg1, 3000, MIVU_LEVEL_MAIN, 3911, 40 + 123, 84},
      {StreamKind::mpeg1, 3001, MIVU_LEVEL_MAIN, 3912, 40 + 113, 84},
      {StreamKind::mpeg2, 16250, MIVU_LEVEL_HIGH, 23314, 216 + 123, 569},
      {StreamKind::mpeg2, 16251, MIVU_LEVEL_HIGH, 23315, 216 + 113, 569},
      {StreamKind::mpeg2, 3000, MIVU_LEVEL_LOW, 4769, 40, 116},
      {StreamKind::video_cd, 2875, MIVU_LEVEL_MAIN, 3528, 46, 75},
      {StreamKind::svcd, 5000, MIVU_LEVEL_MAIN, 6972, 230, 150},
      {StreamKind::dvd, 15000, MIVU_LEVEL_MAIN, 25200, 232, 615},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(&c - kCases);
    Film film = ordinary_film(c.kind, 2);
    film.rate400 = c.rate400;
    film.level = c.level;
    film.vbv_buffer_size = 112;
    const ProgramStream program = demultiplex(multiplex(film));
    EXPECT_EQ(program.packs[0].mux_rate, c.mux_rate);
    EXPECT_EQ(program.packs_of(kVideo)[0].buffer_bytes, c.buffer_kb * 1024);
    const int64_t period = kSecond / c.packs_per_second;
    // An MPEG-1 SCR is rounded down to 300 ticks: 27000000 / 84 = 321428 becomes 321300.
    EXPECT_EQ(program.packs[1].scr, is_mpeg2(c.kind) ? period : period / 300 * 300);
  }
}

TEST(Pauses, VideoCdIsPaddedToSeventyFiveSectorsASecond) {
  Film film = ordinary_film(StreamKind::video_cd, 24);
  film.leap(kSecond / 2, 10 * kSecond);
  const ProgramStream program = expect_carried(film);
  for (size_t n = 0; n < program.packs.size(); ++n) {
    // Exact equality, through the pause too: a sector lasts 360000 ticks, a multiple of 300, so
    // nothing is lost to rounding.
    ASSERT_EQ(program.packs[n].scr, static_cast<int64_t>(n) * kSecond / 75);
  }
  EXPECT_EQ(program.packs[3].stream_id, kAudio);
}

TEST(Pauses, TheScrJumpsWhileTheVideoIsFarAheadButNotPastTheAudio) {
  Film film = ordinary_film(StreamKind::dvd, 3);
  // The sound goes on while the third picture waits until 5 seconds, so the clock cannot simply
  // leap to that picture.
  film.frames = ordinary_film(StreamKind::dvd, 75).frames;
  film.pictures[2].dts = film.pictures[2].pts = 5 * kSecond;
  MuxRig rig(film);
  rig.feed_all();
  // Uses the rig because the number of steps is checked as well as the bytes.
  ASSERT_EQ(rig.run(), MuxResult::ended);

  const ProgramStream program = demultiplex(rig.collected);
  EXPECT_EQ(program.packs_of(kPadding).size(), 2u);  // the first and the last
  expect_decodable(program, kAudio, film.audio_places());
  // A step for each pack period would be some 2800.
  EXPECT_LT(rig.steps, 2000);
  const int64_t lead = film.video_places()[2].dts - program.packs_of(kVideo).back().scr;
  EXPECT_THAT(lead, testing::AllOf(testing::Gt(kSecond * 48 / 100), testing::Lt(kSecond * 7 / 10)));
}

TEST(Pauses, VideoGoesOnOnceItIsLessThanSevenTenthsOfASecondAhead) {
  const struct {
    StreamKind kind;
    uint32_t payload;
    int64_t period, jump;  // only an MPEG-2 clock jumps, to half a second before the DTS
  } kCases[] = {{StreamKind::video_cd, 2294, kSecond / 75, 0},
                {StreamKind::svcd, 2288, kSecond / 150, kSecond / 5 - kSecond / 150}};
  for (const auto& c : kCases) {
    Film film = silent_film(c.kind, {{PictureType::i, c.payload}, {PictureType::p, c.payload}});
    // Taking off the start delay puts the DTS at 2.7 seconds on the clock of the SCR. At 2 seconds
    // it is exactly 0.7 seconds ahead, which is still too far, so the pack goes out one period
    // later.
    film.pictures[1].dts = film.pictures[1].pts = kSecond * 27 / 10 - start_delay(c.kind);
    const ProgramStream program = expect_carried(film);
    EXPECT_EQ(program.packs_of(kVideo).at(1).scr, 2 * kSecond + c.period);
    // For SVCD this adds up to 2.2 seconds and one period, where 2.2 is the DTS of 2.7 less half a
    // second.
    EXPECT_EQ(program.packs.back().scr, 2 * kSecond + 2 * c.period + c.jump);
  }
}

TEST(Pauses, TheFirstAudioPackGoesOutEarlyHoweverLateTheSoundBegins) {
  Film film = ordinary_film(StreamKind::svcd, 24);
  // expect_decodable would not fit this film, as the first audio pack leads its frames by more
  // than a second.
  for (int64_t& pts : film.frames) pts += 2 * kSecond;
  const auto packs = expect_carried(film).packs_of(kAudio);
  // A tenth of a second and one pack period: 2700000 + 180000 ticks.
  EXPECT_EQ(packs[0].scr, kSecond / 10 + kSecond / 150);
  EXPECT_GT(packs[1].scr, 2 * kSecond);
}

TEST(Underflows, PacketsThatComeAfterTheirStampsAreCounted) {
  for (const bool stamps_stand_still : {false, true}) {
    Film film = ordinary_film(StreamKind::svcd, 24);
    if (stamps_stand_still) {
      // The last picture and the last four frames are due at time 0, long before their packets can
      // be sent.
      film.pictures.back().dts = film.pictures.back().pts = 0;
      std::fill(film.frames.end() - 4, film.frames.end(), 0);
    }
    MuxRig rig(film);
    rig.feed_all();
    ASSERT_EQ(rig.run(), MuxResult::ended);
    // Compared with the flag, so the ordinary film must count no underflow at all.
    EXPECT_EQ(rig.mux.video_underflows > 0, stamps_stand_still);
    EXPECT_EQ(rig.mux.audio_underflows > 0, stamps_stand_still);
  }
}

}  // namespace
}  // namespace mivu
