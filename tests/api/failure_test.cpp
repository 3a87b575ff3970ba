// Memory and disk fail at every point of a short encode in turn. The sanitizers watch for leaks.

#include <gmock/gmock.h>

#include <cstdlib>
#include <new>

#include "platform/cpu.h"
#include "support/host.h"
#include "support/sound.h"

namespace {

// Counts down the calling thread's allocations, and fails the one that brings it to 0.
thread_local int64_t t_allocations_until_failure = -1;

// Fails one allocation at most per setting: a counter of 3 lets two pass, throws on the third,
// then runs below 0 and lets the rest through. Starting at -1 it does not strike. Memory from
// posix_memalign may be given to free(), so one release serves all forms of delete.
void* allocate(size_t size, size_t alignment) {
  void* memory = nullptr;
  if (--t_allocations_until_failure == 0 || posix_memalign(&memory, alignment, size) != 0) {
    throw std::bad_alloc();
  }
  return memory;
}

// Inlined, it would look to the compiler like a free() of what came from new.
[[gnu::noinline]] void release(void* memory) { std::free(memory); }

}  // namespace

// clang-format off
void* operator new(size_t size) { return allocate(size, alignof(std::max_align_t)); }
// The aligned and array forms are replaced too, so that over-aligned buffers are counted like the
// rest and no memory passes between two allocators.
void* operator new(size_t size, std::align_val_t to) { return allocate(size, size_t(to)); }
void* operator new[](size_t size) { return allocate(size, alignof(std::max_align_t)); }
void* operator new[](size_t size, std::align_val_t to) { return allocate(size, size_t(to)); }
void operator delete(void* memory) noexcept { release(memory); }
void operator delete(void* memory, size_t) noexcept { release(memory); }
void operator delete(void* memory, std::align_val_t) noexcept { release(memory); }
void operator delete(void* memory, size_t, std::align_val_t) noexcept { release(memory); }
void operator delete[](void* memory) noexcept { release(memory); }
void operator delete[](void* memory, size_t) noexcept { release(memory); }
void operator delete[](void* memory, std::align_val_t) noexcept { release(memory); }
void operator delete[](void* memory, size_t, std::align_val_t) noexcept { release(memory); }
// clang-format on

namespace mivu {
namespace {

// One way to run a session: the values for MivuSetOutputMode and MivuSetEncoderMode, and the
// streams to encode.
struct Modes {
  uint32_t output;
  uint32_t encoder;
  bool video, audio;
};

// A host that allocates nothing itself, and carries on whatever a call returns.
class Session {
 public:
  // The settings, picture and sound are built along with the session, before a test starts its
  // countdown, so that the allocations counted in run() come from the calls it makes.
  explicit Session(Modes modes) : modes_(modes) {}

  // Whether every call succeeded, and the packs came to their end.
  bool run() {
    const MivuHandle h = MivuCreateMPEGContext();
    // A failure skips the rest of the setup, but the loop below still pushes data, with a handle
    // of 0 if even the context could not be created.
    bool ok = MivuSetOutputMode(h, modes_.output) && MivuSetEncoderMode(h, modes_.encoder) &&
              MivuSetInputMode(h, MIVU_STOP_DELIVERS_FRAMES) &&
              MivuOpenEncoder(h, &streams_, &settings_);
    const AudioInput input = {sound_.data(), static_cast<uint32_t>(sound_.size())};
    for (int number = 0; number < 6; ++number) {
      if (modes_.video)
        ok &= MivuSetVideoPTS(h, number * 1'080'000, 0) &&
              MivuCompressVideoFrame(h, frame_.data(), 0, 0);
      // The &= remembers a failure while later calls go on, so a broken context is also exercised
      // to its end.
      if (modes_.audio) ok &= MivuCompressAudioFrame(h, &input, 0);
    }
    ok &= MivuStopTranscode(h);
    // Kept apart from ok, because the write test wants this very call to fail.
    finished = MivuFinishEncoder(h);
    if (modes_.output == MIVU_OUTPUT_PACKS) ok &= take_packs(h);
    // Deleting succeeds exactly when a context was created, however the encode went.
    EXPECT_EQ(MivuDeleteMPEGContext(h), h != 0);
    return ok && finished;
  }

  const ScratchDirectory directory;
  bool finished = false;

 private:
  // Fetches packs until a call returns 0, which happens both at the end and on failure. The last
  // pack comes with that 0 and has bytes in it, while a failure leaves the count at 0. The buffer
  // is set anew each time, so no count from an earlier pack can remain.
  static bool take_packs(MivuHandle handle) {
    uint8_t pack[MIVU_MAX_PACK_SIZE];
    MplexBuffer buffer;
    do {
      buffer = {pack, sizeof pack};
    } while (MivuDoMplex(handle, &buffer));
    return buffer.bytes_written > 0;
  }

