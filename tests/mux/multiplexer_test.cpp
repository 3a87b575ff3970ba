/*
 * Checks the multiplexer on streams of noise, with no encoder involved. For each kind the fixture
 * multiplexes a film of 30 pictures once with everything fed beforehand; most tests then vary the
 * order of feeding, the thread, the room or the target and ask for the same bytes. The others
 * cover failures, which must last, and what a fresh multiplexer asks for first. Feeding and
 * stepping go through MuxRig, and the result of a step tells whether to go on, feed more or stop.
 */
#include <gtest/gtest.h>

#include <random>
#include <thread>

#include "mux/made_up_streams.h"

namespace mivu {
namespace {

class Multiplexer : public testing::TestWithParam<StreamKind> {
 protected:
  // Each member may use those above it, as expected uses film and name uses scratch, so their
  // order matters.
  const Film film = ordinary_film(GetParam(), 30);
  const Bytes expected = multiplex(film);
  const ScratchDirectory scratch;
  const std::filesystem::path name = scratch / "film.mpg";
};
INSTANTIATE_TEST_SUITE_P(, Multiplexer, testing::ValuesIn(kAllKinds));

TEST_P(Multiplexer, TheFileIsWhatAHostCollects) {
  MuxRig rig(film, name.u16string());
  rig.feed_video();
  // One picture without any sound gives no pack yet, and the file is not created before there is
  // one.
  EXPECT_EQ(rig.run(), MuxResult::waiting);
  EXPECT_FALSE(std::filesystem::exists(name));

  rig.feed_all();
  while (mux_step(rig.mux, nullptr) == MuxResult::progress) continue;
  // The file is complete as soon as the last step has returned, even before it is closed.
  EXPECT_TRUE(read_file(name) == expected);
  EXPECT_TRUE(mux_close(rig.mux));
}

TEST_P(Multiplexer, ThePacksDoNotDependOnWhenStepsAreRun) {
  for (const unsigned seed : {1, 2, 3}) {
    std::minstd_rand random(seed);
    MuxRig rig(film);
    for (MuxResult result = MuxResult::waiting; result != MuxResult::ended;) {
      const bool flush = random() % 3 == 0;
      // Seed 1 feeds video in about one draw of four and seed 3 in about three, so either stream
      // may run far ahead. Two times in three the bytes stay in the writer, and the multiplexer
      // has to wait for them.
      random() % 4 < seed ? rig.feed_video(flush) : rig.feed_audio(flush);
      result = rig.run();
      ASSERT_NE(result, MuxResult::failed);
    }
    EXPECT_TRUE(rig.collected == expected);
  }
}

TEST_P(Multiplexer, TheStreamsMayBeFedFromAnotherThread) {
  MuxRig rig(film);
  // The sum calls all three feeds in each round, where a logical or would stop at the first that
  // succeeds. The loop ends when both streams have ended.
  std::thread encoder([&] {
    while (rig.feed_video() + rig.feed_audio() + rig.feed_audio() > 0) std::this_thread::yield();
  });
  MuxResult result;
  do {
    // The answer is dropped; the call has to be harmless while the other thread feeds.
    mux_needs_video(rig.mux);
    result = rig.step();
  } while (result == MuxResult::progress || result == MuxResult::waiting);
  encoder.join();
  EXPECT_TRUE(rig.collected == expected);
}

TEST_P(Multiplexer, OnlyTheStreamThatItAsksForEndsItsWait) {
  for (const bool wanted_first : {true, false}) {
    MuxRig rig(film);
    while (rig.run() == MuxResult::waiting) {
      const bool video = mux_needs_video(rig.mux);
      ASSERT_FALSE(video ? rig.video.units.status().ended : rig.audio.units.status().ended);
      if (!wanted_first) {
        // A unit for the other stream must not get the multiplexer going.
        video ? rig.feed_audio() : rig.feed_video();
        ASSERT_EQ(rig.step(), MuxResult::waiting);
      }
      video ? rig.feed_video() : rig.feed_audio();
    }
    EXPECT_TRUE(rig.collected == expected);
  }
}

TEST_P(Multiplexer, WhenItLacksNothingItAsksForTheStreamThatItLastPacked) {
  MuxRig rig(film);
  rig.feed_all();
  // A step may make progress without giving a pack, so the loop steps until bytes come. Padding
  // belongs to neither stream and is passed over.
  for (const ParsedPack& pack : demultiplex(expected).packs) {
    const size_t before = rig.collected.size();
    while (rig.collected.size() == before && rig.step() == MuxResult::progress) continue;
    if (pack.stream_id == kPadding) continue;
    ASSERT_EQ(mux_needs_video(rig.mux), pack.stream_id == kVideo);
  }
}

TEST_P(Multiplexer, TooLittleRoomLosesNothingAndTheEndComesOnItsOwn) {
  const auto pack_size = static_cast<uint32_t>(demultiplex(expected).packs[0].size);
  MuxRig rig(film);
  rig.feed_all();
  uint32_t copies = 0;
  for (MuxResult result = MuxResult::progress; result == MuxResult::progress;) {
    const size_t before = rig.collected.size();
    // One byte too few gives waiting and no output, and the pack must still come once there is
    // room.
    ASSERT_EQ(rig.step(pack_size - 1), MuxResult::waiting);
    ASSERT_EQ(rig.collected.size(), before);
    result = rig.step(pack_size);
    copies += rig.collected.size() > before;
    ASSERT_EQ(+rig.host.packs_written, copies);
  }
  // Cleared to show that a call sets the total and does not add to it, even when no pack is left
  // to give.
  rig.host.packs_written = 0;
  EXPECT_EQ(rig.step(), MuxResult::ended);
  EXPECT_EQ(+rig.host.packs_written, copies);
  EXPECT_TRUE(rig.collected == expected);
}

#ifndef _WIN32
TEST_P(Multiplexer, AFailedWriteStopsItForGood) {
  for (const size_t limit : {size_t{0}, expected.size() / 2, expected.size() - 1}) {
    MuxRig rig(film, name.u16string());
    rig.feed_all();
    {
      const FileSizeLimit full_disk(limit);
      EXPECT_EQ(rig.run(), MuxResult::failed);
    }
    // The limit is lifted by now, yet the failure stays.
    EXPECT_EQ(rig.step(), MuxResult::failed);
    EXPECT_FALSE(mux_close(rig.mux));
    EXPECT_EQ(read_file(name).size(), limit);
  }
}
#endif

TEST(MultiplexerFaults, AFileThatCannotBeCreatedOrIsClosedEarlyIsAFailure) {
  const ScratchDirectory scratch;
  MuxRig nowhere(ordinary_film(StreamKind::dvd, 3), (scratch / "missing/film.mpg").u16string());
  nowhere.feed_all();
  EXPECT_EQ(nowhere.step(), MuxResult::failed);
  EXPECT_FALSE(mux_close(nowhere.mux));

  MuxRig cut_short(ordinary_film(StreamKind::dvd, 3), (scratch / "film.mpg").u16string());
  cut_short.feed_all();
  EXPECT_EQ(cut_short.step(), MuxResult::progress);
  // One step does not complete the film, so closing here reports a failure and later steps fail
  // too.
  EXPECT_FALSE(mux_close(cut_short.mux));
  EXPECT_EQ(cut_short.step(), MuxResult::failed);
}

TEST(MultiplexerFaults, UnitsWithoutTheirBytesAreAFailure) {
  const Film film = silent_film(StreamKind::mpeg2, {{PictureType::i, 100}});
  MuxRig rig(film);
  rig.feed_video();
  rig.video.units.push({.size = 5000, .picture_type = PictureType::p});
  rig.feed_all();
  // While a stream is open, missing bytes are a reason to wait. Once feed_all has ended it they
  // can no longer come, so the run fails after two packs.
  EXPECT_EQ(rig.run(), MuxResult::failed);
  EXPECT_EQ(rig.collected.size(), 2 * 2048u);
}

TEST(MultiplexerFaults, AHostWithoutABufferGetsNothing) {
  MuxRig rig(ordinary_film(StreamKind::mpeg1, 3));
  rig.feed_all();
  // Room without a destination counts as no buffer, and the rig has no file name either, so a pack
  // has nowhere to go.
  MplexBuffer host{.free_bytes = MIVU_MAX_PACK_SIZE};
  EXPECT_EQ(mux_step(rig.mux, &host), MuxResult::waiting);
  EXPECT_EQ(mux_step(rig.mux, nullptr), MuxResult::waiting);
}

TEST(MultiplexerStart, AsksForTheStreamThatItLacksBeforeAnyStep) {
  Film film = ordinary_film(StreamKind::mpeg1, 3);
  MuxRig both(film);
  EXPECT_TRUE(mux_needs_video(both.mux));
  both.feed_video();
  // With a picture at hand, it is the sound that is lacking.
  EXPECT_FALSE(mux_needs_video(both.mux));

  film.video_wanted = false;
  MuxRig audio_alone(film);
  audio_alone.feed_audio();
  EXPECT_FALSE(mux_needs_video(audio_alone.mux));
}

TEST(MultiplexerStart, TwoEmptyStreamsMakeNoFile) {
  const ScratchDirectory scratch;
  MuxRig rig(Film(), (scratch / "film.mpg").u16string());
  rig.feed_all();
  // With no pack to write there is no file to create, and closing still succeeds.
  EXPECT_EQ(rig.step(), MuxResult::ended);
  EXPECT_TRUE(mux_close(rig.mux));
  EXPECT_TRUE(scratch.file_names().empty());
}

}  // namespace
}  // namespace mivu
