// MIVU_OUTPUT_RECORDS as a host sees it, through the shared library.

#include "support/records.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <future>
#include <sstream>
#include <string_view>
#include <thread>

#include "platform/module.h"
#include "stream/stream_kind.h"
#include "support/host.h"
#include "support/sound.h"

#ifndef _WIN32
#include "support/page_trap.h"
#endif

namespace mivu {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

constexpr int64_t kFrameTicks = MIVU_TICKS_PER_SECOND / 25;
// 1152 samples at 48 kHz last 24 ms, which is 648,000 of the 27,000,000 ticks of a second.
constexpr int64_t kAudioFrameTicks = 648'000;
constexpr size_t kPcmFrameBytes = 4 * 1152;

// A host whose context hands out records instead of a file, and whose stop delivers the frames
// that the encoder still holds. The modes are set before any stream is opened; a test that needs
// the other kind of stop sets it again before its open.
class RecordHost : public Host {
 public:
  RecordHost(uint32_t encoder_mode, uint32_t batch, const OpenSettings& initial = small_settings())
      : Host(initial) {
    EXPECT_TRUE(set_output_mode(MIVU_OUTPUT_RECORDS) && MivuSetEncoderMode(handle, encoder_mode) &&
                MivuSetEncoderBufferSize(handle, batch) &&
                MivuSetInputMode(handle, MIVU_STOP_DELIVERS_FRAMES));
  }

  static OpenSettings small_settings() { return usual_settings(MIVU_KIND_MPEG2, 64, 48); }

  // A queue refuses input while its worker is behind, and then the host offers it again.
  void insist_on_frames(int count) {
    while (count > 0) push_clip(1) ? --count : --frames_pushed;
  }

  // Counts what has been made since the stream was opened, whether taken or not, so it does not
  // fall as the host takes records.
  uint32_t produced(uint32_t stream) const {
    uint32_t count = 0;
    EXPECT_TRUE((stream == MIVU_WANT_VIDEO ? MivuGetVideoNum : MivuGetAudioNum)(handle, &count, 1));
    return count;
  }

  void wait_for_records(uint32_t stream, uint32_t count) const {
    while (produced(stream) < count) std::this_thread::yield();
  }

  // LPCM, a record each.
  bool push_packets(int count) const {
    const uint8_t pcm[4] = {};
    while (count > 0 && MivuCompressAudioLPCM(handle, 0, pcm, sizeof pcm)) --count;
    return count == 0;
  }

  std::vector<Record> take(uint32_t stream, size_t count) const {
    return collect_records(stream, count, [&](FrameRecord& record) {
      return MivuGetFrameData(handle, &record) == MIVU_FRAME_DATA;
    });
  }

  // The count is read once, so records that come later are left; call it when the producer has
  // ended or been stopped.
  std::vector<Record> take_all(uint32_t stream) const { return take(stream, produced(stream)); }
};

// Runs `action` on a thread of its own, and returns once that sleeps in the kernel, as it does
// while it waits for a lock or for room, or once it has ended. Elsewhere than on Linux it gives the
// thread a moment.
class SleepingThread {
 public:
  // The task notes the thread's id before it runs the action. The constructor first waits for that
  // id and then polls the thread's state until it is no longer R, so that the next step of a test
  // finds the call already waiting.
  explicit SleepingThread(std::function<void()> action) {
    std::packaged_task<void()> task([this, action] {
#ifdef __linux__
      task_ = gettid();
#endif
      action();
    });
    // The future is taken before the task moves into the thread, after which this function can no
    // longer reach it.
    ended_ = task.get_future();
    thread_ = std::thread(std::move(task));
#ifdef __linux__
    while (task_ == 0) std::this_thread::yield();
    while (state() == 'R') std::this_thread::yield();
#else
    constexpr std::chrono::milliseconds kMoment{100};
    std::this_thread::sleep_for(kMoment);
#endif
  }

  // Whether the action ends in that time. A thread that does not is left to itself.
  bool ends_within(std::chrono::seconds limit) {
    if (ended_.wait_for(limit) == std::future_status::ready) return true;
    // A detached thread keeps the destructor from joining it, so a call that hangs fails the test
    // instead of blocking it.
    thread_.detach();
    return false;
  }

  ~SleepingThread() {
    // The end of a scope thus waits for the action, and the test must by then have done what lets
    // it finish.
    if (thread_.joinable()) thread_.join();
  }

 private:
#ifdef __linux__
  // R while it runs; nothing once it has ended.
  char state() const {
    std::ifstream stat("/proc/self/task/" + std::to_string(task_) + "/stat");
    std::string line;
    std::getline(stat, line);
    // The name stands in parentheses and may hold a ')' itself, so the last one is sought; the
    // state letter follows one space after it. For an ended thread the file is gone, the line is
    // empty and the result is 0, which also ends the polling.
    const size_t name_end = line.rfind(')');
    return name_end == line.npos || name_end + 2 >= line.size() ? 0 : line[name_end + 2];
  }

  std::atomic<pid_t> task_ = 0;
#endif
  std::future<void> ended_;
  std::thread thread_;
};

// Has the stand-in for the AC-3 library, which the library loads from the same file, run `action`
// first at each entry point that makes or uses a compressor, on the caller's thread.
class Ac3Hook {
 public:
  explicit Ac3Hook(std::function<void(std::string_view entry_point)> action) {
    action_ = std::move(action);
    set_hook(run);
  }
  ~Ac3Hook() { set_hook(nullptr); }

