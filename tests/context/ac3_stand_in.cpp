// Stands in for the external AC-3 library. It reads its arguments by their offsets, so that it
// shares no mistake with the caller's declarations. Its frame is these 16-bit words:
//
//   0    0x0B77, or 0xBAD when anything that it was handed is wrong
//   1    the descriptor's rate word
//   2    the compressors alive, in the high byte; the starts of this one, in the low byte
//   3..  the last samples, from the last one backwards
//
// The first sample is the number of words that it claims to have written. A test may have each
// entry point that makes or uses a compressor run its own code first.

#include <cstddef>
#include <cstdint>
#include <cstring>

#ifdef _WIN32
#define ENTRY_POINT extern "C" __declspec(dllexport)
#else
#define ENTRY_POINT extern "C" __attribute__((visibility("default")))
#endif

namespace {

constexpr size_t kPointer = sizeof(void*);
constexpr int kOutputWords = 1920;
constexpr int kSamples = 3072;

struct Compressor {
  int starts = 0;
  int16_t status[2] = {};
};

int g_compressors = 0;

using Hook = void(const char* entry_point);
Hook* g_hook = nullptr;

void run_hook(const char* entry_point) {
  if (g_hook) g_hook(entry_point);
}

template <class Value>
Value field(const void* record, size_t offset) {
  Value value;
  std::memcpy(&value, static_cast<const char*>(record) + offset, sizeof value);
  return value;
}

template <class Value>
bool all_equal(const Value* values, int count, Value expected) {
  while (count > 0 && values[count - 1] == expected) --count;
  return count == 0;
}

bool is_well_formed(const void* frame) {
  const auto channels = field<const double* const*>(frame, 4);
  const size_t tail = 8 + 4 * kPointer;
  return field<uint16_t>(frame, 0) == 10 && channels[1] == channels[0] &&
         channels[2] == channels[0] + 1 && all_equal(channels + 3, 3, channels[0]) &&
         all_equal(field<const uint32_t*>(frame, 4 + kPointer), 3, 0x00020002u) &&
         all_equal(field<const uint32_t*>(frame, 4 + 2 * kPointer), 3, 0u) &&
         all_equal(field<const uint16_t*>(frame, 8 + 3 * kPointer), kOutputWords, uint16_t{0}) &&
         field<uint32_t>(frame, tail) == 0x1C000000 && field<uint64_t>(frame, tail + 4) == 0;
}

void code_frame(Compressor& compressor, const void* frame) {
  const double* const samples = field<const double* const*>(frame, 4)[0];
  const auto output = field<int16_t*>(frame, 8 + 3 * kPointer);
  output[0] = is_well_formed(frame) ? 0x0B77 : 0xBAD;
  output[1] = field<int16_t>(frame, 4 + 3 * kPointer);
  output[2] = static_cast<int16_t>(g_compressors << 8 | compressor.starts);
  for (int i = 3; i < kOutputWords; ++i) {
    output[i] = static_cast<int16_t>(samples[kSamples + 2 - i] * 32768);
  }
  compressor.status[1] = static_cast<int16_t>(samples[0] * 32768);
}

}  // namespace

ENTRY_POINT void StandInSetHook(Hook* hook) { g_hook = hook; }

ENTRY_POINT void* CreateCompressor() {
  run_hook("CreateCompressor");
#ifdef STAND_IN_barren
  return nullptr;
#endif
  ++g_compressors;
  return new Compressor;
}

ENTRY_POINT void DeleteCompressor(void* compressor) {
  run_hook("DeleteCompressor");
  --g_compressors;
  delete static_cast<Compressor*>(compressor);
}

ENTRY_POINT void* AC3CoreEntry(char* result, void* handle, const void* parameters) {
  run_hook("AC3CoreEntry");
  Compressor& compressor = *static_cast<Compressor*>(handle);
  const auto command = field<uint32_t>(parameters, 0);
  const auto frame = field<const void*>(parameters, 4);
  if (field<uint32_t>(parameters, 4 + kPointer) != 0) return nullptr;
  if (command == 0 && !frame) ++compressor.starts;
  if (command == 17) code_frame(compressor, frame);
  const int16_t* const status = compressor.status;
  std::memcpy(result + 4, &status, kPointer);
  return result;
}

ENTRY_POINT void FinishCompress() {}
ENTRY_POINT void InitAC3Compressor() {}
#ifndef STAND_IN_incomplete
ENTRY_POINT void CompressAC3Frame() {}
#endif
