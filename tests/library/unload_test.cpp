// Loads the real library by hand, and takes it away again while its contexts are at work.

#include <gmock/gmock.h>

#include <cstdlib>
#include <optional>
#include <thread>

#include "library/loading.h"
#include "support/files.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace mivu {
namespace {

using testing::IsEmpty;

// Each round meets the workers at another point of their work.
constexpr int kRounds = 10;

// Starts two workers.
MivuHandle open_queues(const Module& library) {
  const StreamSelection streams = {.video_wanted = 1, .audio_wanted = 1};
  const OpenSettings settings = {.size = sizeof settings,
                                 .input_format = MIVU_INPUT_YV12,
                                 .input_width = 64,
                                 .input_height = 48,
                                 .audio_sample_rate = 48000};
  const MivuHandle handle = CALL(library, MivuCreateMPEGContext)();
  const bool opened = CALL(library, MivuSetOutputMode)(handle, MIVU_OUTPUT_RECORDS) &&
                      CALL(library, MivuSetEncoderBufferSize)(handle, 1) &&
                      CALL(library, MivuOpenEncoder)(handle, &streams, &settings);
  return opened ? handle : 0;
}

// Leaves records in temporary files, and the audio worker busy with more.
MivuHandle leave_spilling_context(const Module& library) {
  const MivuHandle handle = open_queues(library);
  const Bytes samples(40'000);
  for (uint32_t on_disk = 0; on_disk < 3; std::this_thread::yield()) {
    CALL(library, MivuCompressAudioLPCM)(handle, 0, samples.data(), samples.size());
    if (!CALL(library, MivuGetAudioLeftNum)(handle, &on_disk)) return 0;
  }
  return handle;
}

TEST(Unloading, DestroysContextsWithTheirWorkersAndTemporaryFiles) {
  const SpillDirectory directory;
  for (int round = 0; round < kRounds; ++round) {
    {
      const Module library = load_library();
      ASSERT_TRUE(library);
      ASSERT_EQ(CALL(library, MivuCreateMPEGContext)(), 1u) << "the last load has left its state";
      ASSERT_TRUE(leave_spilling_context(library));
      ASSERT_THAT(directory.file_names(), testing::Not(IsEmpty()));
      ASSERT_TRUE(open_queues(library)) << "workers that have only just been started";
    }
    ASSERT_THAT(directory.file_names(), IsEmpty());
  }
}

TEST(Unloading, MayFollowADeletionAtOnce) {
  for (int round = 0; round < kRounds; ++round) {
    const Module library = load_library();
    ASSERT_TRUE(library);
    ASSERT_TRUE(CALL(library, MivuDeleteMPEGContext)(open_queues(library)));
  }
}

[[noreturn]] void exit_with_live_contexts() {
  const Module library = load_library();
  const MivuHandle handle = open_queues(library);
  // The exit finds this thread anywhere, mostly inside the library.
  std::thread([handle, get_frame_data = CALL(library, MivuGetFrameData)] {
    static uint8_t payload[MIVU_MAX_PAYLOAD_SIZE];
    for (FrameRecord record{.type = MIVU_WANT_VIDEO, .payload = payload};;) {
      get_frame_data(handle, &record);
    }
  }).detach();
  std::exit(handle && leave_spilling_context(library) ? EXIT_SUCCESS : EXIT_FAILURE);
}

TEST(ProcessExitDeathTest, WithWorkersRunningLeavesNoTemporaryFile) {
  // On Windows the child starts the test afresh, and has to keep its parent's directory.
  std::optional<SpillDirectory> directory;
  if (!testing::internal::InDeathTestChild()) directory.emplace();
  for (int round = 0; round < kRounds; ++round) {
    ASSERT_EXIT(exit_with_live_contexts(), testing::ExitedWithCode(EXIT_SUCCESS), "");
  }
  EXPECT_THAT(directory->file_names(), IsEmpty());
}

#ifndef _WIN32
TEST(ProcessExitDeathTest, OfAForkedChildLeavesItsParentsContextsAlone) {
  const SpillDirectory directory;
  const Module library = load_library();
  ASSERT_TRUE(leave_spilling_context(library));
  ASSERT_EXIT(std::exit(EXIT_SUCCESS), testing::ExitedWithCode(EXIT_SUCCESS), "");
  EXPECT_THAT(directory.file_names(), testing::Not(IsEmpty()));
}
#else
// The test plays the loader, since Wine's own restores the unit before a new thread can look at it.
TEST(ThreadAttach, ResetsTheFloatingPointUnit) {
  const Module library = load_library();
  auto* const image = reinterpret_cast<uint8_t*>(GetModuleHandleW(L"mivu.dll"));
  ASSERT_TRUE(image);
  const auto* const headers = reinterpret_cast<IMAGE_NT_HEADERS*>(
      image + reinterpret_cast<IMAGE_DOS_HEADER*>(image)->e_lfanew);
  const auto entry_point = reinterpret_cast<BOOL(WINAPI*)(void*, DWORD, void*)>(
      image + headers->OptionalHeader.AddressOfEntryPoint);

  uint16_t control_word = 0x0C7F;  // single precision, rounding toward zero
  asm volatile("fldcw %0" : : "m"(control_word));
  EXPECT_TRUE(entry_point(image, DLL_THREAD_ATTACH, nullptr));
  asm volatile("fnstcw %0" : "=m"(control_word));
  EXPECT_EQ(control_word, 0x037F);
}
#endif

}  // namespace
}  // namespace mivu