 private:
  using Hook = void(const char*);

  static void run(const char* entry_point) { action_(entry_point); }

  void set_hook(Hook* hook) const {
    const auto set = reinterpret_cast<void (*)(Hook*)>(library_.find("StandInSetHook"));
    ASSERT_TRUE(set);
    set(hook);
  }

#ifdef _WIN32
  const Module library_ = Module::load_by_search("MivuAC3Encoder");
#else
  const Module library_ = Module::load_from(STAND_IN_DIRECTORY, "MivuAC3Encoder");
#endif
  static inline std::function<void(std::string_view)> action_;
};

// The test fails if a number is missing.
Bytes join(const std::vector<Record>& records, uint32_t first_number) {
  Bytes stream;
  for (const Record& record : records) {
    EXPECT_EQ(record.number, first_number++);
    stream.insert(stream.end(), record.payload.begin(), record.payload.end());
  }
  return stream;
}

// Holds the records against the file that the same clip makes, and against their own headers.
void expect_clip(const std::vector<Record>& pictures, const OpenSettings& settings) {
  Bytes stream = join(pictures, 0);
  // The records leave out the sequence end code, which the file has as its last four bytes.
  stream.insert(stream.end(), {0, 0, 1, 0xB7});
  EXPECT_TRUE(stream == encode_clip(settings, static_cast<int>(pictures.size())));

  const uint8_t picture_start[] = {0, 0, 1, 0};
  int64_t gop_start = 0;
  for (const Record& picture : pictures) {
    const auto header = std::search(picture.payload.begin(), picture.payload.end(), picture_start,
                                    std::end(picture_start));
    ASSERT_GE(picture.payload.end() - header, 6);
    // The temporal reference has ten bits, eight in the first byte and two at the top of the next,
    // followed by three bits of coding type. The bytes 00 98 give 0 << 2 | 2 = 2 and 19 & 7 = 3,
    // so the record's type must be 4.
    const int temporal_reference = header[4] << 2 | header[5] >> 6;
    const uint32_t coding_type = header[5] >> 3 & 7;
    if (coding_type == 1) gop_start = picture.number;
    EXPECT_EQ(picture.type, coding_type + 1) << picture;
    EXPECT_EQ(picture.pts, (gop_start + temporal_reference) * kFrameTicks) << picture;
    EXPECT_LE(picture.dts, picture.pts) << picture;
  }
}

// Gives the reference for joined audio records: the same PCM through a host that is left in its
// usual output mode.
Bytes encode_sound(const Bytes& pcm, const OpenSettings& settings) {
  Host host(settings);
  EXPECT_TRUE(host.open(false, true) && host.push_pcm(pcm) && host.finish());
  return host.output();
}

TEST(Records, JoinedTogetherTheyAreTheElementaryStreams) {
  const struct {
    uint32_t encoder_mode, batch, kind;
    int closed_gop, frames;
  } cases[] = {
      {MIVU_ENCODER_RINGS, 200, MIVU_KIND_MPEG2, 0, 132},
      {MIVU_ENCODER_RINGS, 200, MIVU_KIND_MPEG1, 1, 41},
      {MIVU_ENCODER_QUEUES, 200, MIVU_KIND_MPEG1, 0, 40},
      {MIVU_ENCODER_QUEUES, 1, MIVU_KIND_MPEG2, 1, 42},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.frames);
    RecordHost host(test.encoder_mode, test.batch);
    host.settings.stream_kind = test.kind;
    host.settings.closed_gop = test.closed_gop;
    ASSERT_TRUE(host.open(true, true));
    // Each stream is drained by a thread of its own. A ring has 100 blocks, so without them the
    // case of 132 frames would wait for ever.
    const auto consume = [&](uint32_t stream) { return host.take(stream, test.frames); };
    auto pictures = std::async(std::launch::async, consume, MIVU_WANT_VIDEO);
    auto sounds = std::async(std::launch::async, consume, MIVU_WANT_AUDIO);

    // 40 ms at 48 kHz. Pushes of 1920 samples complete 1, 2 and 2 audio frames of 1152 in turn, so
    // each push makes just one record and the audio has as many records as the video.
    constexpr size_t kSamplesPerPicture = 1920;
    const Bytes pcm = make_sound(2, test.frames * kSamplesPerPicture, 3);
    for (int frame = 0; frame < test.frames; ++frame) {
      host.insist_on_frames(1);
      const size_t length = 4 * kSamplesPerPicture;
      while (!host.push_pcm(std::span(pcm).subspan(frame * length, length))) continue;
    }
    EXPECT_TRUE(MivuStopTranscode(host.handle));

    expect_clip(pictures.get(), host.settings);
    EXPECT_TRUE(join(sounds.get(), 1) == encode_sound(pcm, host.settings));
    EXPECT_EQ(host.produced(MIVU_WANT_VIDEO), static_cast<uint32_t>(test.frames));
    EXPECT_TRUE(host.finish());
    EXPECT_THAT(host.directory.file_names(), IsEmpty());
  }
}

// Like "I0/0 P3/1": the type, the PTS and the DTS of each, in frame periods.
std::string describe_stamps(const std::vector<Record>& pictures, double period) {
  std::ostringstream text;
  text.precision(12);
  for (const Record& picture : pictures) {
    text << (picture.number > 0 ? " " : "") << "IPB"[picture.type - MIVU_RECORD_I_PICTURE]
         << picture.pts / period << '/' << picture.dts / period;
  }
  return text.str();
}

