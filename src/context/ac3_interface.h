#pragma once

#include <cstddef>
#include <cstdint>

namespace mivu {

// What the external AC-3 library is handed and what it answers. Like the host's records, these are
// packed to 4 bytes on every target.

inline constexpr size_t kAc3FrameSamples = 1536;  // of each channel
inline constexpr size_t kAc3OutputBytes = 3840;

enum class Ac3Command : uint16_t { start = 0, code_frame = 17 };

#pragma pack(push, 4)

// The unnamed settings are the library's own affair, and always have these values.
struct Ac3FrameDescriptor {
  uint16_t setting1 = 10;
  uint16_t reserved1 = 0;
  const double* const* channels = nullptr;  // the first sample of each of six channel positions
  const uint32_t* strides = nullptr;        // 16 bits for each position
  const uint32_t* setting2 = nullptr;       // three words of 0
  uint16_t rate_word = 0;                   // fscod << 12 | 2
  uint16_t reserved2 = 0;
  uint8_t* output = nullptr;  // kAc3OutputBytes, for the frame as little-endian 16-bit words
  uint16_t setting3 = 0;
  uint16_t setting4 = 0x1C00;
  uint32_t setting5[2] = {};
};

struct Ac3Parameters {
  Ac3Command command = Ac3Command::start;
  uint16_t reserved1 = 0;
  const Ac3FrameDescriptor* frame = nullptr;
  uint32_t reserved2 = 0;
};

struct Ac3FrameStatus {
  uint16_t reserved;
  int16_t frame_words;
};

struct Ac3Result {
  uint32_t reserved1;
  const Ac3FrameStatus* status;
  uint32_t reserved2;
};

#pragma pack(pop)

static_assert(sizeof(Ac3FrameDescriptor) == 20 + 4 * sizeof(void*));
static_assert(offsetof(Ac3FrameDescriptor, output) == 8 + 3 * sizeof(void*));
static_assert(sizeof(Ac3Parameters) == 8 + sizeof(void*));
static_assert(sizeof(Ac3Result) == 8 + sizeof(void*));

// The entry points that are called, all by the C convention.
using Ac3CreateCompressor = void*();
using Ac3DeleteCompressor = void(void* compressor);
using Ac3CoreEntry = const Ac3Result*(Ac3Result* room, void* compressor,
                                      const Ac3Parameters* parameters);

}  // namespace mivu