  // Must be declared before streams_, whose initialiser reads it; the same goes for directory.
  const Modes modes_;
  const StreamSelection streams_ =
      stream_selection(modes_.video, modes_.audio, (directory / "out.mpg").u16string());
  const OpenSettings settings_ = usual_settings(MIVU_KIND_MPEG2, 32, 32);
  const Bytes frame_ = host_frame(clip_image(32, 32, 0), MIVU_INPUT_YV12);
  const Bytes sound_ = make_sound(2, 1200);
};

// Silences the messages that so many deliberate failures print. Failed assertions write to stdout
// as well and are caught with them, so TearDown prints that text again if the test failed.
class Failure : public testing::Test {
  void SetUp() override {
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
  }

  void TearDown() override {
    testing::internal::GetCapturedStderr();
    const std::string printed = testing::internal::GetCapturedStdout();
    if (HasFailure()) std::fputs(printed.c_str(), stdout);
  }
};

TEST_F(Failure, OfAnyAllocationIsReported) {
  for (const Modes modes : {Modes{MIVU_OUTPUT_FILE, 1, true, true},
                            {MIVU_OUTPUT_FILE, 1, true, false},
                            {MIVU_OUTPUT_PACKS, 1, true, true},
                            {MIVU_OUTPUT_RECORDS, MIVU_ENCODER_RINGS, true, true},
                            {MIVU_OUTPUT_RECORDS, MIVU_ENCODER_QUEUES, true, true}}) {
    Session session(modes);
    // Strikes one allocation later each time until a run gets through untouched. If a run makes
    // 10, victims 1 to 10 strike, and 11 leaves the counter at 1 and ends the loop.
    for (int victim = 1;; ++victim) {
      t_allocations_until_failure = victim;
      const bool ok = session.run();
      // Switches the countdown off before the assertion, which may allocate memory itself.
      const bool struck = std::exchange(t_allocations_until_failure, -1) <= 0;
      // Works both ways: a run that was struck must report it, and one that was not must succeed.
      ASSERT_NE(ok, struck) << "allocation " << victim << " in output mode " << modes.output;
      if (!struck) break;
    }
  }
}

TEST_F(Failure, OfAWriteAnywhereFailsTheFinish) {
  for (const Modes modes : {Modes{MIVU_OUTPUT_FILE, 1, true, true},
                            {MIVU_OUTPUT_FILE, 1, true, false},
                            {MIVU_OUTPUT_FILE, 1, false, true}}) {
    Session session(modes);
    ASSERT_TRUE(session.run());
    // A run with room enough gives the full size from which the limits are taken.
    const size_t size = std::filesystem::file_size(session.directory / "out.mpg");
    // From no room at all to a file that lacks only its last byte, so that a failure in the final
    // flush counts too.
    for (const size_t room : {size_t{0}, size_t{100}, size / 3, size / 2, size - 5, size - 1}) {
      std::optional<FileSizeLimit> full_disk(room);
      const bool ok = session.run();
      // Lifts the limit before the result is checked.
      full_disk.reset();
      // Both must be false: the session as a whole and the finishing call by itself.
      EXPECT_FALSE(ok || session.finished) << room << " of " << size;
    }
  }
}

TEST_F(Failure, OfAWriteLeavesTheContextNotReadyUntilItIsOpenedAgain) {
  Host host;
  // Linux lets /dev/full be opened but fails writes to it for lack of space, so the opening
  // succeeds and the first picture does not.
  std::filesystem::create_symlink("/dev/full", host.directory / "full.mpg");
  ASSERT_TRUE(host.open(true, false, "full.mpg"));
  EXPECT_FALSE(host.push_clip(1));
  EXPECT_FALSE(MivuSetVideoPTS(host.handle, 0, 0));
  EXPECT_FALSE(MivuFinishVideo(host.handle));
  // The same context recovers with a new opening, without being deleted first.
  EXPECT_TRUE(host.open(true, false) && host.push_clip(1) && host.finish());
}

TEST_F(Failure, OfTheProcessorTestFailsTheOpen) {
  // Applies to the rest of the test.
  const ProcessorLimit without_mmx(std::nullopt);
  Host host;
  // If the first opening fails as it should, the second is tried as well, so video and audio are
  // both covered. No output file may be left by either.
  EXPECT_FALSE(host.open(true, false) || host.open(false, true));
  EXPECT_THAT(host.directory.file_names(), testing::IsEmpty());
}

}  // namespace
}  // namespace mivu