TEST(Records, DtsOfAnAnchorLeapsOnlyInALiveStream) {
  // In a live stream the DTS of an anchor follows its PTS at once across a gap; otherwise an
  // anchor that would leap gets the last DTS plus one period. In the second case P19 comes after a
  // DTS of 10, so it has 17 when live and 11 when smoothed. B pictures have a DTS equal to their
  // PTS either way.
  const struct {
    int frame_rate_code, gop_length, reference_distance, closed_gop;
    const char* frames;  // a dot is a period without one
    const char *live, *smoothed;
  } cases[] = {
      {MIVU_FPS_25, 6, 3, 0, "xxxxxxxxxxxx",
       "I0/0 P3/1 B1/1 B2/2 I6/4 B4/4 B5/5 P9/7 B7/7 B8/8 I11/8 B10/10",
       "I0/0 P3/1 B1/1 B2/2 I6/3 B4/4 B5/5 P9/6 B7/7 B8/8 I11/8 B10/10"},
      {MIVU_FPS_25, 4, 3, 1, "........xxx..xxx..xx",
       "I8/4 P13/11 B9/9 B10/10 I14/10 P19/17 B15/15 B18/18",
       "I8/1 P13/2 B9/9 B10/10 I14/10 P19/11 B15/15 B18/18"},
      {MIVU_FPS_50, 3, 1, 0, "......xxxx.....x", "I6/2 P7/3 P8/4 I9/5 P15/11",
       "I6/1 P7/2 P8/3 I9/4 P15/5"},
  };
  for (const bool live : {true, false}) {
    RecordHost host(live ? MIVU_ENCODER_QUEUES : MIVU_ENCODER_RINGS, 200);
    MivuSetEncoderModeEx(host.handle, live ? MIVU_EX_LIVE : 0);
    for (const auto& test : cases) {
      host.settings.frame_rate_code = test.frame_rate_code;
      host.settings.gop_length = test.gop_length;
      host.settings.reference_distance = test.reference_distance;
      host.settings.closed_gop = test.closed_gop;
      ASSERT_TRUE(host.open(true, false));
      for (const char frame : std::string_view(test.frames)) {
        if (frame == '.') {
          // Skips a period without a push, which leaves a gap in the stamps of the frames that
          // follow.
          ++host.frames_pushed;
        } else {
          host.insist_on_frames(1);
        }
      }
      ASSERT_TRUE(MivuStopTranscode(host.handle));
      const int period = frame_period_ticks(test.frame_rate_code);
      EXPECT_EQ(describe_stamps(host.take_all(MIVU_WANT_VIDEO), period),
                live ? test.live : test.smoothed);
    }
  }
}

TEST(Records, LateHostGetsEverythingBackFromDisk) {
  const SpillDirectory spill;
  RecordHost host(MIVU_ENCODER_QUEUES, 2);
  ASSERT_TRUE(host.open(true, false));
  // 61 pictures in batches of two make 30 full ones and a last one of a single record. Ten of
  // these 31 stay in memory, which leaves 21 files.
  host.insist_on_frames(61);
  EXPECT_TRUE(MivuStopTranscode(host.handle));

  // audio_full starts as 1 and video_full as 0, the opposite of what is expected, so that a call
  // which writes nothing is found out.
  uint32_t on_disk = 0, audio_full = 1, video_full = 0;
  while (on_disk < 21) ASSERT_TRUE(MivuGetVideoLeftNum(host.handle, &on_disk));
  EXPECT_EQ(spill.file_names().size(), 21u);
  ASSERT_TRUE(MivuIsBufferFull(host.handle, &audio_full, &video_full));
  EXPECT_TRUE(video_full && !audio_full);

  expect_clip(host.take(MIVU_WANT_VIDEO, 61), host.settings);
  EXPECT_THAT(spill.file_names(), IsEmpty());
}

TEST(Records, AudioFallsBehindOnItsOwn) {
  const SpillDirectory spill;
  RecordHost host(MIVU_ENCODER_QUEUES, 1);
  ASSERT_TRUE(host.open(true, true));
  // Eleven batches of one record: ten fit in memory and one goes to disk, while the video has
  // none.
  for (int record = 0; record < 11; ++record) ASSERT_TRUE(host.push_pcm(Bytes(kPcmFrameBytes)));

  uint32_t audio_on_disk = 0, video_on_disk = 1, audio_full = 0, video_full = 1;
  while (audio_on_disk == 0) ASSERT_TRUE(MivuGetAudioLeftNum(host.handle, &audio_on_disk));
  ASSERT_TRUE(MivuGetVideoLeftNum(host.handle, &video_on_disk) &&
              MivuIsBufferFull(host.handle, &audio_full, &video_full));
  EXPECT_THAT((std::array{audio_on_disk, video_on_disk, audio_full, video_full}),
              ElementsAre(1, 0, 1, 0));
}

TEST(Records, ShorterBatchesReleaseThePicturesThatWait) {
  RecordHost host(MIVU_ENCODER_QUEUES, 200);
  ASSERT_TRUE(host.open(true, false) && host.push_clip(1));
  Bytes payload(MIVU_MAX_PAYLOAD_SIZE);
  FrameRecord record = {.type = MIVU_WANT_VIDEO, .payload = payload.data()};
  EXPECT_EQ(MivuGetFrameData(host.handle, &record), MIVU_FRAME_NONE);
  // The single picture fills less than a batch of 200 and so was withheld; the new size closes
  // that batch at once.
  ASSERT_TRUE(MivuSetEncoderBufferSize(host.handle, 1));
  EXPECT_EQ(MivuGetFrameData(host.handle, &record), MIVU_FRAME_DATA);
}

