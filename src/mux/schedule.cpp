#include "mux/schedule.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace mivu {
namespace {

// How long before its time a unit may be sent.
constexpr double kVideoLead = kTicksPerSecond / 10 * 7;
constexpr double kAudioLead = kTicksPerSecond / 10;

// However late the sound begins, its first pack goes out by this SCR, for players to find it.
constexpr double kFirstAudioTime = kTicksPerSecond / 10;
constexpr uint32_t kVideoCdFirstAudioPack = 3;

// In pack periods, so that it bounds the work at any rate. A minute of VideoCD.
constexpr double kLongestPause = 4500;

constexpr double kNever = std::numeric_limits<double>::infinity();

double video_next_dts(const MuxState& mux) { return timecode_to_double(mux.current_video_au.dts); }

// Of the next frame to be begun.
double audio_next_time(const MuxState& mux) {
  const double pts = timecode_to_double(mux.current_audio_au.pts);
  return mux.audio_au_new ? pts : pts + mux.layout.audio_frame_time;
}

// A stream is due once the SCR has passed its opening time, if its decoder has room.

double video_opening_time(const MuxState& mux) {
  return mux.current_video_au.size > 0 ? video_next_dts(mux) - kVideoLead : kNever;
}

double audio_opening_time(const MuxState& mux) {
  if (mux.current_audio_au.size == 0) return kNever;
  const double time = audio_next_time(mux) - kAudioLead;
  return mux.first_audio_pack ? std::min(time, kFirstAudioTime) : time;
}

// A tenth of the buffer stays in reserve.
bool video_has_room(const MuxState& mux) {
  const int64_t spare = queue_buffer_space(mux.video_buffer) - mux.layout.video_payload;
  return spare * 10 >= mux.video_buffer.capacity;
}

bool audio_has_room(const MuxState& mux) {
  return queue_buffer_space(mux.audio_buffer) >= mux.layout.audio_payload;
}

// The SCR before which a stream cannot become due.
double earliest_time(double opening_time, bool has_room, const DecoderBufferModel& buffer) {
  if (has_room || opening_time == kNever) return opening_time;
  return std::max(opening_time, timecode_to_double(buffer.entries.front().removal_time));
}

double whole_periods(const MuxState& mux, double ticks) {
  return std::floor(ticks / mux.layout.pack_time);
}

// Spends the video's surplus, but no further than the period in which the audio becomes due.
void take_scr_jump(MuxState& mux) {
  const double surplus = std::floor(mux.video_surplus) - 1;
  double scr_jump = surplus;
  if (mux.current_audio_au.size > 0) {
    const double until_audio = audio_next_time(mux) - kAudioLead - mux.scr;
    scr_jump = std::min(scr_jump, whole_periods(mux, until_audio) + 1);
  }
  mux.video_surplus = 0;
  if (scr_jump <= 0) return;
  mux.scr += scr_jump * mux.layout.pack_time;
  mux.video_surplus = surplus - scr_jump;
}

bool force_audio_pack(const MuxState& mux) {
  return mux.parameters.mux_format == StreamKind::video_cd &&
         mux.pack_count == kVideoCdFirstAudioPack && mux.current_audio_au.size > 0;
}

}  // namespace

NextPack choose_pack(const MuxState& mux) {
  if (mux.current_video_au.size == 0 && mux.current_audio_au.size == 0) return NextPack::end;
  if (mux.first_pack_pending) return NextPack::opening;
  if (mux.audio_due || force_audio_pack(mux)) return NextPack::audio;
  if (!mux.video_due) return NextPack::idle;
  const bool begins_gop = mux.video_au_new && mux.current_video_au.picture_type == PictureType::i;
  return mux.nav_pack_due && begins_gop ? NextPack::navigation : NextPack::video;
}

void update_schedule(MuxState& mux) {
  const Timecode27M now = scr_tc(mux);
  queue_buffer_clean(mux.video_buffer, now);
  queue_buffer_clean(mux.audio_buffer, now);
  mux.video_due = mux.scr > video_opening_time(mux) && video_has_room(mux);
  mux.audio_due = mux.scr > audio_opening_time(mux) && audio_has_room(mux);
  if (mux.audio_due) mux.first_audio_pack = false;
  if (mux.parameters.mux_format == StreamKind::dvd &&
      mux.current_video_au.picture_type != PictureType::i) {
    mux.nav_pack_due = true;
  }
}

void advance_schedule(MuxState& mux) {
  mux.scr += mux.layout.pack_time;
  take_scr_jump(mux);
  update_schedule(mux);
}

bool skip_long_pause(MuxState& mux) {
  const double video =
      earliest_time(video_opening_time(mux), video_has_room(mux), mux.video_buffer);
  const double audio =
      earliest_time(audio_opening_time(mux), audio_has_room(mux), mux.audio_buffer);
  const double periods = whole_periods(mux, std::min(video, audio) - mux.scr);
  if (periods <= kLongestPause) return false;

  mux.scr += periods * mux.layout.pack_time;
  mux.video_surplus = std::max(mux.video_surplus - periods, 0.0);
  update_schedule(mux);
  return true;
}

}  // namespace mivu
