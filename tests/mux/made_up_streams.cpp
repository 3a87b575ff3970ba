/*
 * Builds made-up films and runs them through the multiplexer without an encoder. A Film says how
 * large its units are and when they are due; from that its methods work out both the bytes to feed
 * and the places and times to expect back. MuxRig keeps a copy of the film, feeds it unit by unit
 * into the streams that its multiplexer reads, and gathers the packs that the steps give. The
 * multiplex function does all this in one go, with everything fed before the first step.
 */
#include "mux/made_up_streams.h"

#include <gtest/gtest.h>

#include <random>

namespace mivu {
namespace {

// The same size and seed give the same bytes each time, so a film can make its bytes again for
// comparison. Video and audio use different seeds, which lets a mix-up show.
Bytes noise(size_t size, unsigned seed) {
  std::minstd_rand random(seed);
  Bytes bytes(size);
  for (uint8_t& byte : bytes) byte = static_cast<uint8_t>(random() >> 8);
  return bytes;
}

Timecode27M stamp(StreamKind kind, int64_t ticks) {
  return timecode_from_double(kind, static_cast<double>(ticks));
}

template <class Stream, class Unit>
void push(Stream& stream, const Unit& unit, const uint8_t* bytes, bool flush) {
  // The unit is announced before its bytes, so without a flush the multiplexer can meet a unit
  // whose bytes it cannot read yet.
  stream.units.push(unit);
  bit_writer_make_room(stream.writer, unit.size);
  for (uint32_t n = 0; n < unit.size; ++n) bit_writer_put_code(stream.writer, bytes[n], 8);
  // The flush is run only if asked for, since the right side is skipped when flush is false.
  EXPECT_TRUE(!flush || bit_writer_flush(stream.writer));
}

}  // namespace

Bytes Film::video_bytes() const {
  return noise(pictures.empty() ? 0 : video_places().back().end, 1);
}

Bytes Film::audio_bytes() const { return noise(frames.size() * frame_size, 2); }

std::vector<UnitPlace> Film::video_places() const {
  std::vector<UnitPlace> places;
  size_t at = 0;
  for (const MadeUpPicture& picture : pictures) {
    places.push_back({at, at + picture.header_length, at + picture.size,
                      picture.pts + start_delay(kind), picture.dts + start_delay(kind)});
    at += picture.size;
  }
  return places;
}

std::vector<UnitPlace> Film::audio_places() const {
  std::vector<UnitPlace> places;
  for (const int64_t pts : frames) {
    const size_t at = places.size() * frame_size;
    places.push_back({at, at, at + frame_size, pts + start_delay(kind), pts + start_delay(kind)});
  }
  return places;
}

void Film::leap(int64_t time, int64_t by) {
  for (MadeUpPicture& picture : pictures) {
    // The DTS decides for both times, so a picture decoded before the leap but shown after it
    // stays where it was.
    if (picture.dts < time) continue;
    picture.dts += by;
    picture.pts += by;
  }
  for (int64_t& pts : frames) pts += pts < time ? 0 : by;
}

Film ordinary_film(StreamKind kind, int pictures) {
  constexpr uint32_t kRates400[] = {2875, 2875, 10000, 5500, 15000};
  Film film{.kind = kind, .rate400 = kRates400[static_cast<int>(kind)]};
  if (is_mpeg2(kind)) film.vbv_buffer_size = 112;

  // An I picture weighs 6, a P picture 3 and a B picture 1: 23 for a GOP.
  const uint32_t weight = film.rate400 * 50 * 12 / 25 / 23;
  std::minstd_rand random;
  for (int n = 0; n < pictures; ++n) {
    MadeUpPicture picture{.type = PictureType::b, .size = weight, .dts = n * kPicturePeriod};
    picture.pts = picture.dts;
    if (n % 3 == 0) {
      picture.type = n % 12 == 0 ? PictureType::i : PictureType::p;
      picture.size *= n % 12 == 0 ? 6 : 3;
      picture.header_length = n % 12 == 0 ? 150 : 0;
      // In periods, picture 0 is decoded at 0 and shown at 3, the B pictures 1 and 2 are decoded
      // and shown at 1 and 2, and picture 3 is decoded at 3 and shown at 6.
      picture.pts += 3 * kPicturePeriod;
    }
    picture.size -= random() % 300;
    film.pictures.push_back(picture);
  }
  for (int64_t time = 0; time < pictures * kPicturePeriod; time += kFramePeriod) {
    film.frames.push_back(time + kPicturePeriod);
  }
  return film;
}

Film silent_film(StreamKind kind, std::vector<MadeUpPicture> pictures) {
  int64_t time = 0;
  // The time goes up before it is assigned, so the first picture falls at one period and not at
  // zero.
  for (MadeUpPicture& picture : pictures) picture.dts = picture.pts = time += kPicturePeriod;
  return {.kind = kind, .pictures = pictures, .audio_wanted = false};
}

// The multiplexer holds pointers to the rig's own streams, or null for one that is not wanted, so
// a rig must stay where it was built. Members are set up in the order of the header, with mux
// ahead of film_, which is why mux is built from the parameter.
MuxRig::MuxRig(const Film& film, std::optional<Path> program_name)
    : mux({film.kind, film.level, film.vbv_buffer_size, program_name},
          film.video_wanted ? &video : nullptr, film.audio_wanted ? &audio : nullptr),
      film_(film),
      video_bytes_(film.video_bytes()),
      audio_bytes_(film.audio_bytes()) {
  // A tenth above the average, 3162 for 2875, worked out in 64 bits and capped so that it fits the
  // field.
  const uint64_t peak = std::min<uint64_t>(uint64_t{film.rate400} * 11 / 10, UINT32_MAX);
  video.info = {.rate400 = film.rate400,
                .peak_rate400 = static_cast<uint32_t>(peak),
                .head_length = static_cast<uint32_t>(kStreamHead.size())};
  std::copy(kStreamHead.begin(), kStreamHead.end(), video.info.head_bytes.begin());
  audio.info = {.bitrate_index = MIVU_AUDIO_224_KBPS, .sampling_frequency = 1};
}

bool MuxRig::feed_video(bool flush) {
  // Calls after the last unit end the stream again, which must succeed each time: tests go on
  // feeding a stream that is already finished.
  if (pictures_fed_ == film_.pictures.size()) {
    EXPECT_TRUE(video.finish());
    return false;
  }
  const MadeUpPicture& picture = film_.pictures[pictures_fed_++];
  const VideoAccessUnit unit{.size = picture.size,
                             .picture_type = picture.type,
                             .has_sequence_header = picture.has_sequence_header,
                             .header_length = picture.header_length,
                             .dts = stamp(film_.kind, picture.dts),
                             .pts = stamp(film_.kind, picture.pts)};
  push(video, unit, &video_bytes_[video_bytes_fed_], flush);
  video_bytes_fed_ += picture.size;
  return true;
}

bool MuxRig::feed_audio(bool flush) {
  if (frames_fed_ == film_.frames.size()) {
    EXPECT_TRUE(audio.finish());
    return false;
  }
  const AudioAccessUnit unit{film_.frame_size, stamp(film_.kind, film_.frames[frames_fed_])};
  push(audio, unit, &audio_bytes_[frames_fed_++ * film_.frame_size], flush);
  return true;
}

void MuxRig::feed_all() {
  while (feed_video()) continue;
  while (feed_audio()) continue;
}

MuxResult MuxRig::step(uint32_t room) {
  Bytes destination(room);
  host.destination = destination.data();
  host.free_bytes = room;
  const MuxResult result = mux_step(mux, &host);
  // What is left of free_bytes tells where the new bytes end. The host buffer is kept between
  // steps, so bytes_written adds up to the size of the whole collection.
  collected.insert(collected.end(), destination.begin(), destination.end() - host.free_bytes);
  EXPECT_EQ(host.bytes_written, collected.size());
  ++steps;
  return result;
}

MuxResult MuxRig::run() {
  // The count of steps is not reset, so this bounds the whole life of a rig. At the bound, run
  // returns progress.
  constexpr int kMostSteps = 100'000;
  MuxResult result;
  do result = step();
  while (result == MuxResult::progress && steps < kMostSteps);
  return result;
}

Bytes multiplex(const Film& film) {
  MuxRig rig(film);
  rig.feed_all();
  EXPECT_EQ(rig.run(), MuxResult::ended);
  return rig.collected;
}

}  // namespace mivu