TEST(Records, ReopeningAndDeletingInMidSpillLeaveNoFile) {
  const SpillDirectory spill;
  {
    RecordHost host(MIVU_ENCODER_QUEUES, 1);
    // The second open must clear the files that the first stream left, and numbers begin at 0
    // again.
    for (int stream = 0; stream < 2; ++stream) {
      ASSERT_TRUE(host.open(true, false));
      EXPECT_THAT(spill.file_names(), IsEmpty());
      host.insist_on_frames(30);
      EXPECT_EQ(host.take(MIVU_WANT_VIDEO, 1)[0].number, 0u);
    }
    // Files must exist here, or the check after the context's end would prove nothing.
    EXPECT_THAT(spill.file_names(), testing::Not(IsEmpty()));
  }
  EXPECT_THAT(spill.file_names(), IsEmpty());
}

TEST(Records, StopFromAnotherThreadEndsTheWaitAndLosesNoFrame) {
  for (const int closed_gop : {0, 1}) {
    RecordHost host(MIVU_ENCODER_RINGS, 200);
    host.settings.closed_gop = closed_gop;
    host.settings.gop_length = closed_gop ? 10 : 12;  // the ring fills in the midst of a call
    ASSERT_TRUE(host.open(true, false));
    // No one takes records, so the clip fills the ring and waits. The stop lets the waiting call
    // finish, and the next frame is refused, hence the false result.
    std::thread producer([&] { EXPECT_FALSE(host.push_clip(200)); });
    host.wait_for_records(MIVU_WANT_VIDEO, 100);
    EXPECT_TRUE(MivuStopTranscode(host.handle));
    producer.join();
    // The refused frame was counted by frames_pushed as well, hence the one less.
    ASSERT_EQ(host.produced(MIVU_WANT_VIDEO), host.frames_pushed - 1u);
    expect_clip(host.take_all(MIVU_WANT_VIDEO), host.settings);
  }
}

TEST(Records, EndingCallEndsTheWaitAndComesBeforeTheNextFeedingCall) {
  constexpr uint32_t kKeep = MIVU_STOP_KEEPS_FRAMES, kDeliver = MIVU_STOP_DELIVERS_FRAMES;
  // Of the 102 frames pushed when the video waits, 100 are coded and two are still held for later
  // pictures; a stop that delivers frames brings the count to 102. Three frames alone give one
  // picture, or three with the held ones. A finished stream counts 0.
  const struct {
    uint32_t waiting_stream, input_mode;
    decltype(&MivuStopTranscode) end;
    uint32_t pictures, packets;  // the counts after it
  } cases[] = {
      {MIVU_WANT_VIDEO, kKeep, MivuStopTranscode, 100, 1},
      {MIVU_WANT_VIDEO, kDeliver, MivuStopTranscode, 102, 1},
      {MIVU_WANT_VIDEO, kKeep, MivuFinishVideo, 0, 1},
      {MIVU_WANT_VIDEO, kKeep, MivuFinishEncoder, 0, 0},
      {MIVU_WANT_AUDIO, kKeep, MivuStopTranscode, 1, 100},
      {MIVU_WANT_AUDIO, kDeliver, MivuStopTranscode, 3, 100},
      {MIVU_WANT_AUDIO, kKeep, MivuFinishAudio, 1, 0},
      {MIVU_WANT_AUDIO, kKeep, MivuFinishEncoder, 0, 0},
  };
  for (const auto& test : cases) {
    RecordHost host(MIVU_ENCODER_RINGS, 200);
    ASSERT_TRUE(MivuSetInputMode(host.handle, kKeep) && host.open(true, true));
    ASSERT_TRUE(host.push_clip(3) && host.push_packets(1));
    std::thread producer([&] {
      // A trace holds for the thread that sets it, so it is set here and not in the loop.
      SCOPED_TRACE(&test - cases);
      EXPECT_TRUE(test.waiting_stream == MIVU_WANT_VIDEO ? host.push_clip(99)
                                                         : host.push_packets(99));
      // A feeding call made right after the wait. It has to come behind the ending call, so the
      // counts below show what that call has left.
      EXPECT_TRUE(MivuSetLPCMPTS(host.handle, 0, 0));
      EXPECT_EQ(host.produced(MIVU_WANT_VIDEO), test.pictures);
      EXPECT_EQ(host.produced(MIVU_WANT_AUDIO), test.packets);
    });
    host.wait_for_records(test.waiting_stream, 100);
    EXPECT_TRUE(MivuSetInputMode(host.handle, test.input_mode) && test.end(host.handle));
    producer.join();
  }
}

TEST(Records, DeletingTheContextEndsTheWait) {
  for (const uint32_t stream : {MIVU_WANT_VIDEO, MIVU_WANT_AUDIO}) {
    RecordHost host(MIVU_ENCODER_RINGS, 200);
    ASSERT_TRUE(host.open(true, true));
    std::thread producer([&] {
      EXPECT_FALSE(stream == MIVU_WANT_VIDEO ? host.push_clip(200) : host.push_packets(200));
    });
    host.wait_for_records(stream, 100);
    EXPECT_TRUE(MivuDeleteMPEGContext(host.handle));
    producer.join();
  }
}

