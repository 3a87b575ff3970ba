// Loads the real library by hand, and calls it with the processor as a host may have left it.

#include <gtest/gtest.h>

#include <utility>

#include "library/loading.h"
#include "platform/cpu.h"
#include "support/clip.h"
#include "support/sound.h"

namespace mivu {
namespace {

// The defaults are the state that fninit and a reset MXCSR give: every exception masked, rounding
// to nearest, extended precision. So encode({}) makes the reference for the other states.
struct CallerState {
  uint16_t control_word = 0x037F;
  uint32_t mxcsr = 0x1F80;
  uint16_t exceptions = 0;  // of the x87 status word
  int stack_offset = 0;     // from a 16-byte boundary
};

// Gives the floating-point state that it replaces.
CallerState exchange_state(const CallerState& state) {
  // Starting from a copy leaves mxcsr at the value asked for on a processor without SSE, so the
  // later comparison still holds there.
  CallerState previous = state;
  if (detect_cpu_features() >= ProcessorPath::sse) {
    asm volatile("stmxcsr %0" : "=m"(previous.mxcsr));
    asm volatile("ldmxcsr %0" : : "m"(state.mxcsr));
  }
  uint32_t environment[7];
  // fnstenv does not wait, so it works even with an unmasked exception pending. It also masks all
  // exceptions, which the fldenv below undoes by loading the whole environment.
  asm volatile("fnstenv %0" : "=m"(environment));
  previous.control_word = std::exchange(environment[0], state.control_word);
  previous.exceptions = std::exchange(environment[1], state.exceptions) & 0xFF;
  asm volatile("fldenv %0" : : "m"(environment));
  return previous;
}

template <class Function, class... Arguments>
uint32_t call_on_stack([[maybe_unused]] int offset, Function function, Arguments... arguments) {
#ifdef __i386__
  // Arguments that are not given become zero. All four words are pushed, last first, and esp comes
  // back from esi, so it does not matter how many of them the callee pops.
  const uintptr_t words[4] = {uintptr_t(arguments)...};
  auto entry_then_result = reinterpret_cast<uintptr_t>(function);
  // The four pushes take 16 bytes and so keep the remainder that the offset made: offset 4 leaves
  // esp at 12 modulo 16 when the call is made.
  asm volatile(
      "mov %%esp, %%esi; and $-16, %%esp; sub %%edi, %%esp;"
      "push 12(%%ebx); push 8(%%ebx); push 4(%%ebx); push (%%ebx); call *%%eax; mov %%esi, %%esp"
      : "+a"(entry_then_result)
      : "b"(words), "D"(offset)
      : "ecx", "edx", "esi", "cc", "memory");
  return static_cast<decltype(function(arguments...))>(entry_then_result);
#else
  return function(arguments...);
#endif
}

// A program stream whose stamps lie near 24 hours. The library is loaded afresh, since it builds
// its tables only once.
Bytes encode(const CallerState& state) {
  constexpr int kFrames = 7;
  constexpr int64_t kStart = int64_t{24 * 60 * 60} * MIVU_TICKS_PER_SECOND;
  // The state under test is in force just around the library call. The second exchange reads what
  // the library left and restores the test's own state before any expectation runs.
  const auto call = [&](auto function, auto... arguments) {
    const CallerState own = exchange_state(state);
    const uint32_t result = call_on_stack(state.stack_offset, function, arguments...);
    const CallerState left = exchange_state(own);
    EXPECT_TRUE(result);
    EXPECT_EQ(left.control_word, state.control_word);
    EXPECT_EQ(left.mxcsr, state.mxcsr);
    // Pending x87 flags have to come back cleared, even those set before the call, whereas mxcsr
    // is compared whole, with its sticky flags.
    EXPECT_EQ(left.exceptions, 0);
    return result;
  };

  const Module library = load_library();
  const ScratchDirectory directory;
  // The members not named are zero, which ends the name, since copy() writes no terminator.
  StreamSelection streams = {.video_wanted = 1, .audio_wanted = 1};
  (directory / "out.mpg").u16string().copy(streams.base_name, MIVU_MAX_NAME_LENGTH);
  const OpenSettings settings = {.size = sizeof settings,
                                 .input_format = MIVU_INPUT_YV12,
                                 .gop_length = 12,
                                 .reference_distance = 3,
                                 .stream_kind = MIVU_KIND_MPEG2,
                                 .input_width = 176,
                                 .input_height = 144,
                                 .frame_rate_code = MIVU_FPS_25,
                                 .bit_rate = 6'000'000,
                                 .audio_bitrate_index = MIVU_AUDIO_384_KBPS,
                                 .audio_sample_rate = 48000};
  static const Bytes sound = make_sound(2, 20 * 1152);
  const AudioInput input = {sound.data(), static_cast<uint32_t>(sound.size())};

  const MivuHandle handle = call(CALL(library, MivuCreateMPEGContext));
  call(CALL(library, MivuOpenEncoder), handle, &streams, &settings);
  call(CALL(library, MivuSetAudioPTS), handle, MIVU_LOW_WORD(kStart), MIVU_HIGH_WORD(kStart));
  for (int i = 0; i < kFrames; ++i) {
    const int64_t pts = kStart + i * MIVU_TICKS_PER_SECOND / 25;
    const Bytes frame = host_frame(clip_image(settings.input_width, settings.input_height, i),
                                   settings.input_format);
    call(CALL(library, MivuSetVideoPTS), handle, MIVU_LOW_WORD(pts), MIVU_HIGH_WORD(pts));
    call(CALL(library, MivuCompressVideoFrame), handle, frame.data(), 0, 0);
  }
  call(CALL(library, MivuCompressAudioFrame), handle, &input, 0);
  call(CALL(library, MivuFinishEncoder), handle);
  call(CALL(library, MivuDeleteMPEGContext), handle);
  return read_file(directory / "out.mpg");
}

TEST(CallerState, FloatingPointSettingsChangeNoByteAndAreGivenBack) {
  // 0x0F7F and 0x7F80 set both rounding fields to truncation. 0x037B and 0x1D84 unmask division by
  // zero alone, and 0x84 is its flag with the summary bit, so the next waiting x87 instruction
  // would fault.
  const std::pair<const char*, CallerState> cases[] = {
      {"truncation", {0x0F7F, 0x7F80}},
      {"single precision, as Direct3D sets it", {0x007F}},
      {"every exception unmasked", {0x0340, 0x0000}},
      {"a division by zero pending", {0x037B, 0x1D84, 0x84}},
  };
  const Bytes expected = encode({});
  // Without this, encodes that all came out empty would compare as equal.
  ASSERT_FALSE(expected.empty());
  for (const auto& [name, state] : cases) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(encode(state) == expected);
  }
}

#ifdef __i386__
TEST(CallerState, TheStackNeedsAligningToOnlyFourBytes) {
  const Bytes expected = encode({});
  for (const int offset : {4, 8, 12}) {
    EXPECT_TRUE(encode({.stack_offset = offset}) == expected) << offset;
  }
}
#endif

}  // namespace
}  // namespace mivu
