#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "context/ac3_interface.h"
#include "context/frame_delivery.h"
#include "platform/module.h"

namespace mivu {

// The external AC-3 encoder. It is bound while it has a compressor.
struct Ac3Library {
  Ac3Library() = default;
  Ac3Library(Ac3Library&&) = delete;  // the module would go before its compressor

  Module module;
  std::unique_ptr<void, Ac3DeleteCompressor*> compressor{nullptr, nullptr};
  Ac3CoreEntry* core_entry = nullptr;
  bool first_frame = true;
  alignas(8) std::array<uint8_t, kAc3OutputBytes> output{};
};

// Loads the library and has it make a new compressor, or shows why not and leaves it unbound.
[[nodiscard]] bool bind_ac3_library(Ac3Library& library);

void release_ac3_library(Ac3Library& library);

// Makes one record of the frame that the library codes from MIVU_AC3_INPUT_SIZE bytes of samples.
[[nodiscard]] bool push_ac3_frame(FrameDelivery& delivery, Ac3Library& library,
                                  uint32_t sample_rate, const int16_t* samples, int64_t stamp);

}  // namespace mivu