// The thread sanitizer sees it if they touch a stream that an open replaces.
TEST(Records, OutputCallsRunBesideOpenings) {
  RecordHost host(MIVU_ENCODER_QUEUES, 1);
  std::atomic<bool> opening = true;
  std::thread consumer([&] {
    Bytes payload(MIVU_MAX_PAYLOAD_SIZE);
    uint32_t count = 0, audio_full = 0, video_full = 0;
    while (opening) {
      for (const uint32_t stream : {MIVU_WANT_VIDEO, MIVU_WANT_AUDIO}) {
        FrameRecord record = {.type = stream, .payload = payload.data()};
        // Between two streams the answer may be that there is no record, but it must not be an
        // error.
        EXPECT_NE(MivuGetFrameData(host.handle, &record), MIVU_FRAME_ERROR);
      }
      EXPECT_TRUE(MivuGetVideoNum(host.handle, &count, 1) &&
                  MivuGetAudioNum(host.handle, &count, 1));
      EXPECT_TRUE(MivuGetVideoLeftNum(host.handle, &count) &&
                  MivuGetAudioLeftNum(host.handle, &count));
      EXPECT_TRUE(MivuIsBufferFull(host.handle, &audio_full, &video_full));
    }
  });
  for (int stream = 0; stream < 20; ++stream) {
    EXPECT_TRUE(host.open(true, true) && host.push_clip(1));
  }
  opening = false;
  consumer.join();
}

#ifndef _WIN32
// Takes a picture, and is held in the midst of copying it while `action` runs.
Bytes take_picture_around(const RecordHost& host, auto action) {
  // The room traps an access to it, so the consumer stops inside the library's copy. The action
  // must not wait for the consumer, which goes on only after the release.
  PageTrap room(MIVU_MAX_PAYLOAD_SIZE);
  FrameRecord record = {.type = MIVU_WANT_VIDEO, .payload = room.data()};
  std::thread consumer([&] { EXPECT_EQ(MivuGetFrameData(host.handle, &record), MIVU_FRAME_DATA); });
  room.wait_for_catch();
  action();
  room.release();
  consumer.join();
  return Bytes(room.data(), room.data() + record.size);
}

TEST(Records, PictureThatIsBeingTakenOutlivesItsStream) {
  for (const uint32_t encoder_mode : {MIVU_ENCODER_RINGS, MIVU_ENCODER_QUEUES}) {
    for (const bool refused : {false, true}) {
      RecordHost host(encoder_mode, 1);
      ASSERT_TRUE(host.open(true, false) && host.push_clip(1));
      // The same picture is coded again after the reopening, so these bytes are what the
      // interrupted copy has to yield.
      const Bytes expected = host.take(MIVU_WANT_VIDEO, 1)[0].payload;
      ASSERT_TRUE(host.open(true, false) && host.push_clip(1));
      // A size of 0 has the open refused; the old stream's picture has to stay whole in that case
      // too.
      if (refused) host.settings.size = 0;
      const Bytes taken = take_picture_around(host, [&] {
        EXPECT_NE(host.open(true, false) && host.push_image(noise_image(64, 48, 0)), refused);
      });
      EXPECT_TRUE(taken == expected);
    }
  }
}

// An open of the host's settings that is held as it reads them, after the old stream has gone.
class HeldOpen {
 public:
  HeldOpen(const RecordHost& host, bool audio)
      : settings_(sizeof host.settings, &host.settings),
        streams_(stream_selection(true, audio, (host.directory / "out.mpg").u16string())),
        opening_([this, &host] {
          EXPECT_TRUE(MivuOpenEncoder(host.handle, &streams_,
                                      reinterpret_cast<const OpenSettings*>(settings_.data())));
        }) {
    settings_.wait_for_catch();
  }

  ~HeldOpen() {
    // A test that ends early still releases the open, as a joinable thread must not be destroyed.
    if (opening_.joinable()) let_go();
  }

  void let_go() {
    settings_.release();
    opening_.join();
  }

 private:
  PageTrap settings_;
  const StreamSelection streams_;
  // Last, since the thread starts in the initialiser list and uses both members above.
  std::thread opening_;
};

TEST(Records, StopThatWaitsForAnOpenEndsTheWaitsOfTheNewStream) {
  RecordHost host(MIVU_ENCODER_RINGS, 200);
  ASSERT_TRUE(host.open(true, false));
  HeldOpen open(host, false);
  {
    // The stop is already waiting behind the held open when this constructor returns. Only then is
    // the open let go, and the end of the scope waits until the stop has ended too.
    const SleepingThread stop([&] { EXPECT_TRUE(MivuStopTranscode(host.handle)); });
    open.let_go();
  }
  // 110 frames are more than the 100 blocks, and nobody takes records. Since the stop came after
  // the open, the push has to be refused instead of waiting.
  auto feeding = std::async(std::launch::async, [&] { return host.push_clip(110); });
  const bool waited = feeding.wait_for(kHangingCall) == std::future_status::timeout;
  EXPECT_FALSE(waited) << "the compress call waits for the host";
  if (waited) MivuDeleteMPEGContext(host.handle);
  EXPECT_FALSE(feeding.get());
}

