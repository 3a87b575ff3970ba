/*
 * Loads an external AC-3 codec at run time and passes PCM frames through it into audio packets.
 * Binding finds the module, checks its entry points and creates a compressor; each push then
 * scales the samples, calls the core and copies the coded frame out of the shared output buffer.
 * Ac3Library is filled only once all binding steps have succeeded, so a set compressor also means
 * that the library is bound.
 */
#include "context/ac3_library.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <span>
#include <utility>

#include "context/lpcm.h"
#include "platform/messages.h"

namespace mivu {
namespace {

constexpr const char* kLibraryStem = "MivuAC3Encoder";

// A library that lacks any of these is not the one, though only three are called.
constexpr std::array kEntryPoints = {"CreateCompressor", "DeleteCompressor",  "FinishCompress",
                                     "AC3CoreEntry",     "InitAC3Compressor", "CompressAC3Frame"};

// Left and right in turn, from -1 to 1.
using SampleArea = std::array<double, 2 * kAc3FrameSamples>;

bool fail(const char* text) {
  message_box(text, "error");
  return false;
}

// The first place that has the library wins: our own directory, then the system's search, then the
// codec path. If the last fails too, the caller finds the module empty.
Module load_library() {
  if (Module module = Module::load_from(own_module_directory(), kLibraryStem)) return module;
  if (Module module = Module::load_by_search(kLibraryStem)) return module;
  return Module::load_from(read_codec_path(), kLibraryStem);
}

// The cast is unchecked, so `Function` must match the real signature of the named entry point.
template <class Function>
Function* entry_point(const Module& module, const char* name) {
  return reinterpret_cast<Function*>(module.find(name));
}

// fscod (ATSC A/52, 5.4.1.3) of the rates that the library codes.
std::optional<int> sampling_rate_code(uint32_t sample_rate) {
  if (sample_rate == 48000) return 0;
  if (sample_rate == 32000) return 2;
  return std::nullopt;
}

// The host's samples need not be aligned.
SampleArea scale_samples(const void* samples) {
  std::array<int16_t, 2 * kAc3FrameSamples> pcm;
  static_assert(sizeof pcm == MIVU_AC3_INPUT_SIZE);
  std::memcpy(pcm.data(), samples, sizeof pcm);
  SampleArea area;
  // -32768 becomes exactly -1, while 32767 stays just below 1.
  std::transform(pcm.begin(), pcm.end(), area.begin(),
                 [](int16_t value) { return value / 32768.0; });
  return area;
}

// Gives the frame's length in words, as the library tells it.
std::optional<int> code_frame(Ac3Library& library, const SampleArea& area, int fscod) {
  // The samples are interleaved, so right starts one element after left and both advance by 2.
  // Each stride word holds two positions, 2 and 2, and three words cover all six. Only position 2
  // reads right; the others point at left.
  const double *const left = &area[0], *const right = &area[1];
  const double* channels[] = {left, left, right, left, left, left};
  uint32_t strides[] = {0x00020002, 0x00020002, 0x00020002};
  uint32_t zeros[3] = {};
  // The descriptor points into local arrays, which live until the core has returned. For 32000 Hz
  // the rate word is 2 << 12 | 2 = 0x2002.
  Ac3FrameDescriptor frame{.channels = channels,
                           .strides = strides,
                           .setting2 = zeros,
                           .rate_word = static_cast<uint16_t>(fscod << 12 | 2),
                           .output = library.output.data()};
  Ac3Parameters parameters{.command = Ac3Command::code_frame, .frame = &frame};
  library.output.fill(0);

  Ac3Result room{};
  const Ac3Result* const result = library.core_entry(&room, library.compressor.get(), &parameters);
  // The answer is read through the returned pointer, not from `room`, and both it and its status
  // may be null.
  if (!result || !result->status) return std::nullopt;
  return result->status->frame_words;
}

void start_core(Ac3Library& library) {
  Ac3Parameters parameters{.command = Ac3Command::start};
  Ac3Result room{};
  library.core_entry(&room, library.compressor.get(), &parameters);
}

// Leaves the frame in the library's output buffer, and gives its length in bytes.
std::optional<size_t> encode_ac3_frame(Ac3Library& library, uint32_t sample_rate,
                                       const int16_t* samples) {
  // The flag is cleared before the rate is checked, so the start command goes out once per binding
  // even if that first frame is refused.
  if (std::exchange(library.first_frame, false)) start_core(library);
  const std::optional<int> fscod = sampling_rate_code(sample_rate);
  if (!fscod) {
    message_box("encode: Illegal sampling rate code", "error");
    return std::nullopt;
  }
  const std::optional<int> words = code_frame(library, scale_samples(samples), *fscod);
  // The length comes from outside. A negative one would turn into a huge size, and one above 1920
  // words would run past the 3840 bytes of output.
  if (!words || *words < 0 || *words > int{kAc3OutputBytes / 2}) return std::nullopt;
  return 2 * *words;
}

}  // namespace

// Any earlier binding is released first, so a failure leaves the library unbound rather than on
// its old module.
bool bind_ac3_library(Ac3Library& library) {
  release_ac3_library(library);
  Module module = load_library();
  if (!module) return fail("Cannot load MivuAC3Encoder.dll");
  // Checking every name here is what lets the entry points below be used without a null test.
  for (const char* name : kEntryPoints) {
    if (!module.find(name)) return fail("Cannot load AC3 functions");
  }
  void* const compressor = entry_point<Ac3CreateCompressor>(module, "CreateCompressor")();
  if (!compressor) return fail("cannot create aC3 codec");

  library.compressor = {compressor, entry_point<Ac3DeleteCompressor>(module, "DeleteCompressor")};
  library.core_entry = entry_point<Ac3CoreEntry>(module, "AC3CoreEntry");
  library.module = std::move(module);
  library.first_frame = true;
  return true;
}

// The compressor must go first, because its deleter is code inside the module.
void release_ac3_library(Ac3Library& library) {
  library.compressor.reset();
  library.module = {};
}

// Room is claimed before encoding, so without it the codec's state does not advance. A failure
// after that returns without delivering the packet.
bool push_ac3_frame(FrameDelivery& delivery, Ac3Library& library, uint32_t sample_rate,
                    const int16_t* samples, int64_t stamp) {
  if (!library.compressor) return false;
  const std::span<uint8_t> room = begin_audio_packet(delivery);
  if (room.empty()) return false;
  const std::optional<size_t> length = encode_ac3_frame(library, sample_rate, samples);
  if (!length) return false;
  // The library writes little-endian words, while an AC-3 stream carries the high byte first.
  copy_swapping_bytes({library.output.data(), *length}, room.data());
  return deliver_audio_packet(delivery, MIVU_RECORD_AC3, room.first(*length), stamp);
}

}  // namespace mivu