// A push waits for its turn behind the open.
TEST(Records, DeletionDuringAnOpenLeavesNoCallWaiting) {
  constexpr size_t kFramesARecord = 144;  // of 1728 bytes at 384 kbit/s and 32 kHz
  RecordHost host(MIVU_ENCODER_RINGS, 200);
  host.settings.audio_bitrate_index = MIVU_AUDIO_384_KBPS;
  host.settings.audio_sample_rate = 32000;
  ASSERT_TRUE(host.open(true, true));
  HeldOpen open(host, true);
  // 144 * 1728 = 248,832 bytes fit in a payload of 250,000, and a frame more does not. So 99 full
  // records and one frame more make 100 records, as many as the ring has blocks.
  const Bytes pcm((99 * kFramesARecord + 1) * kPcmFrameBytes);  // a record for every block
  SleepingThread feeding([&] { EXPECT_FALSE(host.push_pcm(pcm)); });
  EXPECT_TRUE(MivuDeleteMPEGContext(host.handle));
  open.let_go();
  EXPECT_TRUE(feeding.ends_within(kHangingCall)) << "the push waits for a host that has gone";
}

TEST(Records, StopLosesNoFrameWhileAPictureIsBeingTaken) {
  RecordHost host(MIVU_ENCODER_RINGS, 200);
  ASSERT_TRUE(host.open(true, false) && host.push_clip(1));
  take_picture_around(host, [&] {
    std::thread producer([&] { EXPECT_TRUE(host.push_clip(102)); });
    host.wait_for_records(MIVU_WANT_VIDEO, 101);
    EXPECT_TRUE(MivuStopTranscode(host.handle));
    producer.join();
  });
  // One picture before and 102 after: the frames that the stop found held or waiting are all here.
  ASSERT_EQ(host.produced(MIVU_WANT_VIDEO), 103u);
  EXPECT_EQ(host.take(MIVU_WANT_VIDEO, 102).back().number, 102u);
}
#endif

TEST(Records, FinishingDoesNotWaitForTheHost) {
  RecordHost host(MIVU_ENCODER_RINGS, 200);
  ASSERT_TRUE(host.open(true, false));
  std::thread producer([&] { EXPECT_TRUE(host.push_clip(102)); });
  host.wait_for_records(MIVU_WANT_VIDEO, 100);
  EXPECT_TRUE(host.finish());
  producer.join();
  // Any answer but MIVU_FRAME_NONE would count as a record here, an error included.
  EXPECT_FALSE(ask_for_record(MIVU_WANT_VIDEO, [&](FrameRecord& record) {
    return MivuGetFrameData(host.handle, &record) != MIVU_FRAME_NONE;
  }));
}

TEST(Records, AudioStillComesAfterTheVideoIsFinished) {
  RecordHost host(MIVU_ENCODER_QUEUES, 1);
  ASSERT_TRUE(host.open(true, true) && host.push_pcm(make_sound(2, 1152)));
  ASSERT_TRUE(MivuFinishVideo(host.handle));
  Bytes payload(MIVU_MAX_PAYLOAD_SIZE);
  FrameRecord record = {.type = MIVU_WANT_AUDIO, .payload = payload.data()};
  EXPECT_EQ(MivuGetFrameData(host.handle, &record), MIVU_FRAME_DATA);
}

TEST(Records, PictureThatOutgrowsThePayloadFailsItsCall) {
  RecordHost host(MIVU_ENCODER_RINGS, 200, usual_settings(MIVU_KIND_MPEG2, 1920, 1088));
  host.settings.level = MIVU_LEVEL_HIGH;
  // 300,000 bytes a picture at 25 a second, over the 250,000 that a payload holds.
  host.settings.bit_rate = 60'000'000;
  ASSERT_TRUE(host.open(true, false));
  testing::internal::CaptureStderr();
  EXPECT_FALSE(host.push_image(noise_image(1920, 1088, 0)));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "crash: video codeing error\n");
  EXPECT_EQ(host.produced(MIVU_WANT_VIDEO), 0u);
}

TEST(Records, LongAudioPushIsSplitAndEachRecordHasTheStampOfItsLastFrame) {
  constexpr size_t kAudioFrameBytes = 1152;
  OpenSettings settings = RecordHost::small_settings();
  settings.audio_bitrate_index = MIVU_AUDIO_384_KBPS;
  const Bytes pcm = make_sound(2, 220 * 1152, 3);
  const Bytes expected = encode_sound(pcm, settings);
  for (const uint32_t encoder_mode : {MIVU_ENCODER_RINGS, MIVU_ENCODER_QUEUES}) {
    RecordHost host(encoder_mode, 200, settings);
    ASSERT_TRUE(host.open(true, true) && MivuSetAudioPTS(host.handle, 5000, 0));
    // One byte short of a frame: it is kept, and the next push completes it.
    ASSERT_TRUE(host.push_pcm(std::span(pcm).first(kPcmFrameBytes - 1)));
    EXPECT_EQ(host.produced(MIVU_WANT_AUDIO), 0u);
    ASSERT_TRUE(host.push_pcm(std::span(pcm).subspan(kPcmFrameBytes - 1)));
    ASSERT_TRUE(MivuStopTranscode(host.handle));

    const std::vector<Record> records = host.take_all(MIVU_WANT_AUDIO);
    // 217 frames of 1152 bytes make 249,984 and fill a ring's record, which leaves 3 for a second.
    // A queue's record takes 86 frames, 99,072 bytes, so there are 86, 86 and 48.
    EXPECT_EQ(records.size(), encoder_mode == MIVU_ENCODER_RINGS ? 2u : 3u);
    EXPECT_TRUE(join(records, 1) == expected);
    int64_t frames = 0;
    for (const Record& record : records) {
      frames += record.payload.size() / kAudioFrameBytes;
      // After the 217 frames of a ring's first record this is 5000 + 216 * 648,000 = 139,973,000.
      EXPECT_EQ(record.pts, 5000 + (frames - 1) * kAudioFrameTicks);
      EXPECT_EQ(record.dts, record.pts);
    }
  }
}

TEST(Records, LongAudioPushTakesAllOrNothing) {
  constexpr size_t kFramesARecord = 144;  // of 1728 bytes at 384 kbit/s and 32 kHz
  const Bytes pcm(220 * kPcmFrameBytes);  // two records
  // One frame more than 100 full records hold, so it needs 101 blocks and can never fit.
  const Bytes beyond_the_ring((100 * kFramesARecord + 1) * kPcmFrameBytes);
  for (const uint32_t free_blocks : {0, 1}) {
    RecordHost host(MIVU_ENCODER_RINGS, 200);
    host.settings.audio_bitrate_index = MIVU_AUDIO_384_KBPS;
    host.settings.audio_sample_rate = 32000;
    // After the stop a push that lacks room is refused at once instead of waiting for the host.
    ASSERT_TRUE(host.open(true, true) && MivuStopTranscode(host.handle));
    ASSERT_TRUE(host.push_packets(100 - free_blocks));
    // Two records are needed and at most one block is free. The push must leave no part behind,
    // which the count here and the exact size below prove.
    EXPECT_FALSE(host.push_pcm(pcm));
    EXPECT_EQ(host.produced(MIVU_WANT_AUDIO), 100 - free_blocks);

    host.take_all(MIVU_WANT_AUDIO);
    EXPECT_FALSE(host.push_pcm(beyond_the_ring));
    ASSERT_TRUE(host.push_pcm(pcm) && host.push_clip(1));
    EXPECT_EQ(join(host.take(MIVU_WANT_AUDIO, 2), 101 - free_blocks).size(), 220 * 1728u);
    EXPECT_TRUE(host.finish());
  }
}

TEST(Records, EndingTheWaitOfALongAudioPushFailsNoStream) {
  const Bytes pcm(220 * kPcmFrameBytes);  // two records
  for (const auto end : {MivuFinishAudio, MivuStopTranscode}) {
    RecordHost host(MIVU_ENCODER_RINGS, 200);
    host.settings.audio_bitrate_index = MIVU_AUDIO_384_KBPS;
    ASSERT_TRUE(host.open(true, true) && host.push_clip(2));
    for (int frame = 0; frame < 99; ++frame) {
      ASSERT_TRUE(host.push_pcm(std::span(pcm).first(kPcmFrameBytes)));
    }
    {
      // 99 records leave one free block, but this push needs two and so waits.
      const SleepingThread producer([&] { EXPECT_FALSE(host.push_pcm(pcm)); });
      EXPECT_TRUE(end(host.handle));
    }
    EXPECT_EQ(host.take(MIVU_WANT_AUDIO, 99).back().number, 99u);
    EXPECT_EQ(host.push_clip(1), end == MivuFinishAudio);
    EXPECT_TRUE(MivuStopTranscode(host.handle));
    // Ending the audio leaves the video open for a third frame; a stop refuses it.
    const size_t pictures = end == MivuFinishAudio ? 3 : 2;
    EXPECT_EQ(host.produced(MIVU_WANT_VIDEO), pictures);
    join(host.take(MIVU_WANT_VIDEO, pictures), 0);
    EXPECT_TRUE(host.finish());
  }
}

// A message box runs the host's window procedures and timers on the thread that shows it, and the
// AC-3 library runs its own code. Neither may have a call wait for the one that it is made from.
TEST(Calls, FromWithinAnotherCallOnTheSameThreadAreRefusedOrServed) {
  const ScopedVariable codec_path("MIVU_CODEC_PATH", STAND_IN_DIRECTORY);
  const Host other;
  RecordHost host(MIVU_ENCODER_RINGS, 200);
  ASSERT_TRUE(MivuSetAudioFormat(host.handle, MIVU_AUDIO_FORMAT_AC3));
  std::vector<std::string> entry_points;
  // Declared after the host and so destroyed before it: the context's own deletion then no longer
  // runs this code, whose list of names is gone by that time.
  const Ac3Hook hook([&](std::string_view entry_point) {
    entry_points.emplace_back(entry_point);
    const uint8_t pcm[4] = {};
    MplexBuffer packs = {};
    uint32_t count = 0;
    EXPECT_FALSE(MivuSetEncoderMode(host.handle, MIVU_ENCODER_RINGS));
    EXPECT_FALSE(MivuSetLPCMPTS(host.handle, 0, 0));
    EXPECT_FALSE(MivuCompressAudioLPCM(host.handle, 0, pcm, sizeof pcm));
    EXPECT_FALSE(MivuStopTranscode(host.handle));
    EXPECT_FALSE(MivuFinishEncoder(host.handle));
    EXPECT_FALSE(MivuDoMplex(host.handle, &packs));
    EXPECT_FALSE(MivuSourceRequirement(host.handle));

    // These are served even from within another call on the same context, as is a call on a
    // different context.
    EXPECT_TRUE(MivuSetInputMode(host.handle, MIVU_STOP_DELIVERS_FRAMES));
    EXPECT_TRUE(MivuGetAudioNum(host.handle, &count, 1) &&
                MivuGetVideoLeftNum(host.handle, &count));
    EXPECT_TRUE(MivuSetEncoderMode(other.handle, MIVU_ENCODER_RINGS));
  });
  ASSERT_TRUE(host.open(true, true));
  const int16_t samples[MIVU_AC3_INPUT_SIZE / 2] = {3};  // words that the frame claims
  ASSERT_TRUE(MivuCompressAudioAC3(host.handle, 0, samples, 0));
  EXPECT_EQ(host.take(MIVU_WANT_AUDIO, 1)[0].type, MIVU_RECORD_AC3);
  // One creation, then a start and a frame, both through AC3CoreEntry.
  EXPECT_THAT(entry_points, ElementsAre("CreateCompressor", "AC3CoreEntry", "AC3CoreEntry"));
}

// The context is held in the midst of its destruction.
TEST(Calls, OnOneContextDoNotWaitForTheDeletionOfAnother) {
  const ScopedVariable codec_path("MIVU_CODEC_PATH", STAND_IN_DIRECTORY);
  const Host other;
  RecordHost host(MIVU_ENCODER_QUEUES, 1);
  ASSERT_TRUE(MivuSetAudioFormat(host.handle, MIVU_AUDIO_FORMAT_AC3) && host.open(true, true));
  std::atomic<bool> deleting = false;
  std::promise<void> release;
  // std::function must be able to copy what it holds, which a plain future forbids; a shared one
  // can be copied and waited on from a const closure.
  const Ac3Hook hook([&, released = release.get_future().share()](std::string_view entry_point) {
    if (entry_point != "DeleteCompressor") return;
    deleting = true;
    released.wait();
  });
  std::thread deletion([&] { EXPECT_TRUE(MivuDeleteMPEGContext(host.handle)); });
  while (!deleting) std::this_thread::yield();
  auto call = std::async(std::launch::async,
                         [&] { return MivuSetInputMode(other.handle, MIVU_STOP_DELIVERS_FRAMES); });
  EXPECT_EQ(call.wait_for(kHangingCall), std::future_status::ready);
  // Released before the join, since the deletion cannot end while the hook holds it.
  release.set_value();
  deletion.join();
  EXPECT_TRUE(call.get());
}

TEST(Records, LpcmStampOutlastsAnOpenUnlessTheOldStreamUsedIt) {
  RecordHost host(MIVU_ENCODER_RINGS, 200);
  // The stamp is set after the only packet, so the old stream never used it and it outlasts the
  // next open. The first turn of the loop uses it, and the second gets 0.
  ASSERT_TRUE(host.open(true, true) && host.push_packets(1) && MivuSetLPCMPTS(host.handle, 77, 0));
  for (const int64_t stamp : {77, 0}) {
    ASSERT_TRUE(host.open(true, true) && host.push_packets(1));
    EXPECT_EQ(host.take(MIVU_WANT_AUDIO, 1)[0].pts, stamp);
  }
}

TEST(Records, LpcmAndAc3ShareTheAudioStream) {
  const ScopedVariable codec_path("MIVU_CODEC_PATH", STAND_IN_DIRECTORY);
  const uint8_t pcm[] = {1, 2};
  const int16_t samples[MIVU_AC3_INPUT_SIZE / 2] = {3};
  RecordHost host(MIVU_ENCODER_RINGS, 200);
  host.settings.audio_mode = MIVU_AUDIO_MONO;
  host.settings.audio_sample_rate = 32000;
  EXPECT_FALSE(MivuCompressAudioLPCM(host.handle, 0, pcm, 2));

  for (const bool ac3 : {true, true, false}) {
    MivuSetAudioFormat(host.handle, ac3 ? MIVU_AUDIO_FORMAT_AC3 : MIVU_AUDIO_FORMAT_LAYER2);
    ASSERT_TRUE(host.open(true, true) && MivuSetLPCMPTS(host.handle, 77, 0));
    EXPECT_FALSE(MivuCompressAudioLPCM(host.handle, 0, pcm, -1));
    EXPECT_FALSE(MivuCompressAudioLPCM(host.handle, 0, nullptr, 2));
    ASSERT_TRUE(MivuCompressAudioLPCM(host.handle, 0, pcm, 2));
    const auto [type, number, pts, dts, packet] = host.take(MIVU_WANT_AUDIO, 1)[0];
    EXPECT_THAT((std::array{pts, dts}), ElementsAre(77, 77));
    ASSERT_EQ(packet.size(), 48u);
    // After 46 bytes of header come the two of the sample. These fields are little-endian: one
    // channel, 00 7D for 32000 Hz, 00 FA for 64000 bytes a second, and 2 bytes a sample.
    EXPECT_THAT(Bytes(&packet[22], &packet[34]),
                ElementsAre(1, 0, 0x00, 0x7D, 0, 0, 0x00, 0xFA, 0, 0, 2, 0));

    EXPECT_FALSE(MivuCompressAudioAC3(host.handle, 0, nullptr, 0));
    ASSERT_EQ(MivuCompressAudioAC3(host.handle, 0, samples, 0), ac3);
    if (!ac3) continue;
    // Number 2, since LPCM took number 1 of the same stream, and 32000 Hz gives the 0x20. The
    // final pair, 1 and 1, tells of one compressor alive and started once, on the second open as
    // well.
    EXPECT_THAT(host.take(MIVU_WANT_AUDIO, 1),
                ElementsAre(Record{MIVU_RECORD_AC3, 2, 77, 77, {0x0B, 0x77, 0x20, 2, 1, 1}}));
  }
}

}  // namespace
}  // namespace mivu
